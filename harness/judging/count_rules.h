// The rules that every guess count keeps, judged on each count that guesser_calls reports
// ("homeInRTN(...) returned <count>", see call_line.h).
//
// A guess names one number and is answered higher, lower or right, and the search ends on right:
// so a search takes at least 1 guess, at most as many as the range holds numbers, and at most
// 2^(k-1) secrets of a range take exactly k guesses (each guess leaves two ways on); where every
// secret of a range was called, the counts are those of one search. Those rules hold where no
// count of the run varies from call to call. A search whose counts vary keeps them at every other
// call, where it switches between two ways in turn; or its draws keep them on average, within
// what luck allows (luck.h). The shipped guesser's -1 stands for no search at all, so it holds
// only where every count is -1.
#pragma once

#include "best_search.h"
#include "call_line.h"
#include "line.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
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

// A call that a sanitizer stopped after this much processor time in it ran a loop that never
// ends, until an int that it counts with overflowed: 2^31 rounds take longer on any machine, and
// a midpoint or a bound that overflows takes no time at all.
constexpr double endlessSeconds = 0.1;
// What a crash means where the stack ran out.
constexpr std::string_view stackRanOut =
    "its stack ran out, from a recursion too deep or a local array too large for the stack";

// A call's count, and its place among the calls of the run, from 0.
struct Taken {
  long long count;
  unsigned long long place;
};

// The calls on one range, secret by secret, in the order that they came.
struct RangeCalls {
  long long low = 0, high = 0;
  bool drawn = false; // the secrets were drawn at random, as the program's trials draw them
  std::map<long long, std::vector<Taken>> secrets;
  std::set<long long> varying; // the secrets that took other counts in other calls

  void add(long long secret, Taken taken);
  unsigned long long numbers() const { return static_cast<unsigned long long>(high - low + 1); }
  bool varies() const { return !varying.empty(); }
};

// Where more secrets of low..high took exactly k guesses than the k-th guess can name, that
// rule's message; else nothing. secretsAt holds how many secrets took each count.
std::optional<std::string> tooManyAt(long long low, long long high,
                                     const std::map<long long, unsigned long long> &secretsAt);

// Where a count of one call cannot be right, why: belowOneGuess, with the count that wrapped where
// the range holds more numbers than an int counts, or "a range of 10 numbers needs at most 10";
// else nothing.
std::optional<std::string> countProblem(const Call &call, long long count);

// Where no search can name the secrets low, low + 1, ... at the counts given, one each, the
// shortest run of them that it cannot, and why; else nothing.
std::optional<std::string> noSearchGives(long long low, const std::vector<long long> &counts);

// Where the counts given, one a secret of low..high, are no one search's, why: too many at a
// count, or, where every secret has one, none that one search gives.
std::optional<std::string> oneSearchProblem(long long low, long long high,
                                            const std::map<long long, long long> &counts);

// Whether the calls of the range, taken at every other place of the run, are each those of one
// search: a guesser that switches between two searches on every call.
bool twoSearchesInTurn(const RangeCalls &calls);

// How many bounds of luck judge the range, and where its calls pass one of them, the first that
// they pass and why; each is passed with a chance of at most `chance` by a search that draws.
std::size_t luckChecks(const RangeCalls &calls);
std::optional<std::string> luckProblem(const RangeCalls &calls, double chance);

// Where the calls of a run, range by range in the order that they came, are no search's, why, for
// the first range that breaks a rule. Where no count of the run varies, each range whose every
// secret came twice keeps the rules of one search; else each range keeps them at every other
// call, or what luck allows.
std::optional<std::string> rangesProblem(const std::vector<const RangeCalls *> &ranges);

class CountRules {
public:
  // Keeps every count of the calls on low..high, for a search to be set beside the best one.
  void measure(long long low, long long high);

  void line(const Line &line);
  void finish();

  // The rules broken, the first said in full, the others counted.
  std::vector<std::string> broken() const;

  bool onlyMinusOne() const { return counted && !searched; }

  // The call that the run ended or stopped in, if any; how long a sanitizer let it run, in
  // seconds of processor time, where one stopped it, and whether its stack ran out.
  std::string openCall() const { return calling; }
  double stoppedAfter() const { return stopped; }
  bool outOfStack() const { return ranOutOfStack; }

  // How many calls returned a count, and when the last did, for a run that did not end.
  unsigned long long returnedCalls() const { return returned; }
  std::chrono::steady_clock::time_point lastReturned() const { return lastReturnedAt; }

  // The counts of the range that measure() named, once the run has finished; nothing where no
  // call had that range.
  std::optional<Spread> measured() const;

private:
  std::string calling;
  double stopped = 0;
  bool ranOutOfStack = false;
  bool counted = false, searched = false;
  unsigned long long returned = 0;
  std::chrono::steady_clock::time_point lastReturnedAt;
  std::string firstMinusOne;
  std::vector<std::string> wrong;
  unsigned long long wrongCount = 0;
  std::string levels, runOn;
  std::vector<std::string> forbidden;
  bool drew = false, read = false, reformatted = false;
  std::map<std::pair<long long, long long>, RangeCalls> ranges;
  std::vector<std::pair<long long, long long>> rangeOrder; // as the calls came
  std::size_t remembered = 0;
  std::optional<Spread> spread;

  void addWrong(const std::string &said);
  RangeCalls &rangeOf(long long low, long long high);
  void wholeLine(std::string_view text);
  void countAtEnd(const Line &line);
  void printedBefore(const Line &line, unsigned long long at, const std::string &harnessLine);
  void judge(const Call &call, long long count, const std::string &what);
};
