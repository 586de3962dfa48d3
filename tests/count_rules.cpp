// The rules that every guess count keeps (see count_rules.h).
#include "count_rules.h"

#include "words.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t callsRemembered = 1 << 20; // the secrets that the rules hold
// The most numbers of a range whose counts are held to those of one search, at a cost that grows
// with their cube: a quarter of a second for 1..1024 here.
constexpr long long mostNumbersSearched = 1024;

const std::string boundLine = "between between 1 and ", secretLine = "Secret # ",
                  guessedIn = "   guessed in ";
const std::string changedFormatWhy =
    " (as std::showpos or std::hex do), and that stays set after it returns, so the harness's "
    "lines show their numbers otherwise: set it back before returning, or print with printf";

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
  // The first range that breaks a rule, in the order of the calls, is the one named.
  for (const auto &range : rangeOrder)
    judgeLevels(range, ranges.at(range));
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

std::string CountRules::openCall() const {
  if (!calling.empty())
    return calling;
  if (trialOpen)
    return Call{1, bound, trialSecret, 0}.name() + ", called for trial " + std::to_string(trial) +
           ",";
  return "";
}

std::optional<Spread> CountRules::measured() const {
  if (!spread || !searched || spread->calls.empty())
    return std::nullopt;
  Spread all = *spread;
  auto range = ranges.find({all.low, all.high});
  if (range != ranges.end()) {
    all.secrets = range->second.size();
    for (const auto &each : range->second)
      all.varies = all.varies || each.second.varies;
  }
  return all;
}

void CountRules::addWrong(const std::string &said) {
  if (wrong.empty())
    wrong.push_back(said);
  ++wrongCount;
}

