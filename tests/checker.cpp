// Runs a program of the tests once and judges the run: how it ended, its standard error, its
// standard output byte for byte (or its last line by a pattern), its exact exit status and, where
// asked, the rules that every guess count keeps. It is the one place where a failure is worded.
// It reads the program's output as bytes as it comes: what it keeps for its messages is bounded,
// what it judges is not. `checker --help` gives its modes and options.
#include "call_line.h"
#include "modes.h"
#include "output.h"
#include "pattern.h"
#include "run.h"
#include "signals.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string &path, bool &readable) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  readable = static_cast<bool>(in);
  return text.str();
}

// ---------------------------------------------------------------------------------------------
// The verdict

// What a bash script (lib.sh) says of its run, read once it has ended: how messages name it,
// what it was waiting for, a fault it saw, or why it cannot run here.
struct Report {
  std::string run, awaiting, skip;
  std::vector<std::string> fault;
};

Report readReport(const std::string &path) {
  Report report;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool inFault = false;
  while (std::getline(in, line)) {
    if (inFault)
      report.fault.push_back(line);
    else if (line.rfind("run ", 0) == 0)
      report.run = line.substr(4);
    else if (line.rfind("awaiting ", 0) == 0)
      report.awaiting = line.substr(9);
    else if (line.rfind("skip ", 0) == 0)
      report.skip = line.substr(5);
    else if (line.rfind("fault ", 0) == 0) {
      report.fault.push_back(line.substr(6));
      inFault = true;
    }
  }
  in.close();
  std::remove(path.c_str());
  return report;
}

int skip(const Options &options, const std::string &reason) {
  std::cout << "skipped: " << reason << std::endl;
  note(options, "skipped", reason);
  return skipStatus;
}

// The reason for the summary: the first line, with the two after it where it ends in a colon.
std::string firstLine(const std::vector<std::string> &said) {
  if (said.empty())
    return "failed";
  std::string line = said.front();
  for (std::size_t i = 1; i < said.size() && i <= 2 && said.front().back() == ':'; ++i) {
    // "  seen     'x'" as "seen 'x'"
    std::string next = said[i].substr(said[i].find_first_not_of(' '));
    std::size_t blanks = next.find(' ');
    if (blanks != std::string::npos)
      next.erase(blanks + 1, next.find_first_not_of(' ', blanks) - blanks - 1);
    line += (i == 1 ? " " : ", ") + next;
  }
  return line;
}

// The note for the summary holds the reason and, where one is given, its cause: the words of the
// first line that do not depend on the test, by which the summary puts tests together.
int fail(const Options &options, const std::vector<std::string> &said, const std::string &run,
         const std::string &cause = "") {
  for (const std::string &line : said)
    std::cout << line << "\n";
  std::cout << "the test failed in the run " << run << std::endl;
  // Where no cause is given, the calls that the reason names are the test's own.
  std::string reason = firstLine(said);
  std::string shared = cause.empty() ? withoutArguments(reason) : cause;
  note(options, "failed", reason + (shared == reason ? "" : "\n" + shared));
  return failStatus;
}

} // namespace

namespace {
std::string notePath(const Options &options, const std::string &kind) {
  return options.notes + "/" + options.test + "." + kind;
}
} // namespace

void note(const Options &options, const std::string &kind, const std::string &text) {
  if (options.notes.empty() || options.test.empty())
    return;
  std::error_code ignored;
  std::filesystem::create_directories(options.notes, ignored);
  std::ofstream(notePath(options, kind), std::ios::binary) << text << "\n";
}

void unnote(const Options &options, const std::string &kind) {
  if (!options.notes.empty() && !options.test.empty())
    std::remove(notePath(options, kind).c_str());
}

