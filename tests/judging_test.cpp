// The checker's judgement, tested in this process: each case gives what a test expects of a run
// and what the run did, and the whole message that the checker must say of it; each case of the
// summary gives the notes that runs left, and the whole screen that must follow the tests. And
// every failure message that the README quotes must be one that a case here made, so that a
// message reworded fails its case and the README's line in one run.
//   judging_test README CASES SELFTESTS
// CASES and SELFTESTS are the folders of the recorded dialogues and of the checker's own files.
#include "files.h"
#include "judge.h"
#include "readme_quotes.h"
#include "summary.h"
#include "words.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fileText(const std::string &path) {
  bool readable = false;
  std::string text = readWhole(path, &readable);
  if (!readable) {
    std::cout << "cannot read " << path << std::endl;
    std::exit(2);
  }
  return text;
}

// What a test expects of a run, what the run did, and all that the checker must say of it.
struct Case {
  // Printed after "not so: " when the case fails, so it is worded as the statement that should
  // have held.
  std::string claim;
  // Handed both to Observed, which wires up the comparison and the count rules from it, and to
  // judge(). The setters below must therefore be done before the loop in main() builds the
  // Observed.
  Expectations expectations;
  // The bytes of the three streams, gathered by the setters and fed to the Observed only when the
  // case runs. Each setter appends, so calls in one chain add up in the order they are written.
  std::string out, err, records;
  Ending ending;
  Report report;
  double lastReturned = 0;
  // A case that calls neither says() nor skips() must pass without a word: kind stays passed and
  // said stays empty, and both are compared.
  Verdict::Kind kind = Verdict::passed;
  std::vector<std::string> said;
  // Left unset, the verdict's reason is not looked at, so a case can leave the summary's wording
  // open. Only briefly() sets it.
  std::optional<std::string> reason; // for the summary, where the case gives it

  explicit Case(std::string what) : claim(std::move(what)) {
    expectations.run = "misbehave < empty.in";
    expectations.timeLimit = shippedTimeLimit; // whatever the build's, the messages of 5 s
    ending.how = Ending::exited;
  }
  // What is expected.
  Case &expected(std::string text, std::string name) {
    expectations.expected = std::move(text);
    expectations.expectedName = std::move(name);
    expectations.keptAt = "results/kept.out";
    return *this;
  }
  Case &expectedLine(const std::string &line) {
    expected(line + "\n", "the line expected");
    expectations.keptAt.clear();
    return *this;
  }
  Case &lastLine(std::string pattern) {
    expectations.lastLine = std::move(pattern);
    return *this;
  }
  Case &status(int wanted) {
    expectations.status = wanted;
    return *this;
  }
  // The count rules, on the lines of guesser_calls, which come apart from what it prints.
  Case &calls(const std::vector<std::string> &each) {
    expectations.countRules = true;
    for (const std::string &line : each)
      records += line + "\n";
    return *this;
  }
  Case &callText(const std::string &text) {
    expectations.countRules = true;
    records += text;
    return *this;
  }
  Case &stderrAllowed() {
    expectations.stderrAllowed = true;
    return *this;
  }
  Case &measured(long long low, long long high) {
    expectations.measure = {{low, high}};
    return *this;
  }
  Case &maxTimesBest(double factor) {
    expectations.maxTimesBest = factor;
    return *this;
  }
  Case &searchRequired() {
    expectations.requireSearch = true;
    return *this;
  }
  Case &emulated() {
    expectations.emulated = true;
    return *this;
  }
  Case &boxedTo(long processes, long memoryMiB = 1024) {
    expectations.processes = processes;
    expectations.memoryMiB = memoryMiB;
    return *this;
  }
  Case &ownWords() {
    expectations.ownWords = true;
    return *this;
  }
  // What the run did.
  Case &prints(const std::string &text) {
    out += text;
    return *this;
  }
  Case &lines(const std::vector<std::string> &each) {
    for (const std::string &line : each)
      out += line + "\n";
    return *this;
  }
  Case &complains(const std::string &line) {
    err += line + "\n";
    return *this;
  }
  Case &exits(int status) {
    ending.status = status;
    return *this;
  }
  Case &killedBy(int signal) {
    ending.how = Ending::killed;
    ending.signal = signal;
    return *this;
  }
  // At the limit given, at the end of the limits of a run of 5 s; the last call of the guesser
  // returned so many seconds into the run.
  Case &timesOut(double lastCallReturned = 0, Ending::Limit limit = Ending::processor) {
    ending.how = Ending::timedOut;
    ending.limit = limit;
    Limits limits = limitsOf(shippedTimeLimit);
    ending.processorSeconds = limit == Ending::processor ? limits.processor : 0.02;
    ending.waitedSeconds = limit == Ending::waiting ? limits.waiting : 0;
    ending.wallSeconds = limit == Ending::wall      ? limits.wall
                         : limit == Ending::waiting ? limits.waiting
                                                    : limits.processor;
    lastReturned = lastCallReturned;
    return *this;
  }
  Case &guardLost() {
    ending.how = Ending::guardLost;
    return *this;
  }
  Case &leaves(std::vector<std::string> processes) {
    ending.left = std::move(processes);
    return *this;
  }
  // What the checker must say.
  Case &says(std::vector<std::string> lines) {
    kind = Verdict::failed;
    said = std::move(lines);
    return *this;
  }
  Case &briefly(std::string summaryReason) {
    reason = std::move(summaryReason);
    return *this;
  }
  Case &skips(const std::string &reason) {
    kind = Verdict::skipped;
    said = {reason};
    return *this;
  }
};

// Each line whole, as the checker would print it.
void show(const std::vector<std::string> &lines) {
  for (const std::string &line : lines)
    std::cout << "    " << line << "\n";
}

// The lines of calls on low..high that returned the counts given, secret after secret.
std::vector<std::string> returned(long long low, long long high,
                                  const std::vector<long long> &counts) {
  // counts is indexed by the distance from low, so it must hold at least high - low + 1 entries;
  // for -10..-1 the secret -10 takes entry 0. The name comes from Call, as in the harness, so the
  // two cannot drift apart. No "calling" line goes ahead, so these calls leave none open.
  std::vector<std::string> lines;
  for (long long secret = low; secret <= high; ++secret)
    lines.push_back(Call{low, high, secret, 0}.name() + " returned " +
                    std::to_string(counts[static_cast<std::size_t>(secret - low)]));
  return lines;
}

