// The checker's own tests: another checker run on a near miss must fail, or skip, saying why.
#include "files.h"
#include "modes.h"

#include "output.h"
#include "pattern.h"
#include "run.h"
#include "signals.h"
#include "words.h"

#include <filesystem>
#include <iostream>
#include <string>

// Runs another checker on a near miss, and passes only when it fails saying what the pattern
// says (or, for a skip, ends as a skip saying it), and within --memory-limit: a check that quietly
// stopped checking, or a skip taken for a success, would leave the suite green while the program
// is broken.
int expect(const Options &options) {
  const long memoryLimitKiB = options.memoryLimit * 1024;
  Output out;
  ErrorOutput err;
  // A checker sent INT, TERM or HUP ends all of its run before it ends itself, its guard too:
  // nothing of it may still be ending then. One that is killed cannot, and its guard ends the run
  // after it.
  bool endsAfterAll = options.expectSignal && *options.expectSignal != signalNumber("SIGKILL");
  std::error_code removed;
  if (!options.expectNote.empty())
    std::filesystem::remove(options.expectNote, removed); // a note of an earlier run
  Ending ending = run(options.command, "", limitsOf(options.expects.timeLimit + 10), nullptr, false,
                      out, err, nullptr, endsAfterAll ? 0 : 0.25);
  out.finish();
  std::string said = out.keptText();
  bool wantsSkip = options.expectSkip.has_value();
  std::string pattern = options.expectSkip.value_or(options.expectFailure.value_or(""));
  int wantedStatus = wantsSkip ? skipStatus : failStatus;
  if (auto problem = patternProblem(pattern)) {
    std::cout << "the pattern '" << pattern << "' cannot be read: " << *problem << std::endl;
    return failStatus;
  }
  bool matches = searches(pattern, said);
  std::string problem;
  if (!wantsSkip && ending.how == Ending::exited && ending.status == skipStatus) {
    // The check cannot run here, and so neither can its test.
    std::cout << said;
    notesOf(options).write(Note::skipped,
                           said.substr(said.find(' ') + 1, said.find('\n') - said.find(' ') - 1));
    return skipStatus;
  }
  bool wantsSignal = options.expectSignal.has_value();
  if (!ending.left.empty())
    problem = "the checker left " + plural(ending.left.size(), "process", "processes") +
              " of its run running after it ended, as '" + ending.left.front() + "'";
  else if (wantsSignal) {
    std::string sent = signalName(*options.expectSignal);
    std::string note = options.expectNote.empty() ? "" : readWhole(options.expectNote);
    if (!options.expectNote.empty())
      std::filesystem::remove(options.expectNote, removed);
    if (ending.how != Ending::killed || ending.signal != *options.expectSignal)
      problem = "the checker did not end by the " + sent + " it was sent";
    else if (!options.expectNote.empty() && note.find(sent + ",") == std::string::npos)
      problem = "the checker's note of its end, '" + note + "', does not name the " + sent +
                " it was sent";
  } else if (ending.how != Ending::exited)
    problem = "the checker did not end by itself";
  else if (ending.status == 0)
    problem = "the checker passed what it must reject, where it should say '" + pattern + "'";
  else if (ending.status != wantedStatus)
    problem = "the checker ended with status " + std::to_string(ending.status) + ", not " +
              std::to_string(wantedStatus) + (wantsSkip ? " (a skip)" : " (a failure)");
  else if (!matches)
    problem = "the checker's message does not say '" + pattern + "'";
  else if (memoryLimitKiB > 0 && ending.maxResidentKiB > memoryLimitKiB)
    problem = "the checker took " + std::to_string(ending.maxResidentKiB / 1024) +
              " MiB of memory, more than the " + std::to_string(memoryLimitKiB / 1024) +
              " MiB it may";
  if (problem.empty())
    return 0;
  notesOf(options).write(Note::failed, problem);
  std::cout << problem << "; it said:\n" << said;
  if (err.bytes > 0)
    for (const std::string &line : err.start())
      std::cout << line << "\n";
  std::cout << "the test of the checker failed" << std::endl;
  return failStatus;
}