int check(const Options &options) {
  if (!options.skip.empty())
    return skip(options, options.skip);
  if (options.stdoutFile && !std::ifstream(*options.stdoutFile))
    return skip(options, "this machine has no " + *options.stdoutFile +
                             " to make the program's writes fail");
  std::string kept = options.keep.empty() || options.test.empty()
                         ? ""
                         : options.keep + "/" + options.test + ".out";
  if (!kept.empty())
    std::remove(kept.c_str());

  bool outputSeen = !options.stdoutFile && !options.stdoutClosed;
  std::string expected, expectedName;
  bool compared = outputSeen && (options.expectedLine || !options.expectedFile.empty());
  if (options.expectedLine) {
    expected = *options.expectedLine + "\n";
    expectedName = "the line expected";
  } else if (!options.expectedFile.empty()) {
    bool readable;
    expected = readFile(options.expectedFile, readable);
    if (!readable) {
      std::cout << "cannot read the expected output " << options.expectedFile << std::endl;
      return failStatus;
    }
    expectedName = std::filesystem::path(options.expectedFile).filename().string();
  }

  Comparison comparison(std::move(expected), std::move(expectedName));
  CountRules counts;
  Output out;
  ErrorOutput err;
  if (compared)
    out.comparison = &comparison;
  if (options.countRules)
    out.counts = &counts;
  if (options.measure)
    counts.measure(options.measure->first, options.measure->second);
  if (!options.report.empty()) {
    std::remove(options.report.c_str());
#ifdef _WIN32
    _putenv_s("REPORT", options.report.c_str());
#else
    setenv("REPORT", options.report.c_str(), 1);
#endif
  }
  auto started = std::chrono::steady_clock::now();
  Ending ending =
      run(options.command, options.input, options.timeLimit,
          options.stdoutFile ? &*options.stdoutFile : nullptr, options.stdoutClosed, out, err);
  if (ending.how == Ending::notStarted) {
    std::cout << "the checker could not start " << options.command[0] << std::endl;
    return failStatus;
  }
  out.finish();
  if (options.countRules)
    counts.finish();
  if (options.everyProcess && !ending.unseen.empty())
    return skip(options, ending.unseen);
  // A tool of the tests that cannot judge here says why, as a skip.
  if (options.ownWords && ending.how == Ending::exited && ending.status == skipStatus)
    return skip(options, out.keptText().substr(0, out.keptText().find('\n')));

  Report report;
  if (!options.report.empty())
    report = readReport(options.report);
  if (!report.skip.empty())
    return skip(options, report.skip);
  std::string run = report.run.empty() ? options.run : report.run;
  std::string inRun = "in the run " + run;

  // Where the output stopped, and the start of standard error, for the messages below.
  std::string stopped;
  if (outputSeen) {
    if (out.bytes == 0)
      stopped = "; it printed nothing";
    else
      stopped = "; its last line was " +
                quote(out.lastLine().start, out.lastLine().length, out.lastEnded());
  }
  std::vector<std::string> errors = err.start();
  std::string inCall = options.countRules ? counts.openCall() : "";
  std::ostringstream timeLimit;
  timeLimit << options.timeLimit;

  std::vector<std::string> said;
  auto keepOutput = [&]() {
    if (kept.empty())
      return;
    std::ofstream(kept, std::ios::binary) << out.kept;
    said.push_back(out.bytes > out.kept.size()
                       ? "its first " + std::to_string(out.kept.size()) + " bytes of " +
                             std::to_string(out.bytes) + " are kept in " + kept
                       : "the whole output is kept in " + kept);
  };

  // A run that did not end by itself failed for that alone, and where it was then matters.
  if (ending.how == Ending::timedOut || ending.how == Ending::killed) {
    std::string first, cause;
    if (ending.how == Ending::timedOut) {
      std::string awaited = !inCall.empty()            ? inCall + " did not return"
                            : !report.awaiting.empty() ? report.awaiting
                                                       : "the program did not end";
      cause = (!inCall.empty() ? "a call of the guesser did not return" : awaited) + " within " +
              timeLimit.str() + " s";
      if (inCall.empty() || counts.returnedCalls() == 0) {
        first = awaited + " within " + timeLimit.str() + " s " + inRun + stopped;
      } else {
        // The limit is the whole run's: how far the calls had got tells too slow from hung.
        // The time of a call is when its line was read, which may lag the limit a little.
        double lastReturned =
            std::chrono::duration<double>(counts.lastReturned() - started).count();
        auto seconds = [](double value) {
          std::ostringstream shown;
          shown << std::fixed << std::setprecision(2) << value;
          return shown.str();
        };
        first = "the run did not end within " + timeLimit.str() +
                " s: " + plural(counts.returnedCalls(), "call", "calls") +
                " of the guesser returned" +
                (lastReturned >= 0.9 * options.timeLimit
                     ? " until the time ran out, and " + inCall + " had not returned then "
                     : ", the last " + seconds(lastReturned) + " s into the run, and then " +
                           inCall + " did not return in the " +
                           seconds(options.timeLimit - lastReturned) + " s left ") +
                inRun + stopped;
      }
    } else {
      cause = "the program was killed by " + explainSignal(ending.signal);
      first = cause + (inCall.empty() ? "" : " in " + inCall) + " " + inRun + stopped;
    }
    said.push_back(first);
    if (ending.how == Ending::timedOut && options.emulated)
      said.push_back("under an emulator a run can take many times as long: configure with "
                     "-DTIME_LIMIT_SCALE=<factor> to multiply every time limit");
    if (err.bytes > 0) {
      said.push_back("its standard error begins:");
      append(said, errors);
    }
    return fail(options, said, run, cause);
  }
  if (!report.fault.empty()) {
    said.push_back(report.fault.front() + " " + inRun);
    said.insert(said.end(), report.fault.begin() + 1, report.fault.end());
    return fail(options, said, run);
  }

  std::string cause; // of the first line said, where it does not depend on the test
  // Standard error first: what a sanitizer says there is the cause of what follows.
  bool errorsShown = false;
  std::string finding = ending.status != 0 ? err.finding() : "";
  if (!finding.empty())
    said.push_back("a sanitizer stopped the program" + (inCall.empty() ? "" : " in " + inCall) +
                   ": " + quote(finding, finding.size(), true));
  if (err.bytes > 0 && !options.stderrAllowed) {
    said.push_back("standard error should be empty but holds:");
    append(said, errors);
    errorsShown = true;
  }
  std::string status = std::to_string(ending.status);
  if (!inCall.empty() && inCall.back() == ',') {
    // A trial's count comes after the call on the same stream, which the guesser may have closed.
    said.push_back(inCall + " gave no count: the program ended with status " + status +
                   " before its line '   guessed in ...', either in the guesser or with its output "
                   "lost" +
                   stopped);
  } else if (!inCall.empty()) {
    said.push_back(inCall + " never returned: the program ended with status " + status + " in it" +
                   stopped);
  } else if (outputSeen && options.lastLine) {
    if (auto problem = patternProblem(*options.lastLine)) {
      std::cout << "the pattern '" << *options.lastLine << "' cannot be read: " << *problem
                << std::endl;
      return failStatus;
    }
    bool matches = out.lastEnded() && out.bytes > 0 && out.lastLine().whole() &&
                   matchesWhole(*options.lastLine, out.lastLine().start);
    if (!matches)
      said.push_back("the last line of standard output should match '" + *options.lastLine +
                     "', but " + stopped.substr(2));
  } else if (compared && !comparison.same()) {
    if (said.empty())
      cause = comparison.cause();
    append(said, comparison.said());
    keepOutput();
  }
  std::optional<Spread> measured = counts.measured();
  if (options.countRules) {
    append(said, counts.broken());
    // A build for grading wants a search; one for an assignment that asks for a search near the
    // best one judges how near it is, too.
    std::ostringstream factor;
    if (options.maxTimesBest)
      factor << *options.maxTimesBest;
    if (said.empty() && counts.onlyMinusOne() && (options.requireSearch || options.maxTimesBest))
      said.push_back("the guesser " + std::string(noSearchYet) + ", and this build wants one" +
                     (options.maxTimesBest
                          ? " of at most " + factor.str() +
                                " times the best (MAX_TIMES_BEST=" + factor.str() + ")"
                          : std::string(" (REQUIRE_SEARCH=ON)")));
    else if (said.empty() && options.maxTimesBest && measured)
      if (auto beyond = beyondFactor(*measured, *options.maxTimesBest))
        said.push_back(*beyond);
  }
  // A program that leaves work running is wrong, even where all that it printed was right.
  if (!ending.left.empty()) {
    if (said.empty())
      cause = "the program left processes running after it ended";
    std::string names;
    for (std::size_t i = 0; i < ending.left.size() && i < 3; ++i)
      names += (i > 0 ? ", " : "") + quote(ending.left[i], ending.left[i].size(), true);
    if (ending.left.size() > 3)
      names += " and " + std::to_string(ending.left.size() - 3) + " more";
    said.push_back("the program left " + plural(ending.left.size(), "process", "processes") +
                   " running after it ended: " + names +
                   "; the checker ended it, but a run must end all that it starts");
  }
  if (ending.status != options.status && options.ownWords && out.bytes > 0) {
    // A tool of the tests that says why it failed: its words are the message.
    std::istringstream lines(out.keptText());
    for (std::string line; std::getline(lines, line);)
      said.push_back(line);
  } else if (ending.status != options.status && inCall.empty()) { // else said with the call
    said.push_back("exit status is " + status + ", expected " + std::to_string(options.status));
  }
  if (!said.empty()) {
    if (err.bytes > 0 && !errorsShown) {
      said.push_back("its standard error begins:");
      append(said, errors);
    }
    return fail(options, said, run, cause);
  }
  if (options.countRules && !options.verdictOnly)
    note(options, counts.onlyMinusOne() ? "unsearched" : "searched", "");
  if (measured && !options.verdictOnly)
    note(options, "measured", toNote(*measured));
  return 0;
}

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  endWithTheChecker();
  if (!options.summary.empty())
    return summarize(options);
  if (!options.searchedAlike.empty())
    return searchedAlike(options);
  // Where the checker is ended from outside, as CTest does at a test's time limit, the note that
  // the run began stays, with no other: the summary names the test from it.
  note(options, "started", "");
  bool expecting = options.expectFailure || options.expectSkip || options.expectSignal;
  int status = expecting ? expect(options) : check(options);
  unnote(options, "started");
  return status;
}
