// The rules that every guess count keeps (see count_rules.h).
#include "count_rules.h"

#include "luck.h"
#include "words.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::size_t callsRemembered = 1 << 20; // the secrets that the rules hold
// The most numbers of a range whose counts are held to those of one search, at a cost that grows
// with their cube: a quarter of a second for 1..1024 here.
constexpr long long mostNumbersSearched = 1024;

const std::string changedFormatWhy =
    ", and that stays set after it returns, so the harness's lines show their numbers otherwise: "
    "set it back before returning, or print with printf";

// Whether every count of the range is one that a call can give, as the rules of many calls want;
// else the calls are wrong already.
bool allInRange(const RangeCalls &calls) {
  for (const auto &secret : calls.secrets)
    for (const Taken &taken : secret.second)
      if (taken.count < 1 || static_cast<unsigned long long>(taken.count) > calls.numbers())
        return false;
  return true;
}

// The calls that the bounds of luck judge: of a range whose secrets were drawn, all of them; of
// one called in turn, as many of each secret's first calls as every secret has.
unsigned long long roundsOf(const RangeCalls &calls) {
  unsigned long long rounds = calls.secrets.empty() ? 0 : ~0ULL;
  for (const auto &secret : calls.secrets)
    rounds = std::min<unsigned long long>(rounds, secret.second.size());
  return rounds;
}
std::vector<long long> judgedCounts(const RangeCalls &calls) {
  std::vector<long long> judged;
  if (calls.drawn) {
    std::vector<Taken> all;
    for (const auto &secret : calls.secrets)
      all.insert(all.end(), secret.second.begin(), secret.second.end());
    for (const Taken &taken : all)
      judged.push_back(taken.count);
    return judged;
  }
  unsigned long long rounds = roundsOf(calls);
  for (const auto &secret : calls.secrets)
    for (unsigned long long round = 0; round < rounds; ++round)
      judged.push_back(secret.second[round].count);
  return judged;
}

// How the messages name the calls that the bounds of luck judge.
std::string judgedCalls(const RangeCalls &calls) {
  std::string range = std::to_string(calls.low) + ".." + std::to_string(calls.high);
  unsigned long long secrets = calls.secrets.size(), rounds = roundsOf(calls);
  if (calls.drawn) {
    unsigned long long all = 0;
    for (const auto &secret : calls.secrets)
      all += secret.second.size();
    return "over " + plural(all, "secret", "secrets") + " drawn at random from " + range;
  }
  std::string which = secrets == calls.numbers()
                          ? "over every secret of " + range
                          : "over " + plural(secrets, "secret", "secrets") + " of " + range;
  if (rounds == 2)
    return which + ", each called twice";
  if (rounds > 2)
    return which + ", each called " + std::to_string(rounds) + " times";
  return which;
}

// The numbers whose levels the best search fills for the calls judged.
unsigned long long judgedNumbers(const RangeCalls &calls) {
  return calls.drawn ? calls.numbers() : calls.secrets.size();
}

// The signs of (first count - second count) of the secrets whose first two calls differ, in the
// order of the secrets.
std::vector<bool> firstTookMore(const RangeCalls &calls) {
  std::vector<bool> signs;
  for (const auto &secret : calls.secrets)
    if (secret.second.size() >= 2 && secret.second[0].count != secret.second[1].count)
      signs.push_back(secret.second[0].count > secret.second[1].count);
  return signs;
}

} // namespace

std::optional<std::string> tooManyAt(long long low, long long high,
                                     const std::map<long long, unsigned long long> &secretsAt) {
  for (const auto &level : secretsAt) {
    long long k = level.first;
    if (k < 1 || k > 62) // below 1 wrong already; beyond, more than any range holds
      continue;
    unsigned long long most = 1ULL << (k - 1);
    if (level.second > most)
      return std::to_string(level.second) + " of the secrets of " + std::to_string(low) + ".." +
             std::to_string(high) + " took exactly " +
             plural(static_cast<unsigned long long>(k), "guess", "guesses") + ", but " +
             anOrdinal(static_cast<unsigned long long>(k)) + " guess can name at most " +
             plural(most, "number", "numbers") +
             ": each guess names one number, and higher or lower leaves two ways on";
  }
  return std::nullopt;
}

