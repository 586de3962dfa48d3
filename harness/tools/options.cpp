// The checker's command line (see options.h).
#include "options.h"

#include "command_line.h"
#include "notes.h"
#include "signals.h"

#include <cstdlib>
#include <iostream>

namespace {

#define TEXT_OF(value) #value
#define TEXT_OF_VALUE(value) TEXT_OF(value)
#define TIME_LIMIT_TEXT TEXT_OF_VALUE(TIME_LIMIT)

const char *const modes = R"(usage:
  checker [OPTION...] -- COMMAND...
      runs COMMAND and judges the run
  checker --summary FOLDER [--test-list FILE] [--emulated]
      says after the tests why tests failed or skipped, from the notes in FOLDER, or how the
      search compares with the best one
  checker --searched-alike FOLDER -- TEST...
      wants the guesser to have searched in all of these tests that left a note in FOLDER, or in
      none
  checker --expect-failure PATTERN [--memory-limit MIB] -- COMMAND...
  checker --expect-skip PATTERN -- COMMAND...
  checker --expect-signal SIGNAL -- COMMAND...
      the checker's own tests: runs another checker on a near miss and wants it to fail (or to
      skip) saying what the PATTERN says (pattern.h: a part of ECMAScript's)
)";

[[noreturn]] void usage(const std::string &why);

// The box that the options give, made on the first of them.
Box &boxOf(Options &options) {
  if (!options.box)
    options.box.emplace();
  return *options.box;
}

// The value of an option that takes a number, or the checker ends with its usage: a whole number,
// or a decimal of at least `least`.
long long wholeNumber(const char *option, const std::string &text) {
  char *end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0')
    usage(std::string(option) + " wants a whole number; it is '" + text + "'");
  return value;
}
double decimal(const char *option, const std::string &text, double least, const char *example) {
  char *end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value >= least) || (least == 0 && value == 0))
    usage(std::string(option) + " wants a number " + (least == 0 ? "above 0" : "of at least 1") +
          ", as " + example + "; it is '" + text + "'");
  return value;
}

using Row = Option<Options>;

