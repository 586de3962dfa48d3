// The rules that every guess count keeps, judged on each count that a run's output shows: of a
// trial ("Secret # ..." and then "   guessed in <count> guesses") or of a direct call
// ("homeInRTN(...) returned <count>", see call_line.h).
//
// A guess names one number and is answered higher, lower or right, and the search ends on right:
// so a search takes at least 1 guess, at most as many as the range holds numbers, and at most
// 2^(k-1) secrets of a range take exactly k guesses (each guess leaves two ways on). That last
// rule holds where each secret came twice or more with one count: a random pivot walks another
// tree in every call. The shipped guesser's -1 stands for no search at all, so it holds only
// where every count is -1.
#pragma once

#include "best_search.h"
#include "call_line.h"
#include "line.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Why a count below 1 cannot be right; what the tests say of the shipped guesser's -1 where a run
// has counts of a search beside it, and where it is all that a run has.
constexpr std::string_view belowOneGuess = "a search takes at least 1 guess";
inline const std::string minusOneBesideSearch =
    std::string(belowOneGuess) + ", and -1 (no search at all) holds only where every count is -1";
constexpr std::string_view noSearchYet = "answers -1 on every call: it makes no search yet";
// What a test says where the guesser answered -1 on each of its calls, which holds whatever
// another test saw.
constexpr std::string_view minusOneHere = "the guesser answered -1 on every call of this test";

// Where more secrets of low..high took exactly k guesses than the k-th guess can name, that
// rule's message; else nothing. secretsAt holds how many secrets took each count.
std::optional<std::string> tooManyAt(long long low, long long high,
                                     const std::map<long long, unsigned long long> &secretsAt);

// Where a count of one call cannot be right, why: belowOneGuess, or "a range
// of 10 numbers needs at most 10"; else nothing.
std::optional<std::string> countProblem(const Call &call, long long count);

// Where no search can name the secrets low, low + 1, ... at the counts given, one each, the
// shortest run of them that it cannot, and why; else nothing.
std::optional<std::string> noSearchGives(long long low, const std::vector<long long> &counts);

class CountRules {
public:
  // Keeps every count of the calls on low..high, for a search to be set beside the best one.
  void measure(long long low, long long high);
  // Reads the lines of guesser_calls (call_line.h): the output is that of guesser_calls, not of
  // the program, where a guesser's trace of its calls means nothing.
  void readCalls() { readsCalls = true; }

  void line(const Line &line);
  void finish();

  // The rules broken, the first said in full, the others counted.
  std::vector<std::string> broken() const;

  bool onlyMinusOne() const { return counted && !searched; }

  // The call that the run ended or stopped in, if any.
  std::string openCall() const;

  // How many calls returned a count, and when the last did, for a run that did not end.
  unsigned long long returnedCalls() const { return returned; }
  std::chrono::steady_clock::time_point lastReturned() const { return lastReturnedAt; }

  // The counts of the range that measure() named, once the run has finished; nothing where no
  // call had that range.
  std::optional<Spread> measured() const;

private:
  struct Counted {
    long long first;
    long long trial; // where the first count came from, or -1 for a direct call
    bool twice = false;
    bool varies = false;
  };

  bool readsCalls = false;
  long long bound = 0;
  bool trialOpen = false;
  long long trial = 0, trialSecret = 0;
  std::string calling;

  bool counted = false, searched = false;
  unsigned long long returned = 0;
  std::chrono::steady_clock::time_point lastReturnedAt;
  std::string firstMinusOne;
  std::vector<std::string> wrong;
  unsigned long long wrongCount = 0;
  std::string levels, runOn;
  std::vector<std::string> forbidden;
  bool drew = false, read = false, reformatted = false;
  std::map<std::pair<long long, long long>, std::map<long long, Counted>> ranges;
  std::vector<std::pair<long long, long long>> rangeOrder; // as the calls came
  std::size_t remembered = 0;
  std::optional<Spread> spread;

  void addWrong(const std::string &said);
  void wholeLine(std::string_view text);
  void countAtEnd(const Line &line);
  void printedBefore(const Line &line, unsigned long long at, const std::string &harnessLine);
  void judge(const Call &call, long long count, const std::string &what, long long trialIndex);
  void judgeLevels(const std::pair<long long, long long> &range,
                   const std::map<long long, Counted> &secrets);
};