std::optional<std::string> countProblem(const Call &call, long long count) {
  long long numbers = call.high - call.low + 1;
  if (count < 1 && numbers > std::numeric_limits<int>::max())
    return std::string(belowOneGuess) + ": the range holds " + std::to_string(numbers) +
           " numbers, more than an int counts, so a count that goes past " +
           std::to_string(std::numeric_limits<int>::max()) +
           " wraps below 1, as one of a search that goes one by one does";
  if (count < 1)
    return std::string(belowOneGuess);
  if (count > numbers)
    return "a range of " + plural(static_cast<unsigned long long>(numbers), "number", "numbers") +
           " needs at most " + std::to_string(numbers);
  return std::nullopt;
}

std::optional<std::string> noSearchGives(long long low, const std::vector<long long> &counts) {
  // latest[i * n + j]: the latest step after which a search that still has the secrets i..j of
  // the range before it can name each at its count, or -1 where none can. A guess names one
  // number, at that guess's count, and leaves the numbers on either side of it; or splits them
  // without naming one; or tells nothing new, which only waits. Every count is at least 1 here.
  const long long n = static_cast<long long>(counts.size());
  const long long empty = 1LL << 40; // an empty side, which any step leaves finished
  std::vector<int> latest(static_cast<std::size_t>(n * n));
  auto at = [&](long long i, long long j) {
    return i > j ? empty : latest[static_cast<std::size_t>(i * n + j)];
  };
  for (long long length = 1; length <= n; ++length)
    for (long long i = 0; i + length <= n; ++i) {
      long long j = i + length - 1;
      // No later than for either part without its end, or than its counts allow.
      long long bound = length == 1 ? counts[i] - 1 : std::min(at(i, j - 1), at(i + 1, j));
      long long best = -1;
      // A split after m: at(i, m) falls as m grows, at(m + 1, j) rises; the best is where they
      // cross.
      long long from = i, to = j - 1;
      while (from < to) {
        long long m = from + (to - from) / 2;
        if (at(i, m) > at(m + 1, j))
          from = m + 1;
        else
          to = m;
      }
      for (long long m = std::max(i, from - 1); m <= std::min(j - 1, from + 1); ++m)
        best = std::max(best, std::min(at(i, m), at(m + 1, j)) - 1);
      for (long long g = i; g <= j && best < bound; ++g)
        if (counts[g] - 1 > best && counts[g] <= std::min(at(i, g - 1), at(g + 1, j)))
          best = counts[g] - 1;
      latest[static_cast<std::size_t>(i * n + j)] = static_cast<int>(std::min(best, bound));
    }
  if (at(0, n - 1) >= 0)
    return std::nullopt;
  // The shortest run of secrets that no search can name at their counts, the leftmost of them.
  for (long long length = 1; length <= n; ++length)
    for (long long i = 0; i + length <= n; ++i) {
      long long j = i + length - 1;
      if (at(i, j) >= 0)
        continue;
      std::string took;
      if (length <= 6) {
        for (long long k = i; k <= j; ++k)
          took += (k == i ? "" : k == j ? " and " : ", ") + std::to_string(counts[k]);
      } else {
        auto [fewest, most] = std::minmax_element(counts.begin() + i, counts.begin() + j + 1);
        took = std::to_string(*fewest) + " to " + std::to_string(*most);
      }
      std::string secrets = std::to_string(low + i) + ".." + std::to_string(low + j);
      std::string whole = std::to_string(low) + ".." + std::to_string(low + n - 1);
      return "the secrets " + secrets + (secrets == whole ? "" : " of " + whole) + " took " + took +
             " guesses, which no search gives: whatever it guesses first, the numbers on one "
             "side of that guess cannot then each be named at its count";
    }
  return std::nullopt;
}

void RangeCalls::add(long long secret, Taken taken) {
  std::vector<Taken> &calls = secrets[secret];
  if (!calls.empty() && calls.front().count != taken.count)
    varying.insert(secret);
  calls.push_back(taken);
}

