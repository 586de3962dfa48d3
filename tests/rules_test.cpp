// The count rules and the best search, tried on the searches that people write, simulated here:
// every search that names the secret keeps the rules, none beats the best search's total, a count
// from a formula breaks them, and the report on any of them fits 79 columns.
#include "best_search.h"
#include "count_rules.h"

#include <algorithm>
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

} // namespace

// rules_test [levels|one-search|report]: the claims of one part, or of all.
int main(int argc, char **argv) {
  const std::pair<const char *, void (*)()> parts[] = {
      {"levels", levels}, {"one-search", oneSearch}, {"report", report}};
  std::string wanted = argc > 1 ? argv[1] : "";
  for (const auto &part : parts)
    if (wanted.empty() || wanted == part.first)
      part.second();
  if (failures == 0)
    std::cout << "the rules hold for every search tried" << std::endl;
  return failures == 0 ? 0 : 1;
}
