// What a run means (see judge.h): the words of how a run ended, by its status, signal, limit or
// output. The rules of the counts word their own faults (count_rules.cpp), as does each tool
// that checks something else.
#include "judge.h"

#include "pattern.h"
#include "signals.h"
#include "words.h"

#include <cstdio>
#include <sstream>

namespace {

std::string seconds(double value) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.2f", value);
  return shown;
}

Verdict failed(std::vector<std::string> said, std::string cause = "") {
  Verdict verdict;
  verdict.kind = Verdict::failed;
  verdict.said = std::move(said);
  verdict.cause = std::move(cause);
  return verdict;
}

Verdict skipped(const std::string &reason) {
  Verdict verdict;
  verdict.kind = Verdict::skipped;
  verdict.said = {reason};
  return verdict;
}

} // namespace

std::string shortRun(const std::string &run) {
  constexpr std::size_t longest = 80, start = 60;
  if (run.size() <= longest)
    return run;
  std::size_t input = run.rfind(" < ");
  std::string tail = input == std::string::npos ? "" : run.substr(input);
  std::size_t cut = run.rfind(' ', start);
  return run.substr(0, cut == std::string::npos || cut == 0 ? start : cut) + " ..." + tail;
}

namespace {

// What a call that never returns is said to be, whatever ended it: the cause that puts such
// tests together, and the start of each of their messages.
const std::string neverReturned = "a call of the guesser never returned";
std::string callNeverReturned(const std::string &call) { return call + " never returned: "; }

// A run that did not end by itself, at a limit or by a signal: it failed for that alone, and where
// it was then matters.
Verdict unended(const Expectations &expectations, const Observed &observed, const Ending &ending,
                const Report &report, double lastReturned, const std::string &inRun,
                const std::string &stopped) {
  const CountRules &counts = observed.counts;
  std::string inCall = expectations.countRules ? counts.openCall() : "";
  Limits limits = limitsOf(expectations.timeLimit);
  std::string first, cause;
  bool unjudged = false;
  if (ending.how == Ending::timedOut && ending.limit == Ending::processor) {
    std::string used = streamed(limits.processor) + " s of processor time";
    std::string awaited = !report.awaiting.empty() ? report.awaiting : "the program did not end";
    if (inCall.empty()) {
      cause = awaited + " within " + used;
      first = cause + " " + inRun + stopped;
    } else if (counts.returnedCalls() == 0) {
      cause = neverReturned;
      first = callNeverReturned(inCall) + "it used the run's " + used + " " + inRun + stopped;
    } else if (lastReturned >= 0.9 * ending.wallSeconds) {
      // How far the calls had got tells too slow from hung: the time of a call is when its line
      // was read, which may lag the end a little.
      cause = "the run used its " + used +
              ": calls of the guesser returned until the time ran out, too slow for the calls of "
              "the test";
      first = "the run used its " + used + ": " + plural(counts.returnedCalls(), "call", "calls") +
              " of the guesser returned until the time ran out, and " + inCall +
              " had not returned then " + inRun + stopped;
    } else {
      cause = neverReturned;
      first = callNeverReturned(inCall) + "it used the rest of the run's " + used + ", after " +
              plural(counts.returnedCalls(), "call", "calls") + " of the guesser returned, " +
              inRun + stopped;
    }
  } else if (ending.how == Ending::timedOut && ending.limit == Ending::waiting) {
    std::string waited = "waited " + streamed(limits.waiting) +
                         " s, asleep or waiting for input or for another process,";
    if (!inCall.empty()) {
      cause = neverReturned;
      first = callNeverReturned(inCall) + "the program " + waited.substr(0, waited.find(',')) +
              " in it," + waited.substr(waited.find(',') + 1) + " " + inRun + stopped;
    } else if (!report.awaiting.empty()) {
      cause = report.awaiting + ": the run " + waited.substr(0, waited.find(',')) + " for it";
      first = cause + " " + inRun + stopped;
    } else {
      cause = "the program did not end: it " + waited.substr(0, waited.find(','));
      first = "the program did not end: it " + waited + " " + inRun + stopped;
    }
  } else if (ending.how == Ending::timedOut && ending.limit == Ending::processes) {
    cause = "its programs made more processes than their box allows";
    first =
        "the program and what it started made " +
        plural(static_cast<unsigned long long>(expectations.processes), "process", "processes") +
        " at once, the most that their box allows, " + inRun +
        (inCall.empty() ? "" : ", in " + inCall) + stopped;
  } else if (ending.how == Ending::timedOut && ending.limit == Ending::memory) {
    cause = "its programs took more memory than their box allows";
    first = "the program and what it started took " + std::to_string(expectations.memoryMiB) +
            " MiB of memory, the most that their box allows, " + inRun +
            (inCall.empty() ? "" : ", in " + inCall) + stopped;
  } else if (ending.how == Ending::timedOut) {
    // Neither the processor time nor the waiting of the run reached its limit: the machine did not
    // run it, or something stopped it, and what it would do cannot be judged.
    unjudged = true;
    cause = "the run took " + streamed(limits.wall) +
            " s on the wall clock without using its processor time or waiting its limit: the "
            "machine was too busy to run it, or it was stopped from outside, so it cannot be "
            "judged; run it again";
    first = "the run took " + streamed(limits.wall) + " s on the wall clock " + inRun + ", using " +
            seconds(ending.processorSeconds) + " s of processor time and waiting " +
            seconds(ending.waitedSeconds) +
            " s: the machine was too busy to run it, or it was stopped from outside, so it cannot "
            "be judged; run it again" +
            stopped;
  } else {
    cause = "the program was killed by " + explainSignal(ending.signal);
    std::string where = inCall.empty() ? "" : " in " + inCall;
    // guesser_calls says so on the lines of its calls, or, where no rule reads them, as its
    // output's last line.
    const Line &last = observed.out.lastLine();
    bool lastSaysOutOfStack =
        last.whole() && last.start.size() > callLine::outOfStack.size() &&
        last.start.compare(last.start.size() - callLine::outOfStack.size(),
                           callLine::outOfStack.size(), callLine::outOfStack) == 0;
    if (ending.signal == signalNumber("SIGSEGV") && (counts.outOfStack() || lastSaysOutOfStack)) {
      cause = "the program was killed by SIGSEGV: " + std::string(stackRanOut);
      first = "the program was killed by SIGSEGV" + where + " " + inRun + ": " +
              std::string(stackRanOut) + stopped;
    } else {
      first = cause + where + " " + inRun + stopped;
    }
  }
  std::vector<std::string> said = {first};
  if (ending.how == Ending::timedOut && ending.limit == Ending::processor && expectations.emulated)
    said.push_back("under an emulator a run can take many times as long: configure with " +
                   std::string(limitSetting) + " to give every run more time");
  if (observed.err.bytes > 0) {
    said.push_back("its standard error begins:");
    append(said, observed.err.start());
  }
  Verdict verdict = failed(said, cause);
  verdict.unjudged = unjudged;
  return verdict;
}

} // namespace

