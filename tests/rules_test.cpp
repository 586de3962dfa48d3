// The count rules and the best search, tried on the searches that people write, simulated here:
// every search that names the secret keeps the rules, none beats the best search's total, a count
// from a formula breaks them, and the report on any of them fits 79 columns. Searches that draw
// keep the rules of luck at every seed tried, through the calls of each test of the guesser, and
// counts that vary without a search break them.
//   rules_test [levels|one-search|report|luck-<search>|luck-without|luck-figures]
// luck-figures prints, for each search that draws, the most that its calls fell below the best
// search's and the bound that they must stay above.
#include "best_search.h"
#include "count_rules.h"
#include "luck.h"
#include "words.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <random>
#include <string>

namespace {

int failures = 0;

void expect(bool holds, const std::string &what) {
  if (!holds) {
    std::cout << "not so: " << what << std::endl;
    ++failures;
  }
}

using Search = long long (*)(long long low, long long high, long long secret);

long long middle(long long low, long long high) { return low + (high - low) / 2; }

long long halving(long long low, long long high, long long secret) {
  for (long long guesses = 1;; ++guesses) {
    long long guess = middle(low, high);
    if (guess == secret)
      return guesses;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
}

// The textbook search that tests for equality only once one number is left.
long long equalityLast(long long low, long long high, long long secret) {
  long long guesses = 1;
  for (; low < high; ++guesses)
    (secret <= middle(low, high) ? high : low) =
        secret <= middle(low, high) ? middle(low, high) : middle(low, high) + 1;
  return guesses;
}

// Two guesses a level, at a third and at two thirds.
long long thirds(long long low, long long high, long long secret) {
  for (long long guesses = 0;;) {
    long long first = low + (high - low) / 3, second = low + 2 * (high - low) / 3;
    if (++guesses, first == secret)
      return guesses;
    if (first != second && (++guesses, second == secret))
      return guesses;
    if (secret < first)
      high = first - 1;
    else if (secret < second)
      low = first + 1, high = second - 1;
    else
      low = second + 1;
  }
}

long long oneByOne(long long low, long long, long long secret) { return secret - low + 1; }

// Halving at the upper of two middles.
long long upperHalving(long long low, long long high, long long secret) {
  for (long long guesses = 1;; ++guesses) {
    long long guess = low + (high - low + 1) / 2;
    if (guess == secret)
      return guesses;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
}

// One guess a round, at a third.
long long oneThird(long long low, long long high, long long secret) {
  for (long long guesses = 1;; ++guesses) {
    long long guess = low + (high - low) / 3;
    if (guess == secret)
      return guesses;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
}

// Steps of 1, 2, 4, ... from the low end until one passes the secret, then halving.
long long galloping(long long low, long long high, long long secret) {
  long long guesses = 0, step = 1;
  for (long long guess = low;; guess = std::min(high, low + step), step *= 2) {
    ++guesses;
    if (guess == secret)
      return guesses;
    if (guess > secret)
      return guesses + halving(low, guess - 1, secret);
    low = guess + 1;
  }
}

// A count of two a guess, as from counting each comparison: 2k - 1 for k guesses.
long long doubleCount(long long low, long long high, long long secret) {
  return 2 * halving(low, high, secret) - 1;
}

// Counts that are no search's: the bit length of the secret's place, and a halving that takes
// one off its count before it scans the last 16 numbers.
long long bitLength(long long low, long long, long long secret) {
  long long length = 0;
  for (unsigned long long place = static_cast<unsigned long long>(secret - low) + 1; place > 0;
       place /= 2)
    ++length;
  return length;
}
long long shortcutScan(long long low, long long high, long long secret) {
  long long guesses = 0;
  for (; high - low + 1 > 16; ++guesses) {
    long long guess = middle(low, high);
    if (guess == secret)
      return guesses + 1;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
  return std::max<long long>(0, guesses - 1) + secret - low + 1;
}

std::vector<long long> countsOf(Search search, long long n) {
  std::vector<long long> counts;
  for (long long secret = 1; secret <= n; ++secret)
    counts.push_back(search(1, n, secret));
  return counts;
}

// The counts of every secret of 1..n, each once, as the spread of a search that does not vary.
Spread spreadOf(Search search, long long n) {
  Spread spread;
  spread.low = 1;
  spread.high = n;
  spread.secrets = static_cast<unsigned long long>(n);
  std::vector<unsigned long long> secretsAt(static_cast<std::size_t>(n) + 1); // by count
  for (long long secret = 1; secret <= n; ++secret)
    ++secretsAt[static_cast<std::size_t>(search(1, n, secret))];
  for (std::size_t count = 1; count < secretsAt.size(); ++count)
    if (secretsAt[count] > 0)
      spread.calls.emplace_hint(spread.calls.end(), static_cast<long long>(count),
                                secretsAt[count]);
  return spread;
}

bool fits(const std::vector<std::string> &lines) {
  for (const std::string &line : lines)
    if (line.size() > 79)
      return false;
  return lines.size() <= 19;
}

// Every search tried keeps the rule of each level and takes no fewer guesses than the best
// search, which the halving search matches; a count from a formula breaks the rule; whatever
// counts keep it take no fewer guesses than the best.
void levels() {
  const std::pair<const char *, Search> searches[] = {{"halving", halving},
                                                      {"equality last", equalityLast},
                                                      {"thirds", thirds},
                                                      {"one by one", oneByOne}};
  for (long long n = 1; n <= 3000; ++n) {
    for (const auto &search : searches) {
      Spread spread = spreadOf(search.second, n);
      std::string which = std::string(search.first) + " on 1.." + std::to_string(n);
      expect(!tooManyAt(1, n, spread.calls), which + " keeps the rule of each level");
      expect(spread.guesses() >= bestTotal(n), which + " takes no fewer guesses than the best");
      if (search.first == std::string("halving")) {
        expect(spread.guesses() == bestTotal(n), which + " takes as many guesses as the best");
        expect(static_cast<unsigned long long>(spread.calls.rbegin()->first) == bestMost(n),
               which + " takes at most as many guesses as the best");
      }
    }
    // A count worked out from a formula gives every secret floor(log2 n) + 1 guesses; where n is
    // a power of two, so does the search that tests for equality last, and the rule cannot tell.
    if (n >= 3 && (n & (n - 1)) != 0)
      expect(tooManyAt(1, n, {{static_cast<long long>(bestMost(n)), n}}).has_value(),
             "a formula on 1.." + std::to_string(n) + " breaks the rule of a level");
  }
  expect(bestTotal(1024) == 9228 && bestMost(1024) == 11, "the best on 1..1024 is 9228, 11");

  // Whatever counts keep the rule of each level, the best search's total is the least of them.
  std::mt19937 draw(1);
  for (int round = 0; round < 2000; ++round) {
    long long n = std::uniform_int_distribution<long long>(1, 40)(draw);
    std::map<long long, unsigned long long> secretsAt;
    unsigned long long total = 0;
    for (long long left = n; left > 0; --left) {
      long long count = std::uniform_int_distribution<long long>(1, n)(draw);
      ++secretsAt[count];
      total += static_cast<unsigned long long>(count);
    }
    if (!tooManyAt(1, n, secretsAt))
      expect(total >= bestTotal(static_cast<unsigned long long>(n)),
             "counts that keep the rule on 1.." + std::to_string(n) + " take no fewer guesses");
  }
}

void oneSearch() {
  // Counts that some search gives: those of every search tried, on every 1..n up to 100; and on
  // every range of 2 to 16 numbers that guesser.short-ranges calls, every rule holds for them. A
  // count from a formula breaks it.
  const std::pair<const char *, Search> right[] = {{"halving", halving},
                                                   {"halving at the upper middle", upperHalving},
                                                   {"equality last", equalityLast},
                                                   {"thirds", thirds},
                                                   {"one guess at a third", oneThird},
                                                   {"galloping", galloping},
                                                   {"one by one", oneByOne},
                                                   {"a count of two a guess", doubleCount}};
  for (long long n = 1; n <= 100; ++n)
    for (const auto &search : right) {
      std::string which = std::string(search.first) + " on 1.." + std::to_string(n);
      expect(!noSearchGives(1, countsOf(search.second, n)), which + " gives counts of a search");
      if (n < 2 || n > 16 || search.second == doubleCount)
        continue;
      Spread spread = spreadOf(search.second, n);
      bool inRange = true;
      for (long long count : countsOf(search.second, n))
        inRange = inRange && !countProblem(Call{1, n, 1, 0}, count);
      expect(inRange && !tooManyAt(1, n, spread.calls), which + " keeps every rule");
    }
  expect(countProblem(Call{1, 2, 2, 0}, doubleCount(1, 2, 2)).has_value(),
         "a count of two a guess takes more guesses than 1..2 holds numbers");
  for (long long n = 3; n <= 100; ++n)
    expect(noSearchGives(1, countsOf(bitLength, n)).has_value(),
           "the bit length of a place on 1.." + std::to_string(n) + " is no search's");
  for (long long n = 17; n <= 100; ++n)
    expect(noSearchGives(1, countsOf(shortcutScan, n)).has_value(),
           "a halving that takes one off before its scan on 1.." + std::to_string(n) +
               " is no search's");
}

void report() {
  // The words for how far a search is from the best one, and a report that fits a screen.
  const std::pair<Spread, const char *> reports[] = {
      {spreadOf(halving, 1024), "As good as any search can be."},
      {spreadOf(thirds, 1024), "About 25% more guesses than the best search."},
      {spreadOf(equalityLast, 1024), "About 22% more guesses than the best search."},
      {spreadOf(oneByOne, 1024), "About 57 times the guesses of the best search."},
      {spreadOf(oneByOne, 16), "About 2.5 times the guesses of the best search."},
      {spreadOf(halving, 1), "As good as any search can be."},
      {spreadOf(oneByOne, 1 << 20), "About 27594 times the guesses of the best search."},
  };
  for (const auto &report : reports) {
    std::vector<std::string> lines = besideBest(report.first);
    expect(lines.size() > 3 && lines[3] == std::string("  ") + report.second,
           "the report on 1.." + std::to_string(report.first.high) + " says '" + report.second +
               "', not '" + (lines.size() > 3 ? lines[3] : "") + "'");
    expect(fits(lines), "the report on 1.." + std::to_string(report.first.high) + " fits");
  }
  Spread varying = spreadOf(halving, 1024);
  varying.varies = true;
  varying.calls = {{1, 1000}, {26, 1000}, {40, 48}};
  expect(fits(besideBest(varying)), "the report on a search that varies fits");
  Spread slightly = spreadOf(halving, 1024);
  --slightly.calls[10], ++slightly.calls[11];
  expect(besideBest(slightly)[3] == "  Less than 1% more guesses than the best search.",
         "a search a guess from the best is less than 1% more");
}

// Searches that draw, each with its own generator, as a guesser takes one from <random>.
using Drawing = long long (*)(long long low, long long high, long long secret,
                              std::mt19937_64 &draw);

long long drawn(std::mt19937_64 &draw, long long low, long long high) {
  return low + static_cast<long long>(draw() % static_cast<unsigned long long>(high - low + 1));
}

// A guess at a pivot drawn anywhere in what is left.
long long randomPivot(long long low, long long high, long long secret, std::mt19937_64 &draw) {
  for (long long guesses = 1;; ++guesses) {
    long long guess = drawn(draw, low, high);
    if (guess == secret)
      return guesses;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
}

// Halving at the lower or the upper of two middles, by a coin's toss.
long long coinMiddle(long long low, long long high, long long secret, std::mt19937_64 &draw) {
  for (long long guesses = 1;; ++guesses) {
    long long guess = low + (high - low + static_cast<long long>(draw() % 2)) / 2;
    if (guess == secret)
      return guesses;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
}

// One guess a round, at a third or at two thirds.
long long randomThirds(long long low, long long high, long long secret, std::mt19937_64 &draw) {
  for (long long guesses = 1;; ++guesses) {
    long long guess = low + (draw() % 2 + 1) * (high - low) / 3;
    if (guess == secret)
      return guesses;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
}

// Steps of 1, 2, 4, ... from the low end or from the high end, whichever a coin says, then halving.
long long gallopingFromEither(long long low, long long high, long long secret,
                              std::mt19937_64 &draw) {
  if (draw() % 2 == 0)
    return galloping(low, high, secret);
  // From the high end: the same search on the mirrored range.
  return galloping(-high, -low, -secret);
}

// What a test of the guesser calls: each range whose secrets are called in turn, up and then
// down, as guesser_calls does, or secrets drawn as the program's trials draw them.
struct Called {
  long long low, high;
  std::string secrets; // "each", "stride:<n>", or "draws:<n>"
};
struct TestCalls {
  const char *name;
  std::vector<Called> calls;
  unsigned long long seeds; // how many of the seeds from 1 on the simulation tries it at
};

std::vector<TestCalls> guesserTests() {
  // The short ranges at every seed to 1000, where luck moves their few calls most; the long
  // runs, whose thousands of calls luck moves little, at fewer, within a second of the tests'.
  std::vector<TestCalls> tests = {
      {"small-ranges", {{5, 5, "once"}, {5, 5, "once"}, {1, 10, "each"}, {-10, -1, "each"}}, 1000},
      {"short-ranges", {}, 1000},
      {"spread-secrets", {{1, INT_MAX, "stride:524288"}}, 30},
      {"every-secret", {{1, 1024, "each"}}, 200},
      {"thousand-trials", {{1, 10, "draws:1000"}}, 1000},
  };
  for (long long numbers = 2; numbers <= 16; ++numbers)
    for (auto range : {std::pair<long long, long long>{1, numbers},
                       {INT_MAX - numbers + 1, INT_MAX},
                       {INT_MIN, INT_MIN + numbers - 1}})
      tests[1].calls.push_back({range.first, range.second, "each"});
  return tests;
}

// The calls of a test, as guesser_calls makes them, with the counts of the search.
std::vector<RangeCalls>
run(const TestCalls &test,
    const std::function<long long(long long, long long, long long)> &search) {
  std::vector<RangeCalls> ranges;
  unsigned long long place = 0;
  auto called = [&](RangeCalls &range, long long secret) {
    range.add(secret, {search(range.low, range.high, secret), place++});
  };
  for (const Called &each : test.calls) {
    auto same = std::find_if(ranges.begin(), ranges.end(), [&](const RangeCalls &range) {
      return range.low == each.low && range.high == each.high;
    });
    if (same == ranges.end()) {
      ranges.push_back({each.low, each.high, false, {}, {}});
      same = ranges.end() - 1;
    }
    RangeCalls &range = *same;
    if (each.secrets == "once") {
      called(range, each.low);
    } else if (each.secrets.rfind("draws:", 0) == 0) {
      range.drawn = true;
      std::srand(0);
      for (long long left = std::stoll(each.secrets.substr(6)); left > 0; --left)
        called(range, each.low + std::rand() % (each.high - each.low + 1));
    } else {
      long long stride = each.secrets == "each" ? 1 : std::stoll(each.secrets.substr(7));
      std::vector<long long> secrets;
      for (long long secret = each.low; secret <= each.high; secret += stride)
        secrets.push_back(secret);
      if ((each.high - each.low) % stride != 0)
        secrets.push_back(each.high);
      for (long long secret : secrets)
        called(range, secret);
      std::reverse(secrets.begin(), secrets.end());
      for (long long secret : secrets)
        called(range, secret);
    }
  }
  return ranges;
}

std::optional<std::string> problemOf(const std::vector<RangeCalls> &ranges) {
  std::vector<const RangeCalls *> inOrder;
  for (const RangeCalls &range : ranges)
    inOrder.push_back(&range);
  return rangesProblem(inOrder);
}

const std::pair<const char *, Drawing> drawing[] = {
    {"random pivot", randomPivot},
    {"coin-flip middles", coinMiddle},
    {"random thirds", randomThirds},
    {"galloping from either end", gallopingFromEither}};

// The seeds of the simulation: 1 to last, and some from std::random_device.
std::vector<unsigned long long> seeds(unsigned long long last = 1000) {
  std::vector<unsigned long long> all;
  for (unsigned long long seed = 1; seed <= last; ++seed)
    all.push_back(seed);
  std::random_device device;
  for (int i = 0; i < 20; ++i)
    all.push_back((static_cast<unsigned long long>(device()) << 32) | device());
  return all;
}

// The shortfall of the calls below the best search's total, in guesses, and the bound that the
// rules hold them to, for every-secret's 1..1024.
struct Shortfall {
  double most = -1e18; // below the best, in guesses over the 2048 calls
  unsigned long long seed = 0;
};

// Every search that draws passes every test of the guesser at every seed tried.
void keepsLuck(const char *name, Drawing search) {
  for (unsigned long long seed : seeds())
    for (const TestCalls &test : guesserTests()) {
      if (seed > test.seeds && seed <= 1000)
        continue;
      std::mt19937_64 draw(seed);
      auto problem = problemOf(run(test, [&](long long low, long long high, long long secret) {
        return search(low, high, secret, draw);
      }));
      expect(!problem, std::string(name) + " at seed " + std::to_string(seed) +
                           " keeps the rules of luck in guesser." + test.name +
                           (problem ? ": " + *problem : ""));
    }
}
void pivotLuck() { keepsLuck("a random pivot", randomPivot); }
void coinLuck() { keepsLuck("coin-flip middles", coinMiddle); }
void thirdsLuck() { keepsLuck("random thirds", randomThirds); }
void gallopingLuck() { keepsLuck("galloping from either end", gallopingFromEither); }

void withoutLuck() {
  std::vector<TestCalls> tests = guesserTests();
  // Searches that keep something from call to call are right where each call is a search: one
  // that switches between the lower and the upper middle on every call.
  for (const TestCalls &test : tests) {
    bool upper = false;
    auto problem = problemOf(run(test, [&](long long low, long long high, long long secret) {
      upper = !upper;
      return upper ? upperHalving(low, high, secret) : halving(low, high, secret);
    }));
    expect(!problem,
           "a halving that switches its middle on every call keeps the rules in guesser." +
               std::string(test.name) + (problem ? ": " + *problem : ""));
  }

  // Counts that vary without a search: 1 or 2 by turns; a halving that stops a guess short on
  // every second call; the bit length of the secret's place, plus one on every second call. Each
  // breaks a rule of luck over every secret of 1..1024.
  const TestCalls &everySecret = tests[3];
  long long turn = 0;
  const std::pair<const char *, std::function<long long(long long, long long, long long)>>
      without[] = {
          {"1 or 2 by turns", [&](long long low, long long high,
                                  long long) { return low == high ? 1 : 1 + ++turn % 2; }},
          {"a halving a guess short on every second call",
           [&](long long low, long long high, long long secret) {
             long long count = halving(low, high, secret);
             return ++turn % 2 == 0 &&
                            count == static_cast<long long>(bestMost(
                                         static_cast<unsigned long long>(high - low + 1))) -
                                         1
                        ? count - 1
                        : count;
           }},
          {"the bit length plus one by turns",
           [&](long long low, long long high, long long secret) {
             return bitLength(low, high, secret) + ++turn % 2;
           }},
      };
  const std::string why[] = {
      "over every secret of 1..1024, each called twice, your guesser took 1.5 guesses on average; "
      "no search takes fewer than 9.01 on average there",
      "over every secret of 1..1024, each called twice, your guesser took 8.76 guesses on "
      "average",
      "over every secret of 1..1024, each called twice, which of a secret's first two calls took "
      "more guesses switched from one secret to the next 1023 times in 1023"};
  for (std::size_t i = 0; i < std::size(without); ++i) {
    turn = 0;
    auto problem = problemOf(run(everySecret, without[i].second));
    expect(problem && problem->rfind(why[i], 0) == 0,
           std::string(without[i].first) + " on 1..1024 says '" + why[i] + "...', not '" +
               problem.value_or("") + "'");
  }
}

// The figures behind the bounds of luck, for a person to read: for each search that draws, the
// most that its calls over every secret of 1..1024 fell below the best search's, over all seeds.
void luckFigures() {
  double bound = fewestGuesses(1024, 2048, luckChance / 12);
  std::cout << "over every secret of 1..1024, each called twice: the best takes "
            << 2 * bestTotal(1024) << " guesses, and the rules want at least " << std::fixed
            << std::setprecision(1) << bound << " (" << twoDecimals(bound / 2048)
            << " on average), a shortfall of " << 2 * bestTotal(1024) - bound << std::endl;
  TestCalls everySecret = guesserTests()[3];
  for (const auto &search : drawing) {
    Shortfall worst;
    double sum = 0;
    std::vector<unsigned long long> all = seeds();
    for (unsigned long long seed : all) {
      std::mt19937_64 draw(seed);
      std::vector<RangeCalls> ranges =
          run(everySecret, [&](long long low, long long high, long long secret) {
            return search.second(low, high, secret, draw);
          });
      double guesses = 0;
      for (const auto &secret : ranges[0].secrets)
        for (const Taken &taken : secret.second)
          guesses += static_cast<double>(taken.count);
      sum += guesses;
      double below = static_cast<double>(2 * bestTotal(1024)) - guesses;
      if (below > worst.most)
        worst = {below, seed};
    }
    std::cout << "  " << search.first << ": on average "
              << sum / static_cast<double>(all.size()) / 2048 << " guesses; at most " << worst.most
              << " below the best (seed " << worst.seed << ")" << std::endl;
  }
}
} // namespace

// rules_test [PART]: the claims of one part, or of all.
int main(int argc, char **argv) {
  const std::pair<const char *, void (*)()> parts[] = {{"levels", levels},
                                                       {"one-search", oneSearch},
                                                       {"report", report},
                                                       {"luck-pivot", pivotLuck},
                                                       {"luck-coin", coinLuck},
                                                       {"luck-thirds", thirdsLuck},
                                                       {"luck-galloping", gallopingLuck},
                                                       {"luck-without", withoutLuck}};
  std::string wanted = argc > 1 ? argv[1] : "";
  if (wanted == "luck-figures") {
    luckFigures();
    return 0;
  }
  for (const auto &part : parts)
    if (wanted.empty() || wanted == part.first)
      part.second();
  if (failures == 0)
    std::cout << "the rules hold for every search tried" << std::endl;
  return failures == 0 ? 0 : 1;
}
