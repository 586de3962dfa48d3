// What a run of a program of the tests means: the expectations of a test and what was seen of the
// run in, a verdict with its words out. No files, processes or environment: the checker runs the
// program and hands on what it saw (checker.cpp), and the checker's own tests call this directly
// (judging_test.cpp).
#pragma once

#include "count_rules.h"
#include "output.h"
#include "run.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if !defined(SKIP_STATUS) || !defined(TIME_LIMIT) || !defined(SHIPPED_TIME_LIMIT)
#error "the build gives SKIP_STATUS, CTest's SKIP_RETURN_CODE for every test, and TIME_LIMIT"
#endif
// The time limit of a run, in seconds of processor time, that the build gives and that the tests
// ship with, and the setting that gives every run more, as under an emulator.
constexpr double timeLimit = TIME_LIMIT, shippedTimeLimit = SHIPPED_TIME_LIMIT;
constexpr std::string_view limitSetting = "-DTIME_LIMIT=<seconds>";
// The exit status of a test that cannot run here, which CTest then counts as a skip.
constexpr int skipStatus = SKIP_STATUS;

// What a test expects of a run.
struct Expectations {
  std::string run; // how messages name the run, as "guess-trials < small-run.in"
  // Standard output is judged, unless it went to a file or was closed.
  bool outputSeen = true;
  // The exact standard output, where one is expected, and how messages name it.
  std::optional<std::string> expected;
  std::string expectedName;
  // Where a run whose output differs keeps it, for the message that says so; none if empty.
  std::string keptAt;
  std::optional<std::string> lastLine; // a pattern (pattern.h) for the last line
  int status = 0;
  double timeLimit = ::timeLimit; // seconds
  long processes = 0;             // at once, where the run's box has a limit of them
  long memoryMiB = 0;             // of all the run, where the run's box has a limit of it
  bool emulated = false;
  // The program is guesser_calls, whose lines of its calls come apart from its standard output, on
  // a descriptor of their own (see run.h), and the counts that they report are judged.
  bool countRules = false, requireSearch = false;
  std::optional<std::pair<long long, long long>> measure; // the range whose counts are kept
  std::optional<double> maxTimesBest;
  bool ownWords = false; // a tool of the tests, whose output says why it failed
  bool stderrAllowed = false;
};

// What a bash script (lib.sh) says of its run: how messages name it, what it was waiting for, a
// fault it saw, or why it cannot run here.
struct Report {
  std::string run, awaiting, skip;
  std::vector<std::string> fault;
};

// What is taken of a run's output as it comes, set up for what the test expects of it.
class Observed {
public:
  explicit Observed(const Expectations &expectations);
  Observed(const Observed &) = delete;
  Observed &operator=(const Observed &) = delete;

  // Once the run has ended.
  void finish();

  Output out;
  ErrorOutput err;
  Output records; // the lines of guesser_calls, where they come apart
  Comparison comparison;
  CountRules counts;
};

struct Verdict {
  enum Kind { passed, failed, skipped } kind = passed;
  std::vector<std::string> said; // the message, a line each; for a skip, its reason
  // The words of its first line that do not depend on the test, where they differ from what the
  // summary would take by itself, by which the summary puts tests together.
  std::string cause;
  bool keepOutput = false; // the output differs, and the message says it is kept at keptAt
  // The reason for the summary after the tests, where it is not the message's first lines.
  std::string reason;
  // The machine, not the program, ended the run: what the program would do cannot be judged.
  bool unjudged = false;
};

// A run as the messages name it: a long command cut to its start and its input, as
// "guesser_calls 1 2 each 0 1 2 each-down 0 ... < no-final-newline.in", since the call that
// failed is named beside it.
std::string shortRun(const std::string &run);

// The verdict on a run: how it ended, what it printed, and what a script said of it.
// lastReturned is how many seconds into the run the last call of the guesser returned.
Verdict judge(const Expectations &expectations, const Observed &observed, const Ending &ending,
              const Report &report = {}, double lastReturned = 0);