void CountRules::wholeLine(std::string_view text) {
  std::size_t at = text.find(boundLine);
  if (at != std::string::npos) {
    at += boundLine.size();
    long long number;
    if (readNumber(text, at, number) && readText(text, at, "(inclusive)") && at == text.size())
      bound = number;
    return;
  }
  // The first trial's line follows the prompt for the number of trials, where no typed line
  // break came in between.
  static const std::string prompt = "(ex: 1000 ) ";
  at = text.find(secretLine);
  if (at != std::string::npos) {
    bool afterPrompt =
        at >= prompt.size() && text.compare(at - prompt.size(), prompt.size(), prompt) == 0;
    long long index, secret;
    if ((at == 0 || afterPrompt) && readText(text, at, secretLine) && readNumber(text, at, index) &&
        readText(text, at, " == ") && readNumber(text, at, secret) && at == text.size()) {
      trialOpen = true;
      trial = index;
      trialSecret = secret;
    }
    return;
  }
  if (!readsCalls)
    return;
  at = 0;
  Call call;
  if (readText(text, at, callLine::calling) && readCall(text, at, call) && at == text.size()) {
    calling = call.name();
    return;
  }
  at = 0;
  if (readCall(text, at, call)) {
    std::string_view rest = text.substr(at);
    if (rest == callLine::drewFromRand && !drew) {
      drew = true;
      forbidden.push_back(call.name() +
                          " drew from rand() or seeded it: the harness draws its secrets from "
                          "it, so every later secret changes; take a generator of your own from "
                          "<random>");
    } else if (rest == callLine::changedFormat) {
      forbidden.push_back(call.name() + std::string(callLine::changedFormat) + changedFormatWhy);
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

// A count ends its line: "   guessed in <count> guesses" or "homeInRTN(...) returned <count>".
// Where the line holds more ahead of it, the guesser printed that without a line break.
void CountRules::countAtEnd(const Line &line) {
  const std::string_view ending = line.ending();
  std::size_t at = ending.rfind(guessedIn);
  long long count;
  if (at != std::string::npos && trialOpen) {
    std::size_t from = at + guessedIn.size();
    if (readNumber(ending, from, count) && readText(ending, from, " guesses") &&
        from == ending.size()) {
      Call call{1, bound, trialSecret, 0};
      std::string what = "trial " + std::to_string(trial) + " (secret " +
                         std::to_string(trialSecret) + " in 1.." + std::to_string(bound) +
                         ") took " + std::to_string(count) + " guesses";
      trialOpen = false;
      printedBefore(line, line.endingAt() + at, guessedIn + std::to_string(count) + " guesses");
      judge(call, count, what, trial);
      return;
    }
    // The harness's count line, with its number written otherwise than in plain decimal.
    if (ending.size() > from && ending.substr(ending.size() - 8) == " guesses" && !reformatted) {
      reformatted = true;
      forbidden.push_back("after " + openCall() + " the harness wrote " +
                          quote(std::string(ending.substr(at)), ending.size() - at, true) +
                          ": the guesser changed how std::cout writes numbers" + changedFormatWhy);
      trialOpen = false;
      return;
    }
  }
  at = ending.rfind("homeInRTN(");
  if (at == std::string::npos || !readsCalls)
    return;
  std::size_t from = at;
  Call call;
  if (readCall(ending, from, call) && readText(ending, from, callLine::returned) &&
      readNumber(ending, from, count) && from == ending.size()) {
    calling.clear();
    std::string what = call.name() + std::string(callLine::returned) + std::to_string(count);
    printedBefore(line, line.endingAt() + at, what);
    judge(call, count, what, -1);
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

void CountRules::judge(const Call &call, long long count, const std::string &what,
                       long long trialIndex) {
  counted = true;
  ++returned;
  lastReturnedAt = std::chrono::steady_clock::now();
  long long numbers = call.high - call.low + 1;
  Counted *before = nullptr;
  auto range = ranges.find({call.low, call.high});
  if (range != ranges.end()) {
    auto found = range->second.find(call.secret);
    if (found != range->second.end())
      before = &found->second;
  }
  if (count == -1) {
    if (firstMinusOne.empty())
      firstMinusOne = what;
  } else {
    searched = true;
    // A count past the range where the same call gave a good one before is carried over.
    if (count > numbers && before && !before->varies && before->first >= 1 &&
        before->first <= numbers) {
      std::string again =
          trialIndex < 0 ? call.name() + " returned " + std::to_string(before->first) + ", then " +
                               std::to_string(count) + " when called again"
                         : call.name() + " returned " + std::to_string(before->first) +
                               " for trial " + std::to_string(before->trial) + ", then " +
                               std::to_string(count) + " for trial " + std::to_string(trialIndex);
      addWrong(again + ": a count kept from one call to the next, as in a static");
    } else if (auto problem = countProblem(call, count)) {
      addWrong(what + ": " + *problem);
    }
  }
  if (spread && call.low == spread->low && call.high == spread->high)
    ++spread->calls[count];
  if (before) {
    before->twice = true;
    before->varies = before->varies || before->first != count;
  } else if (remembered < callsRemembered) {
    ++remembered;
    auto [range, first] = ranges.try_emplace({call.low, call.high});
    if (first)
      rangeOrder.push_back(range->first);
    range->second.emplace(call.secret, Counted{count, trialIndex});
  }
}

void CountRules::judgeLevels(const std::pair<long long, long long> &range,
                             const std::map<long long, Counted> &secrets) {
  if (!levels.empty() || secrets.empty())
    return;
  std::map<long long, unsigned long long> secretsAt; // count -> how many secrets took it
  for (const auto &each : secrets) {
    if (!each.second.twice || each.second.varies)
      return;
    ++secretsAt[each.second.first];
  }
  if (auto problem = tooManyAt(range.first, range.second, secretsAt)) {
    levels = *problem;
    return;
  }
  // Where every secret of the range was called, the counts must be those of one search.
  long long numbers = range.second - range.first + 1;
  if (static_cast<long long>(secrets.size()) != numbers || numbers > mostNumbersSearched)
    return;
  std::vector<long long> counts;
  for (const auto &each : secrets) {
    if (each.second.first < 1 || each.second.first > numbers)
      return; // wrong already
    counts.push_back(each.second.first);
  }
  if (auto problem = noSearchGives(range.first, counts))
    levels = *problem;
}