std::optional<std::string> oneSearchProblem(long long low, long long high,
                                            const std::map<long long, long long> &counts) {
  std::map<long long, unsigned long long> secretsAt; // count -> how many secrets took it
  for (const auto &each : counts)
    ++secretsAt[each.second];
  if (auto problem = tooManyAt(low, high, secretsAt))
    return problem;
  // Where every secret of the range was called, the counts must be those of one search.
  long long numbers = high - low + 1;
  if (static_cast<long long>(counts.size()) != numbers || numbers > mostNumbersSearched)
    return std::nullopt;
  std::vector<long long> inOrder;
  for (const auto &each : counts) {
    if (each.second < 1 || each.second > numbers)
      return std::nullopt; // wrong already
    inOrder.push_back(each.second);
  }
  return noSearchGives(low, inOrder);
}

bool twoSearchesInTurn(const RangeCalls &calls) {
  if (calls.drawn || !allInRange(calls))
    return false;
  for (unsigned long long parity : {0ULL, 1ULL}) {
    std::map<long long, long long> counts;
    for (const auto &secret : calls.secrets) {
      bool found = false;
      for (const Taken &taken : secret.second) {
        if (taken.place % 2 != parity)
          continue;
        if (found && counts[secret.first] != taken.count)
          return false;
        counts[secret.first] = taken.count;
        found = true;
      }
      if (!found)
        return false;
    }
    if (oneSearchProblem(calls.low, calls.high, counts))
      return false;
  }
  return true;
}

std::size_t luckChecks(const RangeCalls &calls) {
  unsigned long long n = judgedNumbers(calls);
  if (n < 2 || roundsOf(calls) == 0)
    return 0;
  std::size_t checks = 1; // the guesses in all
  for (long long k = 1; k < 62 && (1ULL << k) - 1 < n; ++k)
    ++checks; // the calls within k guesses
  if (!calls.drawn && roundsOf(calls) >= 2)
    ++checks; // the switches between a secret's first and second call
  return checks;
}

std::optional<std::string> luckProblem(const RangeCalls &calls, double chance) {
  unsigned long long n = judgedNumbers(calls);
  if (luckChecks(calls) == 0 || !allInRange(calls))
    return std::nullopt;
  std::vector<long long> counts = judgedCounts(calls);
  unsigned long long judged = counts.size(), guesses = 0;
  for (long long count : counts)
    guesses += static_cast<unsigned long long>(count);
  // Averages as the messages show them, to two decimals, and compared so.
  auto hundredths = [](double value) { return std::floor(value * 100) / 100; };
  double average = hundredths(static_cast<double>(guesses) / static_cast<double>(judged));
  double fewest = hundredths(fewestGuesses(n, judged, chance) / static_cast<double>(judged));
  if (average < fewest)
    return judgedCalls(calls) + ", your guesser took " + twoDecimals(average) +
           " guesses on average; no search takes fewer than " +
           twoDecimals(static_cast<double>(bestTotal(n)) / static_cast<double>(n)) +
           " on average there, and the luck of its draws takes it below " + twoDecimals(fewest) +
           " less than once in a billion: each count must be the guesses of its own call";
  for (long long k = 1; k < 62 && (1ULL << k) - 1 < n; ++k) {
    unsigned long long within = static_cast<unsigned long long>(
        std::count_if(counts.begin(), counts.end(), [&](long long count) { return count <= k; }));
    unsigned long long most = mostWithin(n, judged, k, chance);
    if (within > most)
      return judgedCalls(calls) + ", " + std::to_string(within) + " of its " +
             std::to_string(judged) + " calls took at most " +
             plural(static_cast<unsigned long long>(k), "guess", "guesses") +
             "; a search names at most " + std::to_string((1ULL << k) - 1) + " of " +
             std::to_string(n) + " numbers with that many, and the luck of its draws takes more " +
             "than " + std::to_string(most) +
             " of the calls there less than once in a billion: each guess names one number, and "
             "higher or lower leaves two ways on";
  }
  if (calls.drawn || roundsOf(calls) < 2)
    return std::nullopt;
  std::vector<bool> signs = firstTookMore(calls);
  if (signs.size() < 2)
    return std::nullopt;
  unsigned long long turns = signs.size() - 1, switches = 0;
  for (std::size_t i = 1; i < signs.size(); ++i)
    switches += signs[i] != signs[i - 1];
  auto [fewestSwitches, mostSwitches] = switchesWithin(turns, chance);
  if (switches >= fewestSwitches && switches <= mostSwitches)
    return std::nullopt;
  return judgedCalls(calls) + ", which of a secret's first two calls took more guesses switched " +
         "from one secret to the next " + std::to_string(switches) + " times in " +
         std::to_string(turns) +
         "; where a search's draws do not depend on the calls before, it switches about half the "
         "time, and fewer than " +
         std::to_string(fewestSwitches) + " or more than " + std::to_string(mostSwitches) +
         " times less than once in a billion: the count depends on the calls before it, as on a "
         "static that the guesser keeps";
}

