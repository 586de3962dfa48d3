// Runs a program of the tests once and has it judged (judge.h): how it ended, its standard error,
// its standard output byte for byte (or its last line by a pattern), its exact exit status and,
// where asked, the rules that every guess count keeps. It reads the program's output as bytes as
// it comes: what it keeps for its messages is bounded, what it judges is not. It says the verdict
// and leaves its notes. `checker --help` gives its modes and options.
#include "box.h"
#include "call_line.h"
#include "files.h"
#include "judge.h"
#include "modes.h"
#include "passed.h"
#include "run.h"
#include "words.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a bash script (lib.sh) says of its run: each report it gives begins with a line "report",
// and the last one holds.
Report readReport(const std::string &told) {
  Report report;
  std::istringstream in(told);
  std::string line;
  bool inFault = false;
  while (std::getline(in, line)) {
    if (line == "report") {
      report = Report();
      inFault = false;
    } else if (inFault)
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
  return report;
}

int skip(const Options &options, const std::string &reason) {
  std::cout << "skipped: " << reason << std::endl;
  notesOf(options).write(Note::skipped, reason);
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
         const std::string &cause = "", const std::string &brief = "") {
  // Each line fits a screen of 200 columns, the rest of a longer one indented below it.
  for (const std::string &line : said)
    for (const std::string &part : wrapped(line, 200, 4, ~std::size_t(0)))
      std::cout << part << "\n";
  std::cout << "the test failed in the run " << shortRun(run) << std::endl;
  // Where no cause is given, the calls that the reason names, and the lengths of the lines that it
  // quotes, are the test's own.
  std::string reason = brief.empty() ? firstLine(said) : brief;
  std::string shared = cause.empty() ? withoutLengths(withoutArguments(reason)) : cause;
  notesOf(options).write(Note::failed, reason + (shared == reason ? "" : "\n" + shared));
  return failStatus;
}

// What the test expects of the run: what its options set, and what follows from them.
Expectations expectationsOf(const Options &options) {
  Expectations expectations = options.expects;
  expectations.outputSeen = !options.stdoutFile && !options.stdoutClosed;
  expectations.processes = options.box ? options.box->limits.processes : 0;
  expectations.memoryMiB =
      options.box ? static_cast<long>(options.box->limits.memoryBytes >> 20) : 0;
  if (!options.keep.empty() && !options.test.empty())
    expectations.keptAt = options.keep + "/" + options.test + ".out";
  return expectations;
}

} // namespace

Notes notesOf(const Options &options) { return {options.notes, options.test}; }