// The lines of calls on every secret of low..high, up and then down, as guesser_calls makes them,
// each with the count that countOf gives the secret at that place among the calls.
std::vector<std::string> upAndDown(long long low, long long high,
                                   const std::function<long long(long long, long long)> &countOf) {
  std::vector<std::string> lines;
  long long place = 0;
  auto called = [&](long long secret) {
    lines.push_back(Call{low, high, secret, 0}.name() + " returned " +
                    std::to_string(countOf(secret, place++)));
  };
  for (long long secret = low; secret <= high; ++secret)
    called(secret);
  for (long long secret = high; secret >= low; --secret)
    called(secret);
  return lines;
}

// The guesses of a halving search at the lower middle, or at the upper one.
long long halvingCount(long long low, long long high, long long secret, bool upper = false) {
  for (long long guesses = 1;; ++guesses) {
    long long guess = low + (high - low + (upper ? 1 : 0)) / 2;
    if (guess == secret)
      return guesses;
    (guess < secret ? low : high) = guess < secret ? guess + 1 : guess - 1;
  }
}

// The bit length of a secret's place in low..
long long bitLength(long long low, long long secret) {
  long long length = 0;
  for (long long place = secret - low + 1; place > 0; place /= 2)
    ++length;
  return length;
}

// The notes that runs of the tests left, CTest's list of the tests, and the screen that must
// follow them.
struct SummaryCase {
  std::string claim;
  // What the runs of a whole test suite would have left, built by hand in main(), so no test has
  // to be run to see the screen.
  RunNotes notes;
  // Empty in the cases where the order and the limits of the tests do not matter.
  Listed listed;
  // The whole screen, with its line wraps and indents. Empty means that the summary must say
  // nothing at all.
  std::vector<std::string> lines;
};