std::optional<std::string> rangesProblem(const std::vector<const RangeCalls *> &ranges) {
  // Where some count of the run varies, each range keeps the rules of two searches in turn, or of
  // what a search's draws give with the luck that one run in a billion has, a chance shared out
  // between the bounds that judge them.
  bool varies = std::any_of(ranges.begin(), ranges.end(),
                            [](const RangeCalls *calls) { return calls->varies(); });
  std::size_t checks = 0;
  if (varies)
    for (const RangeCalls *calls : ranges)
      checks += luckChecks(*calls);
  double chance = luckChance / static_cast<double>(std::max<std::size_t>(1, checks));
  for (const RangeCalls *calls : ranges) {
    std::optional<std::string> problem;
    if (!varies) {
      // One search, where each secret came twice or more with its one count.
      std::map<long long, long long> counts;
      for (const auto &secret : calls->secrets)
        counts[secret.first] = secret.second.front().count;
      bool twice = std::all_of(calls->secrets.begin(), calls->secrets.end(),
                               [](const auto &secret) { return secret.second.size() >= 2; });
      if (twice && !counts.empty())
        problem = oneSearchProblem(calls->low, calls->high, counts);
    } else if ((problem = luckProblem(*calls, chance)) && twoSearchesInTurn(*calls)) {
      problem.reset(); // the rules of luck first, which cost far less
    }
    if (problem)
      return problem;
  }
  return std::nullopt;
}

void CountRules::measure(long long low, long long high) {
  spread = Spread();
  spread->low = low;
  spread->high = high;
}

void CountRules::line(const Line &line) {
  if (line.whole())
    wholeLine(line.start);
  countAtEnd(line);
}

void CountRules::finish() {
  if (!searched) {
    wrong.clear();
    return;
  }
  if (!firstMinusOne.empty())
    addWrong(firstMinusOne + ": " + minusOneBesideSearch);
  std::vector<const RangeCalls *> inOrder;
  for (const auto &range : rangeOrder)
    inOrder.push_back(&ranges.at(range));
  if (auto problem = rangesProblem(inOrder))
    levels = *problem;
}

std::vector<std::string> CountRules::broken() const {
  std::vector<std::string> said;
  if (!wrong.empty()) {
    std::string first = wrong.front();
    if (wrongCount > 1)
      first +=
          " (and " + plural(wrongCount - 1, "more count", "more counts") + " that cannot be right)";
    said.push_back(first);
  }
  if (!levels.empty())
    said.push_back(levels);
  if (!runOn.empty())
    said.push_back(runOn);
  for (const std::string &each : forbidden)
    said.push_back(each);
  return said;
}

std::optional<Spread> CountRules::measured() const {
  if (!spread || !searched || spread->calls.empty())
    return std::nullopt;
  Spread all = *spread;
  auto range = ranges.find({all.low, all.high});
  if (range != ranges.end()) {
    all.secrets = range->second.secrets.size();
    all.varies = range->second.varies();
  }
  return all;
}

void CountRules::addWrong(const std::string &said) {
  if (wrong.empty())
    wrong.push_back(said);
  ++wrongCount;
}

RangeCalls &CountRules::rangeOf(long long low, long long high) {
  auto [range, first] = ranges.try_emplace({low, high});
  if (first) {
    rangeOrder.push_back(range->first);
    range->second.low = low;
    range->second.high = high;
  }
  return range->second;
}