int check(const Options &options) {
  if (!options.skip.empty())
    return skip(options, options.skip);
  if (!options.broken.empty())
    return fail(options, {options.broken}, "that its row declares");
  if (options.stdoutFile && !std::ifstream(*options.stdoutFile))
    return skip(options, "this machine has no " + *options.stdoutFile +
                             " to make the program's writes fail");
  Expectations expectations = expectationsOf(options);
  if (!expectations.keptAt.empty())
    std::remove(expectations.keptAt.c_str());
  if (options.expectedLine) {
    expectations.expected = *options.expectedLine + "\n";
    expectations.expectedName = "the line expected";
  } else if (!options.expectedFile.empty()) {
    bool readable;
    expectations.expected = readWhole(options.expectedFile, &readable);
    if (!readable)
      return fail(options, {"cannot read the expected output " + options.expectedFile},
                  options.expects.run);
    expectations.expectedName = std::filesystem::path(options.expectedFile).filename().string();
  }

  Observed observed(expectations);
  // The calls of guesser_calls, or what a script finds, come on a descriptor of their own, which
  // the program that either runs does not inherit.
  Output reported;
  Told records{"CALL_RECORDS", observed.records}, reports{"REPORTS", reported};
  const Told *told = options.expects.countRules ? &records : options.reports ? &reports : nullptr;
  // The box of this run: a user of its own where the box has several, and cgroups of its own
  // below the box's where it may make them, so that what one run takes of the limits of its box
  // no other run of the box lacks.
  std::optional<Box> box = options.box;
  if (box && !takeFreeUser(*box))
    return fail(options, {"no user of the box was free to run the program for a minute"},
                options.expects.run);
  std::vector<std::string> runCgroups;
  if (box && !box->cgroups.empty()) {
    runCgroups = makeCgroupsBelow(box->cgroups, "run-" + std::to_string(std::random_device{}()),
                                  box->limits);
    if (!runCgroups.empty())
      box->cgroups = runCgroups;
  }
  std::vector<std::string> command = box ? boxed(*box, options.command) : options.command;
  std::optional<BoxEntry> entry;
  if (box)
    entry.emplace(*box);
  Limits limits = limitsOf(options.expects.timeLimit);
  limits.processes = expectations.processes;
  auto started = std::chrono::steady_clock::now();
  Ending ending =
      run(command, options.input, limits, options.stdoutFile ? &*options.stdoutFile : nullptr,
          options.stdoutClosed, observed.out, observed.err, told, 0.25, entry ? &*entry : nullptr,
          !options.noSubreaper);
  bool memoryReached = !runCgroups.empty() && eventsOf(runCgroups).memoryReached > 0;
  removeCgroups(runCgroups);
  if (ending.how == Ending::notStarted)
    return fail(options, {"the checker could not start " + command[0]}, options.expects.run);
  // bubblewrap ends with its program's status, or with 128 and the signal that killed it.
  constexpr int killedBase = 128;
  if (options.box && !options.box->bwrap.empty() && ending.how == Ending::exited &&
      ending.status > killedBase && ending.status < killedBase + 65)
    endedBySignal(ending, ending.status - killedBase);
  // The system ends a process of a run that takes more memory than its box allows.
  if (memoryReached && ending.how == Ending::killed)
    ending.how = Ending::timedOut, ending.limit = Ending::memory;
  observed.finish();
  if (options.everyProcess && !ending.unseen.empty())
    return skip(options, ending.unseen);
  Report report = readReport(reported.kept);
  double lastReturned =
      std::chrono::duration<double>(observed.counts.lastReturned() - started).count();

  Verdict verdict = judge(expectations, observed, ending, report, lastReturned);
  if (verdict.kind == Verdict::skipped)
    return skip(options, verdict.said.front());
  if (verdict.keepOutput)
    std::ofstream(expectations.keptAt, std::ios::binary) << observed.out.kept;
  if (verdict.kind == Verdict::failed) {
    // A build that wants a search fails the guesser as shipped, and grade tells it by the note;
    // and grade grades again a submission whose run the machine ended.
    if (options.expects.requireSearch && observed.counts.onlyMinusOne() && !options.verdictOnly)
      notesOf(options).write(Note::unsearched, "");
    if (verdict.unjudged)
      notesOf(options).write(Note::unjudged, "");
    return fail(options, verdict.said, report.run.empty() ? options.expects.run : report.run,
                verdict.cause, verdict.reason);
  }
  std::optional<Spread> measured = observed.counts.measured();
  if (options.expects.countRules && !options.verdictOnly)
    notesOf(options).write(observed.counts.onlyMinusOne() ? Note::unsearched : Note::searched, "");
  if (measured && !options.verdictOnly)
    notesOf(options).write(Note::measured, toNote(*measured));
  return 0;
}

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  endWithTheChecker(notesOf(options).path(Note::failed));
  if (!options.summary.empty())
    return summarize(options);
  if (!options.searchedAlike.empty())
    return searchedAlike(options);
  std::string passed;
  if (!options.passedFile.empty()) {
    passed = passedKey(argc, argv, options.passedFile, options.passedFolders);
    bool readable = false;
    if (readWhole(options.passedFile, &readable) == passed && readable) {
      std::cout << "passed when last run, with the same programs and files: not run again"
                << std::endl;
      return 0;
    }
    std::filesystem::remove(options.passedFile);
  }
  // Where the checker is ended from outside, as CTest does at a test's time limit, the note that
  // the run began stays, with no other: the summary names the test from it.
  notesOf(options).write(Note::started, "");
  bool expecting = options.expectFailure || options.expectSkip || options.expectSignal;
  int status = expecting ? expect(options) : check(options);
  notesOf(options).remove(Note::started);
  if (status == 0 && !options.passedFile.empty())
    std::ofstream(options.passedFile, std::ios::binary) << passed;
  return status;
}