// Gives every call a second time with the same count, as a guesser does whose count depends on its
// arguments alone; the rules on how many secrets may share a count apply to such counts. The copy
// is taken first, so that append() does not read from the vector it is growing.
std::vector<std::string> twice(std::vector<std::string> lines) {
  std::vector<std::string> again = lines;
  append(lines, again);
  return lines;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: judging_test README CASES SELFTESTS\n";
    return 2;
  }
  const std::string cases = argv[2], selftests = argv[3];
  const std::string smallRun = fileText(cases + "/small-run.out"),
                    defaultRun = fileText(cases + "/default-run.out");
  std::string manyCalls; // more than the checker keeps of an output
  for (int i = 0; i < 140000; ++i)
    manyCalls += "homeInRTN(5, 5, 5, 0) returned 1\n";
  std::string tenDefaultRuns;
  for (int i = 0; i < 10; ++i)
    tenDefaultRuns += defaultRun;
  const std::string call = "homeInRTN(1, 10, 7, 0)",
                    widestCall = "homeInRTN(1, 2147483647, 2147483647, 0)";
  // 1..10 and -10..-1 as a halving search takes them, then 11..20 at 1 guess each.
  const std::vector<long long> halving = {3, 2, 3, 4, 1, 3, 4, 2, 3, 4};
  std::vector<std::string> halvingThenOneEach = returned(1, 10, halving);
  append(halvingThenOneEach, returned(-10, -1, halving));
  append(halvingThenOneEach, returned(11, 20, std::vector<long long>(10, 1)));
  // The counts of a search that tests for equality last, on 1..10: 4.4 on average, where the best
  // takes 2.9.
  const std::vector<std::string> equalityLast = returned(1, 10, {4, 4, 4, 4, 4, 4, 5, 5, 5, 5});
  // The secrets spread over the largest bound, each at 11 guesses, as from a search that gives up.
  std::vector<std::string> givesUp;
  for (long long secret = 1; secret <= 2147483647; secret += 524288)
    givesUp.push_back("homeInRTN(1, 2147483647, " + std::to_string(secret) + ", 0) returned 11");
  givesUp.push_back(widestCall.substr(0, widestCall.size()) + " returned 11");
  // Calls that returned one after another until the time ran out, and one that had not then.
  std::vector<std::string> slowCalls;
  for (int i = 0; i < 250; ++i)
    append(slowCalls, {"calling " + call, call + " returned 3"});
  slowCalls.push_back("calling " + call);

  std::vector<Case> table = {
      // The whole output: where it first differs, which side is which, and where it is kept; a
      // line cut to the screen's width, counted by its whole length; a line end missing at the
      // end; a letter in the other case; a byte that does not print; more than the checker keeps.
      Case("an output that differs names its first line that differs, and where it is kept")
          .expected(smallRun, "small-run.out")
          .prints(fileText(cases + "/arguments.out"))
          .says({"standard output differs from small-run.out at line 6:",
                 "  expected '   guessed in -1 guesses'", "  seen     'homeInRTN(1, 10, 4, 0)'",
                 "            ^", "the whole output is kept in results/kept.out"}),
      Case("an output is held byte for byte at the exit status expected, 1 as at 0")
          .expected(smallRun, "small-run.out")
          .prints(fileText(cases + "/arguments.out"))
          .status(1)
          .exits(1)
          .says({"standard output differs from small-run.out at line 6:",
                 "  expected '   guessed in -1 guesses'", "  seen     'homeInRTN(1, 10, 4, 0)'",
                 "            ^", "the whole output is kept in results/kept.out"}),
      Case("a long line is cut to the screen's width and counted by its whole length")
          .expectedLine("x")
          .lines({std::string(5000, 'x')})
          .says(
              {"standard output differs from the line expected at line 1, after its first 1 byte:",
               "  expected 'x'",
               "  seen     '" + std::string(150, 'x') + "'... (4850 more characters)",
               "             ^"}),
      Case("a line that differs far into it is given to the summary from where it differs")
          .expectedLine(std::string(100, 'x') + "expected here" + std::string(50, 'y'))
          .lines({std::string(100, 'x') + "seen here" + std::string(50, 'y')})
          .says({"standard output differs from the line expected at line 1, after its first 100 "
                 "bytes:",
                 "  expected '" + std::string(100, 'x') + "expected here" + std::string(37, 'y') +
                     "'... (13 more characters)",
                 "  seen     '" + std::string(100, 'x') + "seen here" + std::string(41, 'y') +
                     "'... (9 more characters)",
                 std::string(112, ' ') + "^"})
          .briefly("standard output differs from the line expected at line 1: expected ..." +
                   std::string("'xxxxxxxxxxxxxxxxxxxxexpected hereyyyyyyy'..., seen ...") +
                   "'xxxxxxxxxxxxxxxxxxxxseen hereyyyyyyyyyyy'..."),
      Case("a last line without its line break differs from one with it")
          .expectedLine("10 3")
          .prints(fileText(cases + "/no-final-newline.in"))
          .says(
              {"standard output differs from the line expected at line 1, after its first 4 bytes:",
               "  expected '10 3'", "  seen     '10 3' with no line break after it",
               "                ^"}),
      Case("a letter in the other case differs, with a caret under it")
          .expectedLine("goodbye")
          .lines({"Goodbye"})
          .says({"standard output differs from the line expected at line 1:",
                 "  expected 'goodbye'", "  seen     'Goodbye'", "            ^"}),
      Case("a carriage return shows as an escape")
          .expectedLine("Goodbye")
          .lines({"Good\rbye"})
          .says(
              {"standard output differs from the line expected at line 1, after its first 4 bytes:",
               "  expected 'Goodbye'", "  seen     'Good\\rbye'", "                ^"}),
      Case("a byte that does not print shows as an escape")
          .expectedLine("Goodbye")
          .lines({"Good\x01"
                  "bye"})
          .says(
              {"standard output differs from the line expected at line 1, after its first 4 bytes:",
               "  expected 'Goodbye'", "  seen     'Good\\x01bye'", "                ^"}),
      Case("a NUL shows as an escape")
          .expectedLine("Goodbye")
          .prints(fileText(selftests + "/nul-byte.out"))
          .says(
              {"standard output differs from the line expected at line 1, after its first 4 bytes:",
               "  expected 'Goodbye'", "  seen     'Good\\0bye'", "                ^"}),
      Case("an output longer than the checker keeps is kept in part, and says how much")
          .expected(defaultRun, "default-run.out")
          .prints(tenDefaultRuns)
          .says({"standard output differs from default-run.out at line 20009:",
                 "  expected nothing: the output should end before it",
                 "  seen     'What value of N would you like to use for the upper bound? (ex: "
                 "1024) Ok, I will only pick secrets between between 1 and 1024(inclusive)'",
                 "its first 4194304 bytes of 4585210 are kept in results/kept.out"}),
      // The last line, where the line sought stands earlier, or has no line break.
      Case("the last line is the one judged, not an earlier one")
          .lastLine("Secret # 1 == 1")
          .prints(fileText(cases + "/bound-one.out"))
          .says({"the last line of standard output should match 'Secret # 1 == 1', but its last "
                 "line was 'Goodbye'"}),
      Case("a last line without its line break does not match")
          .lastLine("10 3")
          .prints(fileText(cases + "/no-final-newline.in"))
          .says({"the last line of standard output should match '10 3', but its last line was '10 "
                 "3' with no line break after it"}),
      Case("the last line of an output far longer than the checker keeps is judged")
          .lastLine("Secret # 1 == .*")
          .prints(tenDefaultRuns)
          .says({"the last line of standard output should match 'Secret # 1 == .*', but its last "
                 "line was 'Goodbye'"}),
      // The exact status, not just zero or not; standard error, though the status is 0, and
      // where it is allowed, shown with another failure.
      Case("an exit status of 2 is not the 1 expected")
          .expected("", "empty.in")
          .status(1)
          .exits(2)
          .says({"exit status is 2, expected 1"}),
      Case("standard error must be empty")
          .expected("", "empty.in")
          .complains("no-such-file")
          .says({"standard error should be empty but holds:", "  'no-such-file'"}),
      Case("a single byte on standard error is not empty")
          .expected("", "empty.in")
          .complains("")
          .says({"standard error should be empty but holds:", "  ''"}),
      Case("a long line of standard error is counted by its whole length")
          .expected("", "empty.in")
          .complains(std::string(10000, 'y'))
          .says({"standard error should be empty but holds:",
                 "  '" + std::string(150, 'y') + "'... (9850 more characters)"}),
      Case("a carriage return at the end of standard error's line is an escape, not a line break")
          .expected("", "empty.in")
          .complains("Goodbye\r")
          .says({"standard error should be empty but holds:", "  'Goodbye\\r'"}),
      Case("standard error that is allowed shows beside another failure")
          .expected("", "empty.in")
          .stderrAllowed()
          .status(1)
          .complains("no-such-file")
          .says({"exit status is 0, expected 1", "its standard error begins:", "  'no-such-file'"}),
      Case("standard error that is allowed fails nothing by itself")
          .expected("", "empty.in")
          .stderrAllowed()
          .complains("no-such-file"),
      // A run that did not end: at the time limit, with where the output stood and standard
      // error; under an emulator, what gives more time; killed by a signal; and what it left
      // running.
      Case("a run that does not end within its time limit says where its output stood")
          .expected("", "empty.in")
          .lines({"still here"})
          .timesOut()
          .says({"the program did not end within 5 s of processor time in the run misbehave < "
                 "empty.in; its last line was 'still here'"}),
      Case("a run that waits past its limit says how long it waited")
          .expected("", "empty.in")
          .lines({"still here"})
          .timesOut(0, Ending::waiting)
          .says({"the program did not end: it waited 30 s, asleep or waiting for input or for "
                 "another process, in the run misbehave < empty.in; its last line was 'still "
                 "here'"}),
      Case("a run that the wall clock ends cannot be judged, and says so")
          .expected("", "empty.in")
          .lines({"still here"})
          .timesOut(0, Ending::wall)
          .says({"the run took 120 s on the wall clock in the run misbehave < empty.in, using "
                 "0.02 s of processor time and waiting 0.00 s: the machine was too busy to run "
                 "it, or it was stopped from outside, so it cannot be judged; run it again; its "
                 "last line was 'still here'"}),
      Case("a run that makes as many processes as its box allows is ended, and says so")
          .boxedTo(256)
          .calls({"calling " + call})
          .timesOut(0, Ending::processes)
          .says({"the program and what it started made 256 processes at once, the most that their "
                 "box allows, in the run misbehave < empty.in, in homeInRTN(1, 10, 7, 0); it "
                 "printed nothing"}),
      Case("a run that the system ends for the memory of its box says so")
          .boxedTo(256, 1024)
          .calls({"calling " + call})
          .timesOut(0, Ending::memory)
          .says({"the program and what it started took 1024 MiB of memory, the most that their "
                 "box allows, in the run misbehave < empty.in, in homeInRTN(1, 10, 7, 0); it "
                 "printed nothing"}),
      Case("a time-out under an emulator says how to give every run more time")
          .expected("", "empty.in")
          .emulated()
          .lines({"still here"})
          .timesOut()
          .says({"the program did not end within 5 s of processor time in the run misbehave < "
                 "empty.in; its last line was 'still here'",
                 "under an emulator a run can take many times as long: configure with "
                 "-DTIME_LIMIT=<seconds> to give every run more time"}),
      Case("a time-out shows the start of standard error")
          .expected("", "empty.in")
          .complains("spewing")
          .timesOut()
          .says({"the program did not end within 5 s of processor time in the run misbehave < "
                 "empty.in; it printed nothing",
                 "its standard error begins:", "  'spewing'"}),
      Case("a program killed by a signal is named so, with what the signal means")
          .expected("", "empty.in")
          .killedBy(SIGSEGV)
          .says({"the program was killed by SIGSEGV (a bad memory access: a null or stray pointer, "
                 "an index out of bounds, or recursion without end) in the run misbehave < "
                 "empty.in; it printed nothing"}),
      Case("a process that the program left running fails the run, named by its command line")
          .expectedLine("still here")
          .lines({"still here"})
          .leaves({"misbehave orphan"})
          .says({"the program left 1 process running after it ended: 'misbehave orphan'; the "
                 "checker ended it, but a run must end all that it starts"}),
      Case("a guard of the run that the program killed leaves the run unjudged")
          .expectedLine("still here")
          .lines({"still here"})
          .guardLost()
          .says({"the guard of the run ended before it could tell how the program ended, in the "
                 "run misbehave < empty.in; its last line was 'still here': the program or what "
                 "it started must have killed it, and what it did cannot be judged"}),
      Case("three processes left running are all named, with none counted")
          .expectedLine("still here")
          .lines({"still here"})
          .leaves({"a", "b", "c"})
          .says({"the program left 3 processes running after it ended: 'a', 'b', 'c'; the checker "
                 "ended it, but a run must end all that it starts"}),
      Case("more than three processes left running are counted")
          .expectedLine("still here")
          .lines({"still here"})
          .leaves({"a", "b", "c", "d", "e"})
          .says({"the program left 5 processes running after it ended: 'a', 'b', 'c' and 2 more; "
                 "the checker ended it, but a run must end all that it starts"}),
      // Counts that no search gives: below 1, more than the range holds, -1 beside counts, before
      // them or after, a count kept from one call to the next; more secrets at k guesses than a
      // search names with its k-th guess, where each secret took one count every time; a line of
      // the guesser that the harness's count runs on after; a call that never returned, or did
      // not return in time; a draw from rand(), or a read of standard input. Cases that must pass
      // stand beside the nearest misses.
      Case("a count that starts at 0 is below one guess")
          .calls({"homeInRTN(5, 5, 5, 0) returned 0"})
          .says({"homeInRTN(5, 5, 5, 0) returned 0: a search takes at least 1 guess"}),
      Case("a count never given a value starts at the build's pattern, below one guess")
          .calls({"homeInRTN(5, 5, 5, 0) returned -16843009"})
          .says({"homeInRTN(5, 5, 5, 0) returned -16843009: a search takes at least 1 guess"}),
      Case("a count past the numbers of the range")
          .calls({call + " returned 11"})
          .says({"homeInRTN(1, 10, 7, 0) returned 11: a range of 10 numbers needs at most 10"}),
      Case("a count of two a guess takes more guesses than a range of 2 numbers holds")
          .calls(twice(returned(1, 2, {1, 3})))
          .says({"homeInRTN(1, 2, 2, 0) returned 3: a range of 2 numbers needs at most 2 (and 1 "
                 "more count that cannot be right)"}),
      Case("-1 before the counts of a search")
          .calls({"homeInRTN(1, 10, 6, 0) returned -1", call + " returned 3"})
          .says({"homeInRTN(1, 10, 6, 0) returned -1: a search takes at least 1 guess, and -1 (no "
                 "search at all) holds only where every count is -1"}),
      Case("a count kept from one call to the next")
          .calls({"homeInRTN(5, 5, 5, 0) returned 1", "homeInRTN(5, 5, 5, 0) returned 2"})
          .says({"homeInRTN(5, 5, 5, 0) returned 1, then 2 when called again: a count kept from "
                 "one call to the next, as in a static"}),
      Case("more secrets at 2 guesses than a second guess names")
          .callText(fileText(selftests + "/counts-beyond-bound.out"))
          .says({"3 of the secrets of 1..10 took exactly 2 guesses, but a second guess can name at "
                 "most 2 numbers: each guess names one number, and higher or lower leaves two ways "
                 "on"}),
      Case("every secret at 1 guess, as from a count with no search")
          .calls(twice(returned(1, 10, std::vector<long long>(10, 1))))
          .says({"10 of the secrets of 1..10 took exactly 1 guess, but a first guess can name at "
                 "most 1 number: each guess names one number, and higher or lower leaves two ways "
                 "on"}),
      Case("every range of a run is judged, not just the first in the run or in order")
          .calls(twice(halvingThenOneEach))
          .says({"10 of the secrets of 11..20 took exactly 1 guess, but a first guess can name at "
                 "most 1 number: each guess names one number, and higher or lower leaves two ways "
                 "on"}),
      Case("counts that keep every level but that no search gives, as the bit length of a place")
          .calls(twice(returned(1, 3, {1, 2, 2})))
          .says({"the secrets 1..3 took 1, 2 and 2 guesses, which no search gives: whatever it "
                 "guesses first, the numbers on one side of that guess cannot then each be named "
                 "at its count"}),
      Case("the shortest run of secrets that no search names at its counts is the one named")
          .calls(twice(returned(1, 6, {3, 3, 3, 1, 2, 2})))
          .says({"the secrets 4..6 of 1..6 took 1, 2 and 2 guesses, which no search gives: "
                 "whatever it guesses first, the numbers on one side of that guess cannot then "
                 "each be named at its count"}),
      Case("the first range of the calls that breaks a rule is the one named")
          .calls(twice([] {
            std::vector<std::string> lines = returned(1, 3, {1, 2, 2});
            append(lines, returned(-3, -1, {1, 2, 2}));
            return lines;
          }()))
          .says({"the secrets 1..3 took 1, 2 and 2 guesses, which no search gives: whatever it "
                 "guesses first, the numbers on one side of that guess cannot then each be named "
                 "at its count"}),
      Case("the counts of a search that tests for equality last are those of a search")
          .calls(twice(equalityLast)),
      Case("counts that differ with the order of the calls, as from a memory, are not held to "
           "one search")
          .calls(returned(1, 3, {1, 2, 2}))
          .calls(returned(1, 3, {2, 1, 2})),
      Case("a count below one guess on a range past what an int counts names the wrap")
          .calls({"homeInRTN(-2147483648, 2147483647, 0, 0) returned -2147483647"})
          .says({"homeInRTN(-2147483648, 2147483647, 0, 0) returned -2147483647: a search takes "
                 "at least 1 guess: the range holds 4294967296 numbers, more than an int counts, "
                 "so a count that goes past 2147483647 wraps below 1, as one of a search that goes "
                 "one by one does"}),
      Case("the secrets spread over the largest bound at 11 guesses, from a search that gives up")
          .calls(twice(givesUp))
          .says({"4097 of the secrets of 1..2147483647 took exactly 11 guesses, but an 11th guess "
                 "can name at most 1024 numbers: each guess names one number, and higher or lower "
                 "leaves two ways on"}),
      Case("every count is judged, however far past what the checker keeps of the output")
          .callText(manyCalls + fileText(selftests + "/counts-beyond-bound.out"))
          .says({"3 of the secrets of 1..10 took exactly 2 guesses, but a second guess can name at "
                 "most 2 numbers: each guess names one number, and higher or lower leaves two ways "
                 "on"}),
      Case("counts that fill each level to its bound pass")
          .callText(fileText(selftests + "/counts-at-bound.out")),
      Case("counts that vary from call to call pass")
          .callText(fileText(selftests + "/counts-varying.out")),
      // Counts that vary: judged by what a search's luck gives, where no count of the run holds
      // them to one search, not even on a range whose two rounds happen to agree; and the calls at
      // every other place, where each is one search's.
      Case("a range whose rounds agree is not held to one search where others of the run vary")
          .calls(twice(returned(1, 2, {1, 1})))
          .callText(fileText(selftests + "/counts-varying.out")),
      Case("counts that vary and take fewer guesses than any search's luck gives fail")
          .calls(upAndDown(1, 1024, [](long long, long long place) { return 1 + place % 2; }))
          .says({"over every secret of 1..1024, each called twice, your guesser took 1.5 guesses "
                 "on average; no search takes fewer than 9.01 on average there, and the luck of "
                 "its draws takes it below 8.79 less than once in a billion: each count must be "
                 "the guesses of its own call"}),
      Case("a halving that stops a guess short on every second call falls below what luck gives")
          .calls(upAndDown(1, 1024,
                           [](long long secret, long long place) {
                             long long count = halvingCount(1, 1024, secret);
                             return place % 2 == 1 && count == 10 ? 9 : count;
                           }))
          .says({"over every secret of 1..1024, each called twice, your guesser took 8.76 guesses "
                 "on average; no search takes fewer than 9.01 on average there, and the luck of "
                 "its draws takes it below 8.79 less than once in a billion: each count must be "
                 "the guesses of its own call"}),
      Case("more calls within a count than a search's luck gives fail")
          .calls(upAndDown(1, 1024,
                           [](long long secret, long long place) {
                             return secret <= 767 ? 9 : secret < 1024 || place < 1024 ? 11 : 12;
                           }))
          .says({"over every secret of 1..1024, each called twice, 1534 of its 2048 calls took at "
                 "most 9 guesses; a search names at most 511 of 1024 numbers with that many, and "
                 "the luck of its draws takes more than 1247 of the calls there less than once in "
                 "a billion: each guess names one number, and higher or lower leaves two ways on"}),
      Case("a count that switches with the order of the calls fails")
          .calls(upAndDown(
              1, 1024,
              [](long long secret, long long place) { return bitLength(1, secret) + place % 2; }))
          .says(
              {"over every secret of 1..1024, each called twice, which of a secret's first two "
               "calls took more guesses switched from one secret to the next 1023 times in 1023; "
               "where a search's draws do not depend on the calls before, it switches about half "
               "the time, and fewer than 408 or more than 615 times less than once in a billion: "
               "the count depends on the calls before it, as on a static that the guesser keeps"}),
      Case("a search that switches between two middles on every call keeps the rules at every "
           "other call")
          .calls(upAndDown(1, 1024,
                           [](long long secret, long long place) {
                             return halvingCount(1, 1024, secret, place % 2 == 1);
                           })),
      Case("secrets drawn at random that take fewer guesses than any search's luck gives fail")
          .calls([] {
            std::vector<std::string> lines = {"secrets drawn at random from 1..10"};
            for (long long secret = 1; secret <= 1000; ++secret)
              lines.push_back(Call{1, 10, secret % 10 + 1, 0}.name() + " returned " +
                              (secret / 10 % 2 ? "1" : "2"));
            return lines;
          }())
          .says({"over 1000 secrets drawn at random from 1..10, your guesser took 1.5 guesses on "
                 "average; no search takes fewer than 2.9 on average there, and the luck of its "
                 "draws takes it below 2.69 less than once in a billion: each count must be the "
                 "guesses of its own call"}),
      Case("a print of the guesser without its line break runs on into the call's line")
          .calls({"calling " + call, "looking" + call + " returned 3"})
          .says({"the guesser printed 'looking' with no line break after it, so the harness's line "
                 "'homeInRTN(1, 10, 7, 0) returned 3' runs on after it: end each line you print "
                 "with a newline"}),
      Case("a call in which the program ended never returned")
          .calls({"calling " + call})
          .lines({"Error: secret is out of range. This should not happen!"})
          .exits(1)
          .says({"homeInRTN(1, 10, 7, 0) never returned: the program ended with status 1 in it; "
                 "its last line was 'Error: secret is out of range. This should not happen!'"}),
      Case("a call that hangs did not return within the time limit")
          .calls({"calling " + widestCall})
          .lines({"looking"})
          .timesOut()
          .says({"homeInRTN(1, 2147483647, 2147483647, 0) never returned: it used the run's 5 s of "
                 "processor time in the run misbehave < empty.in; its last line was 'looking'"}),
      Case("a call that waits past the limit never returned")
          .calls({"calling " + widestCall})
          .timesOut(0, Ending::waiting)
          .says({"homeInRTN(1, 2147483647, 2147483647, 0) never returned: the program waited 30 s "
                 "in it, asleep or waiting for input or for another process, in the run "
                 "misbehave < empty.in; it printed nothing"}),
      Case("a loop that runs until its count overflows never returned, as where a limit ends it")
          .calls({"calling " + widestCall,
                  widestCall + " was stopped by a sanitizer after 1.52 s of processor time in it"})
          .stderrAllowed()
          .complains("/src/main.cpp:14:7: runtime error: signed integer overflow: 2147483647 + 1 "
                     "cannot be represented in type 'int'")
          .exits(1)
          .says({"homeInRTN(1, 2147483647, 2147483647, 0) never returned: it ran 1.52 s of "
                 "processor time until an int overflowed, as a count or a bound does in a loop "
                 "that never ends, and a sanitizer stopped it there: 'main.cpp:14:7: runtime "
                 "error: signed integer overflow: 2147483647 + 1 cannot be represented in type "
                 "'int''",
                 "its standard error begins:",
                 "  '/src/main.cpp:14:7: runtime error: signed integer overflow: 2147483647 + 1 "
                 "cannot be represented in type 'int''"}),
      Case("calls that returned before one that hangs are counted, and when the last did")
          .calls({"homeInRTN(1, 10, 3, 0) returned 2", "homeInRTN(1, 10, 4, 0) returned 3",
                  "calling " + call})
          .timesOut(0.01)
          .says({"homeInRTN(1, 10, 7, 0) never returned: it used the rest of the run's 5 s of "
                 "processor time, after 2 calls of the guesser returned, in the run misbehave < "
                 "empty.in; it printed nothing"}),
      Case("calls that went on returning until the time ran out are a search too slow")
          .calls(slowCalls)
          .timesOut(4.6)
          .says({"the run used its 5 s of processor time: 250 calls of the guesser returned until "
                 "the time ran out, and homeInRTN(1, 10, 7, 0) had not returned then in the run "
                 "misbehave < empty.in; it printed nothing"}),
      Case("a crash is named with the call it happened in")
          .calls({"calling " + call})
          .killedBy(SIGSEGV)
          .says(
              {"the program was killed by SIGSEGV (a bad memory access: a null or stray pointer, "
               "an index out of bounds, or recursion without end) in homeInRTN(1, 10, 7, 0) in the "
               "run misbehave < empty.in; it printed nothing"}),
      Case("a crash where the stack ran out says so")
          .calls({"calling " + call, call + " ran out of stack"})
          .killedBy(SIGSEGV)
          .says({"the program was killed by SIGSEGV in homeInRTN(1, 10, 7, 0) in the run "
                 "misbehave < empty.in: its stack ran out, from a recursion too deep or a local "
                 "array too large for the stack; it printed nothing"}),
      Case("a crash where the stack ran out says so where no rule reads the calls, as in a check")
          .lastLine("Error: low is > high\\. This should not happen!")
          .lines({"homeInRTN(1, 0, 5, 0) ran out of stack"})
          .killedBy(SIGSEGV)
          .says({"the program was killed by SIGSEGV in the run misbehave < empty.in: its stack "
                 "ran out, from a recursion too deep or a local array too large for the stack; its "
                 "last line was 'homeInRTN(1, 0, 5, 0) ran out of stack'"}),
      Case("a sanitizer that saw the stack run out says so")
          .calls({"calling " + call})
          .stderrAllowed()
          .complains("==7==ERROR: AddressSanitizer: stack-overflow on address 0x7ffd3f2b8ff8 (pc "
                     "0x55d5 bp 0x7ffd sp 0x7ffd T0)")
          .exits(1)
          .says({"a sanitizer stopped the program in homeInRTN(1, 10, 7, 0): '==7==ERROR: "
                 "AddressSanitizer: stack-overflow on address 0x7ffd3f2b8ff8 (pc 0x55d5 bp 0x7ffd "
                 "sp 0x7ffd T0)': its stack ran out, from a recursion too deep or a local array "
                 "too large for the stack",
                 "homeInRTN(1, 10, 7, 0) never returned: the program ended with status 1 in it; it "
                 "printed nothing",
                 "its standard error begins:",
                 "  '==7==ERROR: AddressSanitizer: stack-overflow on address 0x7ffd3f2b8ff8 (pc "
                 "0x55d5 bp 0x7ffd sp 0x7ffd T0)'"}),
      Case("a sanitizer's finding is named with the call it happened in, and its file's line")
          .calls({"calling " + widestCall})
          .complains("/src/main.cpp:19:19: runtime error: signed integer overflow: 2147483647 + 1 "
                     "cannot be represented in type 'int'")
          .exits(1)
          .says({"a sanitizer stopped the program in homeInRTN(1, 2147483647, 2147483647, 0): "
                 "'main.cpp:19:19: runtime error: signed integer overflow: 2147483647 + 1 cannot "
                 "be represented in type 'int''",
                 "standard error should be empty but holds:",
                 "  '/src/main.cpp:19:19: runtime error: signed integer overflow: 2147483647 + 1 "
                 "cannot be represented in type 'int''",
                 "homeInRTN(1, 2147483647, 2147483647, 0) never returned: the program ended with "
                 "status 1 in it; it printed nothing"}),
      Case("a trace of the guesser's calls on its standard output is only what it printed")
          .calls(twice(returned(1, 3, {2, 1, 2})))
          .lines({"calling homeInRTN(1, 3, 1, 1)", "homeInRTN(1, 3, 1, 1) returned 99"}),
      Case("a draw from rand()")
          .calls({"homeInRTN(1, 10, 5, 0) drew from rand()"})
          .says({"homeInRTN(1, 10, 5, 0) drew from rand() or seeded it: the harness draws its "
                 "secrets from it, so every later secret changes; take a generator of your own "
                 "from <random>"}),
      Case("a read of standard input")
          .calls({"homeInRTN(1, 10, 5, 0) read standard input"})
          .says({"homeInRTN(1, 10, 5, 0) read standard input: the answers there are the harness's, "
                 "and at a terminal it waits for typing that no prompt asked for; a guesser has "
                 "all it needs in its arguments"}),
      Case("a change of how std::cout writes numbers")
          .calls({"homeInRTN(1, 5, 4, 0) changed std::cout's precision, from 6 to 3 (as "
                  "std::setprecision does)"})
          .says({"homeInRTN(1, 5, 4, 0) changed std::cout's precision, from 6 to 3 (as "
                 "std::setprecision does), and that stays set after it returns, so the harness's "
                 "lines show their numbers otherwise: set it back before returning, or print with "
                 "printf"}),
      Case("standard output closed or replaced")
          .calls({"calling homeInRTN(1, 5, 5, 0)", "homeInRTN(1, 5, 5, 0) closed standard output"})
          .exits(1)
          .says(
              {"homeInRTN(1, 5, 5, 0) closed or replaced standard output, where the harness writes "
               "its lines, so the run could not go on: a guesser leaves the stream as it found it",
               "exit status is 1, expected 0"}),
      // How near the best search a search is, where a build asks: an average past the factor
      // fails, naming both averages, and one within it passes; a guesser that makes no search
      // fails too. A build for grading wants a search of any kind, and passes one.
      Case("an average past the factor fails, naming both averages")
          .measured(1, 10)
          .maxTimesBest(1.5)
          .calls(twice(equalityLast))
          .says({"your search takes 4.4 guesses on average over the secrets of 1..10, and the best "
                 "search 2.9: this build wants at most 1.5 times the best (MAX_TIMES_BEST=1.5)"}),
      Case("an average within the factor passes")
          .measured(1, 10)
          .maxTimesBest(1.6)
          .calls(twice(equalityLast)),
      Case("no search fails where a build wants one near the best")
          .measured(1, 10)
          .maxTimesBest(1.5)
          .calls({call + " returned -1"})
          .says(
              {"the guesser answered -1 on every call of this test, and this build wants a search "
               "of at most 1.5 times the best (MAX_TIMES_BEST=1.5)"}),
      Case("a factor of 1 is in plain words")
          .measured(1, 10)
          .maxTimesBest(1)
          .calls(twice(equalityLast))
          .says({"your search takes 4.4 guesses on average over the secrets of 1..10, and the best "
                 "search 2.9: this build wants as few guesses as the best (MAX_TIMES_BEST=1)"}),

      Case("no search fails where a build wants a search")
          .searchRequired()
          .calls({call + " returned -1"})
          .says(
              {"the guesser answered -1 on every call of this test, and this build wants a search "
               "(REQUIRE_SEARCH=ON)"}),
      Case("a search passes where a build wants one").searchRequired().calls(equalityLast),
      Case("no search passes where no build asks for one").calls({call + " returned -1"}),

      // A tool of the tests whose output says why it failed, or why it cannot run here.
      Case("a tool of the tests that fails says why in its own words")
          .ownWords()
          .lines({"not so: a made-up claim"})
          .exits(1)
          .says({"not so: a made-up claim"}),
      Case("a tool of the tests that cannot judge here skips, saying why")
          .ownWords()
          .lines({"a made-up reason"})
          .exits(skipStatus)
          .skips("a made-up reason"),
  };

  int failures = 0;
  std::vector<std::string> seen; // every message made, for the README's quotes
  for (const Case &each : table) {
    Observed observed(each.expectations);
    observed.out.take(each.out.data(), each.out.size());
    Output &records = observed.records.counts ? observed.records : observed.out;
    records.take(each.records.data(), each.records.size());
    std::string err = each.err;
#ifdef _WIN32
    // The C library of Windows writes each line break of standard error as CR LF.
    for (std::size_t at = 0; (at = err.find('\n', at)) != std::string::npos; at += 2)
      err.insert(at, 1, '\r');
#endif
    observed.err.take(err.data(), err.size());
    observed.finish();
    Verdict verdict =
        judge(each.expectations, observed, each.ending, each.report, each.lastReturned);
    std::vector<std::string> said =
        verdict.kind == Verdict::passed ? std::vector<std::string>{} : verdict.said;
    append(seen, said);
    bool reasonHolds = !each.reason || verdict.reason == *each.reason;
    if (verdict.kind == each.kind && said == each.said && reasonHolds)
      continue;
    ++failures;
    std::cout << "not so: " << each.claim << "\n  the checker should say:\n";
    show(each.said);
    std::cout << "  but says:\n";
    show(said);
    if (!reasonHolds)
      std::cout << "  and for the summary " << quote(verdict.reason, verdict.reason.size(), true)
                << ", not " << quote(*each.reason, each.reason->size(), true) << "\n";
  }

  // After the tests: each reason once, the tests that failed for one reason together, what does
  // not fit counted; a run that began and said no more; skips; and where every test passed, the
  // search beside the best one, or, where every count was -1, that the guesser made none.
  Spread measured = *fromNote("1 10 10 0 4 12 5 8"); // the equality-last search's counts
  RunNotes passed;
  passed.searched = true;
  passed.measured = measured;
  RunNotes oneNumber = passed;
  oneNumber.measured = *fromNote("5 5 1 0 1 2");
  RunNotes failedOne = passed;
  failedOne.failed["guesser.small-ranges"] = {"a made-up reason", "a made-up reason"};
  RunNotes skippedOne;
  skippedOne.searched = true; // but no test of 1..1024 ran
  skippedOne.skipped["a made-up reason"] = 1;
  skippedOne.skippedTests = {"driver.write-per-line"};
  RunNotes unsearched;
  unsearched.unsearched = true;
  RunNotes unsearchedFailed = unsearched; // another test failed
  unsearchedFailed.failed["guesser.small-ranges"] = {"a made-up reason", "a made-up reason"};
  RunNotes unsearchedBesideSearch = unsearched; // and another searched, of small ranges alone
  unsearchedBesideSearch.searched = true;
  RunNotes drewAlike;
  for (const char *secret : {"5", "6"})
    drewAlike.failed[std::string("drew-") + secret] = {
        std::string("homeInRTN(1, 10, ") + secret +
            ", 0) drew from rand() or seeded it: the harness draws its secrets from it",
        "homeInRTN(...) drew from rand() or seeded it: the harness draws its secrets from it"};
  // 26 tests that failed alike, 3 more, 5 with long reasons of their own, the comparison of the
  // tests of the guesser, which comes last, and a test whose checker CTest ended.
  RunNotes many;
  Listed manyListed;
  manyListed.order = {"guesser.backstop", "guesser.searched-alike"};
  manyListed.timeLimit["guesser.backstop"] = 15;
  // Runs that began and then said how they went, by a failure or a skip, were not ended from
  // outside.
  many.started = {"guesser.backstop", "guesser.x", "driver.skipped"};
  many.skippedTests = {"driver.skipped"};
  for (int i = 1; i <= 26; ++i) {
    std::string test = "transcript.t" + std::to_string(i);
    manyListed.order.push_back(test);
    many.failed[test] = {"standard output differs from t" + std::to_string(i) + ".out at line " +
                             std::to_string(i) + ": expected 'Goodbye', seen 'Goodbye!'",
                         "standard output differs: expected 'Goodbye', seen 'Goodbye!'"};
  }
  for (const char *test : {"guesser.z", "guesser.y", "guesser.x"}) {
    manyListed.order.push_back(test);
    many.failed[test] = {"the guesser answers -1: it makes no search yet",
                         "the guesser answers -1: it makes no search yet"};
  }
  std::string longReason;
  for (int i = 0; i < 20; ++i)
    longReason += "a long reason ";
  longReason.pop_back();
  for (int i = 1; i <= 5; ++i) {
    std::string test = "guesser.long" + std::to_string(i);
    manyListed.order.push_back(test);
    many.failed[test] = {std::to_string(i) + " " + longReason,
                         std::to_string(i) + " " + longReason};
  }
  many.failed["guesser.searched-alike"] = {"guesser.x saw the guesser answer -1",
                                           "guesser.x saw the guesser answer -1"};
  std::vector<std::string> manySaid;
  {
    std::istringstream golden(fileText(selftests + "/summary-grouped.out"));
    for (std::string line; std::getline(golden, line);)
      manySaid.push_back(line);
  }
  const SummaryCase summaries[] = {
      {"a green run sets the search beside the best one",
       passed,
       {},
       {"Your search beside the best one, over every secret of 1..10:",
        "  yours:    4.4 guesses on average, 5 at most (44 in all)",
        "  the best: 2.9 guesses on average, 4 at most (29 in all)",
        "  About 52% more guesses than the best search.", "  guesses  secrets  at most",
        "        1        0        1", "        2        0        2", "        3        0        4",
        "        4        6        8  " + std::string(50, '#'),
        "        5        4       10  " + std::string(33, '#')}},
      {"an average of one guess is in plain words",
       oneNumber,
       {},
       {"Your search beside the best one, over every secret of 5..5:",
        "  yours:    1 guess on average, 1 at most (1 in all)",
        "  the best: 1 guess on average, 1 at most (1 in all)", "  As good as any search can be.",
        "  guesses  secrets  at most", "        1        1        1  " + std::string(50, '#')}},
      {"a failed run gives its reasons alone",
       failedOne,
       {},
       {"Why the tests failed (each test's output above says more):",
        "  guesser.small-ranges: a made-up reason"}},
      {"a green run that measured no search says only why tests skipped",
       skippedOne,
       {},
       {"Skipped 1 test: a made-up reason"}},
      {"a green run of a guesser that made no search says so",
       unsearched,
       {},
       {"The guesser answers -1 on every call: it makes no search yet, so its counts are not "
        "judged."}},
      {"a run with a failure says nothing of a guesser without a search",
       unsearchedFailed,
       {},
       {"Why the tests failed (each test's output above says more):",
        "  guesser.small-ranges: a made-up reason"}},
      {"a run in which another test saw a search says nothing of a guesser without one",
       unsearchedBesideSearch,
       {},
       {}},
      {"tests that failed alike on calls of their own come together",
       drewAlike,
       {},
       {"Why the tests failed (each test's output above says more):",
        "  2 tests: homeInRTN(...) drew from rand() or seeded it: the harness draws its",
        "    secrets from it", "    drew-5, drew-6"}},
      {"many failures fit a screen, each reason once and what does not fit counted", many,
       manyListed, manySaid},
  };
  for (const SummaryCase &each : summaries) {
    std::vector<std::string> lines = summary(each.notes, each.listed, false);
    append(seen, lines);
    if (lines == each.lines)
      continue;
    ++failures;
    std::cout << "not so: " << each.claim << "\n  the summary should be:\n";
    show(each.lines);
    std::cout << "  but is:\n";
    show(lines);
  }

  // The README's quotes are read whole: a code span of five words or more in "Reading a
  // failure", on two lines too, and no shorter one nor one of another section; a fenced block
  // with no language in "What a count is", and no other; each held by every part between its
  // "..."s, in their order.
  std::istringstream sample("# Reading a failure\n"
                            "It says `the program was killed by\n"
                            "SIGSEGV in homeInRTN`, and `not five words here`.\n"
                            "## Elsewhere\n"
                            "`a span of six words out there`\n"
                            "## What a count is\n"
                            "```\nthe count broke a rule of all\n```\n"
                            "```sh\ncmake --build build -j 4\n```\n");
  std::vector<std::string> sampleSections;
  std::vector<Quote> sampleQuotes = quotes(sample, sampleSections);
  std::vector<std::string> sampleTexts;
  for (const Quote &quote : sampleQuotes)
    sampleTexts.push_back(quote.text + "@" + std::to_string(quote.line));
  const std::vector<std::string> wantedTexts = {"the program was killed by SIGSEGV in homeInRTN@2",
                                                "the count broke a rule of all@8"};
  if (sampleTexts != wantedTexts || sampleSections.size() != 2) {
    ++failures;
    std::cout << "not so: the README's quotes are its long code spans of \"Reading a failure\" "
                 "and its plain fenced blocks of \"What a count is\"; of a sample it read:\n";
    show(sampleTexts);
  }
  struct Held {
    std::string line, quote;
    bool held;
  };
  for (const Held &each : {
           Held{"the guesser returned 0 for 1..10: a count is at least 1",
                "returned 0 ... a count is at least 1", true},
           Held{"the guesser returned 0 for 1..10: a count is at most 1",
                "returned 0 ... a count is at least 1", false},
           Held{"a count is at least 1, and the guesser returned 0",
                "returned 0 ... a count is at least 1", false},
           Held{"the guesser returned 0", "the guesser returned 0 for 1..10", false},
       })
    if (holds(each.line, each.quote) != each.held) {
      ++failures;
      std::cout << "not so: '" << each.line << "' " << (each.held ? "holds" : "does not hold")
                << " the quote '" << each.quote << "'\n";
    }

  // Each quote of the README is a message that a case above made.
  std::ifstream readme(argv[1], std::ios::binary);
  std::vector<std::string> sections;
  std::vector<Quote> quoted = quotes(readme, sections);
  for (const char *section : quotingSections)
    if (std::find(sections.begin(), sections.end(), section) == sections.end()) {
      ++failures;
      std::cout << argv[1] << " has no section \"" << section << "\", whose quotes of failure "
                << "messages are held to what the checker says" << std::endl;
    }
  for (const Quote &quote : quoted) {
    if (std::any_of(seen.begin(), seen.end(),
                    [&](const std::string &line) { return holds(line, quote.text); }))
      continue;
    ++failures;
    std::cout << "README.md:" << quote.line
              << ": quotes a message that no case of the checker made: '" << quote.text << "'"
              << std::endl;
  }
  // Both READMEs say the time limit that the tests ship with, the one that the build gives.
  const std::string limit = streamed(shippedTimeLimit);
  for (const std::string &file : {std::string(argv[1]), selftests + "/../README.md"})
    if (fileText(file).find("limit of " + limit + " seconds") == std::string::npos) {
      ++failures;
      std::cout << file << " does not say that every run has a limit of " << limit
                << " seconds, as the build gives it" << std::endl;
    }
  if (failures == 0)
    std::cout << "every case of the checker's judgement holds, and every quote of the README"
              << std::endl;
  return failures == 0 ? 0 : 1;
}