void CountRules::wholeLine(std::string_view text) {
  std::size_t at = 0;
  long long low, high;
  if (readText(text, at, callLine::drawn) && readNumber(text, at, low) &&
      readText(text, at, "..") && readNumber(text, at, high) && at == text.size() && low <= high) {
    rangeOf(low, high).drawn = true;
    return;
  }
  at = 0;
  Call call;
  if (readText(text, at, callLine::calling) && readCall(text, at, call) && at == text.size()) {
    calling = call.name();
    return;
  }
  at = 0;
  if (readCall(text, at, call)) {
    std::string_view rest = text.substr(at);
    std::size_t from = callLine::stoppedAfter.size();
    if (rest.substr(0, from) == callLine::stoppedAfter &&
        rest.size() > from + callLine::stoppedAfterEnd.size() &&
        rest.substr(rest.size() - callLine::stoppedAfterEnd.size()) == callLine::stoppedAfterEnd) {
      stopped = std::atof(std::string(rest.substr(from)).c_str());
      return;
    }
    if (rest == callLine::outOfStack) {
      ranOutOfStack = true;
      return;
    }
    if (rest == callLine::drewFromRand && !drew) {
      drew = true;
      forbidden.push_back(call.name() +
                          " drew from rand() or seeded it: the harness draws its secrets from "
                          "it, so every later secret changes; take a generator of your own from "
                          "<random>");
    } else if (rest.substr(0, callLine::changed.size()) == callLine::changed && !reformatted) {
      reformatted = true;
      forbidden.push_back(call.name() + std::string(rest) + changedFormatWhy);
    } else if (rest == callLine::closedOutput) {
      calling.clear();
      forbidden.push_back(call.name() +
                          " closed or replaced standard output, where the harness writes its "
                          "lines, so the run could not go on: a guesser leaves the stream as it "
                          "found it");
    } else if (rest == callLine::readInput && !read) {
      read = true;
      forbidden.push_back(call.name() +
                          " read standard input: the answers there are the harness's, and at a "
                          "terminal it waits for typing that no prompt asked for; a guesser has "
                          "all it needs in its arguments");
    }
  }
}

// A count ends its line: "homeInRTN(...) returned <count>". Where the line holds more ahead of
// it, the guesser printed that without a line break.
void CountRules::countAtEnd(const Line &line) {
  const std::string_view ending = line.ending();
  std::size_t at = ending.rfind("homeInRTN(");
  if (at == std::string::npos)
    return;
  std::size_t from = at;
  Call call;
  long long count;
  if (readCall(ending, from, call) && readText(ending, from, callLine::returned) &&
      readNumber(ending, from, count) && from == ending.size()) {
    calling.clear();
    std::string what = call.name() + std::string(callLine::returned) + std::to_string(count);
    printedBefore(line, line.endingAt() + at, what);
    judge(call, count, what);
  }
}

void CountRules::printedBefore(const Line &line, unsigned long long at,
                               const std::string &harnessLine) {
  if (at == 0 || !runOn.empty())
    return;
  std::string printed = line.start.substr(
      0, static_cast<std::size_t>(std::min<unsigned long long>(at, lineStartKept)));
  runOn = "the guesser printed " + quote(printed, at, true) +
          " with no line break after it, so the harness's line '" + harnessLine +
          "' runs on after it: end each line you print with a newline";
}

void CountRules::judge(const Call &call, long long count, const std::string &what) {
  counted = true;
  unsigned long long place = returned++;
  lastReturnedAt = std::chrono::steady_clock::now();
  const std::vector<Taken> *before = nullptr;
  auto range = ranges.find({call.low, call.high});
  if (range != ranges.end()) {
    auto found = range->second.secrets.find(call.secret);
    if (found != range->second.secrets.end())
      before = &found->second;
  }
  if (count == -1) {
    if (firstMinusOne.empty())
      firstMinusOne = what;
  } else {
    searched = true;
    // A count past the range where the same call gave one good count every time before is
    // carried over.
    long long numbers = call.high - call.low + 1, first = before ? before->front().count : 0;
    bool keptBefore =
        before && first >= 1 && first <= numbers && !range->second.varying.count(call.secret);
    if (count > numbers && keptBefore)
      addWrong(call.name() + " returned " + std::to_string(first) + ", then " +
               std::to_string(count) +
               " when called again: a count kept from one call to the next, as in a static");
    else if (auto problem = countProblem(call, count))
      addWrong(what + ": " + *problem);
  }
  if (spread && call.low == spread->low && call.high == spread->high)
    ++spread->calls[count];
  if (remembered == callsRemembered)
    return;
  ++remembered;
  rangeOf(call.low, call.high).add(call.secret, {count, place});
}