// clang-format off
const Row rows[] = {
    {"--help", nullptr, "this usage", [](Options &, const std::string &) { usage(""); }},
    {"--run", "TEXT", "how messages name the run (\"guess-trials < small-run.in\")",
     [](Options &o, const std::string &v) { o.expects.run = v; }},
    {"--input", "FILE", "the program's standard input (else it has an empty one)",
     [](Options &o, const std::string &v) { o.input = v; }},
    {"--expected", "FILE", "the exact standard output, or",
     [](Options &o, const std::string &v) { o.expectedFile = v; }},
    {"--expected-line", "TEXT", "the single line the program must write, or",
     [](Options &o, const std::string &v) { o.expectedLine = v; }},
    {"--last-line", "PATTERN", "a pattern (pattern.h) that the last line must match as a whole",
     [](Options &o, const std::string &v) { o.expects.lastLine = v; }},
    {"--stdout-file", "FILE", "send standard output to FILE instead of judging it",
     [](Options &o, const std::string &v) { o.stdoutFile = v; }},
    {"--stdout-closed", nullptr, "start the program with its standard output closed",
     [](Options &o, const std::string &) { o.stdoutClosed = true; }},
    {"--count-rules", nullptr, "the program is guesser_calls: judge the counts of its calls, "
     "which it reports apart", [](Options &o, const std::string &) { o.expects.countRules = true; }},
    {"--measure", "LOW..HIGH", "keep the counts of the calls on that range, for the summary",
     [](Options &o, const std::string &v) {
       std::size_t dots = v.find("..");
       if (dots == std::string::npos)
         usage("--measure wants a range, as 1..1024; it is '" + v + "'");
       o.expects.measure = {wholeNumber("--measure", v.substr(0, dots)),
                    wholeNumber("--measure", v.substr(dots + 2))};
     }},
    {"--max-times-best", "FACTOR", "fail where the measured average passes FACTOR times "
     "the best search's", [](Options &o, const std::string &v) {
       o.expects.maxTimesBest = decimal("--max-times-best", v, 1, "1.5");
     }},
    {"--require-search", nullptr, "fail where every count is -1: this build wants a search",
     [](Options &o, const std::string &) { o.expects.requireSearch = true; }},
    {"--own-words", nullptr, "the program says why it fails: its output is the message",
     [](Options &o, const std::string &) { o.expects.ownWords = true; }},
    {"--stderr-allowed", nullptr, "standard error is no failure by itself; it is shown with one",
     [](Options &o, const std::string &) { o.expects.stderrAllowed = true; }},
    {"--status", "N", "the exit status expected (0)",
     [](Options &o, const std::string &v) {
       o.expects.status = static_cast<int>(wholeNumber("--status", v));
     }},
    {"--time-limit", "SECONDS", "the program's time limit (" TIME_LIMIT_TEXT ")",
     [](Options &o, const std::string &v) { o.expects.timeLimit = decimal("--time-limit", v, 0, "5"); }},
    {"--every-process", nullptr, "skip where the run cannot see every process that the program "
     "starts", [](Options &o, const std::string &) { o.everyProcess = true; }},
    {"--no-subreaper", nullptr, "run the program as where its guard cannot be its subreaper",
     [](Options &o, const std::string &) { o.noSubreaper = true; }},
    {"--emulated", nullptr, "the program runs under an emulator: a time-out names TIME_LIMIT",
     [](Options &o, const std::string &) { o.expects.emulated = true; }},
    {"--test", "NAME", "the test's name, for its kept output and its notes",
     [](Options &o, const std::string &v) { o.test = v; }},
    {"--keep", "FOLDER", "where a run whose output differs keeps it, as <test>.out",
     [](Options &o, const std::string &v) { o.keep = v; }},
    {"--notes", "FOLDER", "where a run leaves a note of how it went, for the summary",
     [](Options &o, const std::string &v) { o.notes = v; }},
    {"--verdict-only", nullptr, "note only whether the run passed, not what the guesser searched",
     [](Options &o, const std::string &) { o.verdictOnly = true; }},
    {"--passed", "FILE",
     "a test of the checker's own: pass without a run where FILE says that a run of the same "
     "command line, programs and files passed, and write it after a pass",
     [](Options &o, const std::string &v) { o.passedFile = v; }},
    {"--passed-with", "FOLDER", "the files of the folder count among those of --passed; repeatable",
     [](Options &o, const std::string &v) { o.passedFolders.push_back(v); }},
    {"--reports", nullptr, "the program is a bash script (lib.sh) that says what it finds itself",
     [](Options &o, const std::string &) { o.reports = true; }},
    {"--box-bwrap", "BWRAP", "run the program in a box of bubblewrap's namespaces (box.h)",
     [](Options &o, const std::string &v) { boxOf(o).bwrap = v; }},
    {"--box-shows", "FOLDER", "a folder that the box shows, read-only; repeatable",
     [](Options &o, const std::string &v) { boxOf(o).shown.push_back(v); }},
    {"--box-user", "UID[-LAST]:GID",
     "run the program as this user and group, where the checker is root; of users UID to LAST, "
     "as one that no other run has at the time",
     [](Options &o, const std::string &v) {
       std::size_t colon = v.find(':'), dash = v.find('-');
       if (colon == std::string::npos || (dash != std::string::npos && dash > colon))
         usage("--box-user wants a user, or users from and to, and a group by number, as "
               "61001:61001 or 61001-61008:61000; it is '" +
               v + "'");
       Box &box = boxOf(o);
       box.user = wholeNumber("--box-user", v.substr(0, std::min(dash, colon)));
       box.lastUser = dash == std::string::npos
                          ? box.user
                          : wholeNumber("--box-user", v.substr(dash + 1, colon - dash - 1));
       box.group = wholeNumber("--box-user", v.substr(colon + 1));
       if (box.lastUser < box.user)
         usage("--box-user's users end before they begin: '" + v + "'");
     }},
    {"--box-network", "FILE", "the network namespace that the program joins, as /proc/<pid>/ns/net",
     [](Options &o, const std::string &v) { boxOf(o).network = v; }},
    {"--box-cgroup", "FOLDER", "a cgroup that the program joins; repeatable",
     [](Options &o, const std::string &v) { boxOf(o).cgroups.push_back(v); }},
    {"--box-processes", "N", "the most processes of the box at once",
     [](Options &o, const std::string &v) {
       boxOf(o).limits.processes = wholeNumber("--box-processes", v);
     }},
    {"--box-memory", "MIB", "the most memory of each process of the box",
     [](Options &o, const std::string &v) {
       boxOf(o).limits.memoryBytes =
           static_cast<unsigned long long>(wholeNumber("--box-memory", v)) << 20;
     }},
    {"--box-scratch", "MIB", "the size of the box's /tmp, in memory",
     [](Options &o, const std::string &v) {
       boxOf(o).limits.scratchBytes =
           static_cast<unsigned long long>(wholeNumber("--box-scratch", v)) << 20;
     }},
    {"--box-written", "MIB", "the largest file that the box writes",
     [](Options &o, const std::string &v) {
       boxOf(o).limits.writtenBytes =
           static_cast<unsigned long long>(wholeNumber("--box-written", v)) << 20;
     }},
    {"--skip", "REASON", "the test cannot run on this machine: end as a skip at once",
     [](Options &o, const std::string &v) { o.skip = v; }},
    {"--broken", "REASON", "the test is declared wrong: end as a failure at once",
     [](Options &o, const std::string &v) { o.broken = v; }},
    {"--summary", "FOLDER", "the mode after the tests (see above)",
     [](Options &o, const std::string &v) { o.summary = v; }},
    {"--test-list", "FILE", "CTest's CTestTestfile.cmake, whose order the summary keeps",
     [](Options &o, const std::string &v) { o.testList = v; }},

    {"--searched-alike", "FOLDER", "the mode that compares the tests' notes (see above)",
     [](Options &o, const std::string &v) { o.searchedAlike = v; }},
    {"--expect-failure", "PATTERN", "the mode of the checker's own tests (see above)",
     [](Options &o, const std::string &v) { o.expectFailure = v; }},
    {"--expect-skip", "PATTERN", "the same, for a skip",
     [](Options &o, const std::string &v) { o.expectSkip = v; }},
    {"--expect-signal", "SIGNAL", "the same, for a checker that its program sends SIGNAL to: it "
     "must end by it, and end all of its run first",
     [](Options &o, const std::string &v) { o.expectSignal = signalNumber(v); }},
    {"--expect-note", "FILE", "with --expect-signal: the note that the checker leaves of its end, "
     "which must name the signal",
     [](Options &o, const std::string &v) { o.expectNote = v; }},
    {"--memory-limit", "MIB", "the most memory the checker that --expect-failure runs may take",
     [](Options &o, const std::string &v) {
       o.memoryLimit = static_cast<long>(wholeNumber("--memory-limit", v));
     }},
};
// clang-format on