Observed::Observed(const Expectations &expectations)
    : comparison(expectations.expected.value_or(""), expectations.expectedName) {
  if (expectations.outputSeen && expectations.expected)
    out.comparison = &comparison;
  if (expectations.countRules)
    records.counts = &counts;
  if (expectations.measure)
    counts.measure(expectations.measure->first, expectations.measure->second);
}

void Observed::finish() {
  out.finish();
  records.finish();
  if (out.counts || records.counts)
    counts.finish();
}

Verdict judge(const Expectations &expectations, const Observed &observed, const Ending &ending,
              const Report &report, double lastReturned) {
  const Output &out = observed.out;
  const ErrorOutput &err = observed.err;
  const CountRules &counts = observed.counts;
  if (!report.skip.empty())
    return skipped(report.skip);
  // A tool of the tests that cannot judge here says why, as a skip.
  if (expectations.ownWords && ending.how == Ending::exited && ending.status == skipStatus)
    return skipped(out.keptText().substr(0, out.keptText().find('\n')));
  std::string inRun = "in the run " + shortRun(report.run.empty() ? expectations.run : report.run);

  // Where the output stopped, for the messages below.
  std::string stopped;
  if (expectations.outputSeen) {
    if (out.bytes == 0)
      stopped = "; it printed nothing";
    else
      stopped = "; its last line was " +
                quote(out.lastLine().start, out.lastLine().length, out.lastEnded());
  }
  if (ending.how == Ending::timedOut || ending.how == Ending::killed)
    return unended(expectations, observed, ending, report, lastReturned, inRun, stopped);
  if (ending.how == Ending::guardLost)
    return failed({"the guard of the run ended before it could tell how the program ended, " +
                   inRun + stopped +
                   ": the program or what it started must have killed it, "
                   "and what it did cannot be judged"});
  if (!report.fault.empty()) {
    std::vector<std::string> said = {report.fault.front() + " " + inRun};
    said.insert(said.end(), report.fault.begin() + 1, report.fault.end());
    return failed(said);
  }

  Verdict verdict;
  std::vector<std::string> &said = verdict.said;
  std::string inCall = expectations.countRules ? counts.openCall() : "";
  // Standard error first: what a sanitizer says there is the cause of what follows.
  bool errorsShown = false;
  std::string finding = ending.status != 0 ? err.finding() : "";
  // A loop that never ends runs until an int that it counts with overflows, where the sanitizer
  // stops it: a call that never returned, as where a time limit ends it first. A midpoint or a
  // bound that overflows does so at once.
  bool endlessLoop = !inCall.empty() && counts.stoppedAfter() >= endlessSeconds &&
                     finding.find("signed integer overflow") != std::string::npos;
  if (endlessLoop) {
    said.push_back(callNeverReturned(inCall) + "it ran " + seconds(counts.stoppedAfter()) +
                   " s of processor time until an int overflowed, as a count or a bound does "
                   "in a loop that never ends, and a sanitizer stopped it there: " +
                   quote(finding, finding.size(), true));
    verdict.cause = neverReturned;
  } else if (!finding.empty()) {
    std::string ranOut =
        finding.find("stack-overflow") != std::string::npos ? ": " + std::string(stackRanOut) : "";
    said.push_back("a sanitizer stopped the program" + (inCall.empty() ? "" : " in " + inCall) +
                   ": " + quote(finding, finding.size(), true) + ranOut);
  }
  if (err.bytes > 0 && !expectations.stderrAllowed) {
    said.push_back("standard error should be empty but holds:");
    append(said, err.start());
    errorsShown = true;
  }
  std::string status = std::to_string(ending.status);
  if (endlessLoop) {
  } else if (!inCall.empty()) {
    said.push_back(callNeverReturned(inCall) + "the program ended with status " + status +
                   " in it" + stopped);
  } else if (expectations.outputSeen && expectations.lastLine) {
    if (auto problem = patternProblem(*expectations.lastLine))
      return failed({"the pattern '" + *expectations.lastLine + "' cannot be read: " + *problem});
    bool matches = out.lastEnded() && out.bytes > 0 && out.lastLine().whole() &&
                   matchesWhole(*expectations.lastLine, out.lastLine().start);
    if (!matches)
      said.push_back("the last line of standard output should match '" + *expectations.lastLine +
                     "', but " + stopped.substr(2));
  } else if (out.comparison && !observed.comparison.same()) {
    if (said.empty()) {
      verdict.cause = observed.comparison.cause();
      verdict.reason = observed.comparison.brief();
    }
    append(said, observed.comparison.said());
    if (!expectations.keptAt.empty()) {
      verdict.keepOutput = true;
      said.push_back(out.bytes > out.kept.size()
                         ? "its first " + std::to_string(out.kept.size()) + " bytes of " +
                               std::to_string(out.bytes) + " are kept in " + expectations.keptAt
                         : "the whole output is kept in " + expectations.keptAt);
    }
  }
  if (expectations.countRules) {
    append(said, counts.broken());
    // A build for grading wants a search; one for an assignment that asks for a search near the
    // best one judges how near it is, too.
    std::optional<Spread> measured = counts.measured();
    // Of this test's calls alone: another test may have seen the guesser search.
    if (said.empty() && counts.onlyMinusOne() &&
        (expectations.requireSearch || expectations.maxTimesBest))
      said.push_back(std::string(minusOneHere) + ", and this build wants a search" +
                     (expectations.maxTimesBest
                          ? " of " + atMostTimesBest(*expectations.maxTimesBest)
                          : std::string(" (REQUIRE_SEARCH=ON)")));
    else if (said.empty() && expectations.maxTimesBest && measured)
      if (auto beyond = beyondFactor(*measured, *expectations.maxTimesBest))
        said.push_back(*beyond);
  }
  // A program that leaves work running is wrong, even where all that it printed was right.
  if (!ending.left.empty()) {
    if (said.empty())
      verdict.cause = "the program left processes running after it ended";
    std::string names;
    for (std::size_t i = 0; i < ending.left.size() && i < 3; ++i)
      names += (i > 0 ? ", " : "") + quote(ending.left[i], ending.left[i].size(), true);
    if (ending.left.size() > 3)
      names += " and " + std::to_string(ending.left.size() - 3) + " more";
    said.push_back("the program left " + plural(ending.left.size(), "process", "processes") +
                   " running after it ended: " + names +
                   "; the checker ended it, but a run must end all that it starts");
  }
  if (ending.status != expectations.status && expectations.ownWords && out.bytes > 0) {
    // A tool of the tests that says why it failed: its words are the message.
    std::istringstream lines(out.keptText());
    for (std::string line; std::getline(lines, line);)
      said.push_back(line);
  } else if (ending.status != expectations.status && inCall.empty()) { // else said with the call
    said.push_back("exit status is " + status + ", expected " +
                   std::to_string(expectations.status));
  }
  if (said.empty())
    return verdict;
  if (err.bytes > 0 && !errorsShown) {
    said.push_back("its standard error begins:");
    append(said, err.start());
  }
  verdict.kind = Verdict::failed;
  return verdict;
}