// Where a wrong command line leaves its note: the test's, where the command line names it, so that
// the summary after the tests names the test and why (a checker that ends in its usage writes no
// other note).
Notes &usageNotes() {
  static Notes notes;
  return notes;
}

[[noreturn]] void usage(const std::string &why) {
  std::ostream &out = why.empty() ? std::cout : std::cerr;
  if (!why.empty()) {
    out << "checker: " << why << "\n";
    usageNotes().write(Note::failed, "the checker's command line is wrong: " + why);
  }
  out << modes << "options:\n" << optionLines(rows);
  std::exit(why.empty() ? 0 : 2);
}

void fail(const std::string &why) { usage(why); }

} // namespace

Options parse(int argc, char **argv) {
  for (int i = 1; i + 1 < argc && std::string(argv[i]) != "--"; ++i) {
    if (std::string(argv[i]) == "--test")
      usageNotes().test = argv[i + 1];
    else if (std::string(argv[i]) == "--notes")
      usageNotes().folder = argv[i + 1];
  }
  Options options;
  options.command = readCommandLine(argc, argv, rows, options, fail);
  if (options.summary.empty() && options.searchedAlike.empty() && options.skip.empty() &&
      options.broken.empty() && options.command.empty())
    usage("no command to run");
  return options;
}
