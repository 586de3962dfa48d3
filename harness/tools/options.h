// The checker's command line: one table of options, which both reads the command line and says
// the usage, so that the two cannot disagree.
#pragma once

#include "box.h"
#include "judge.h"

#include <optional>
#include <string>
#include <vector>

struct Options {
  // What judge() reads of the test, each set by its option; the rest the checker gives it.
  Expectations expects;
  std::vector<std::string> command;
  std::string input, expectedFile, test, keep, notes, skip, broken;
  std::optional<std::string> expectedLine, stdoutFile;
  bool stdoutClosed = false, reports = false, verdictOnly = false, everyProcess = false,
       noSubreaper = false;
  std::string summary, testList, searchedAlike;
  std::optional<std::string> expectFailure, expectSkip;
  std::optional<int> expectSignal;
  std::string expectNote;
  long memoryLimit = 0; // MiB, for the checker that --expect-failure runs, where the system says
  // Where a test of the checker's own keeps what its last pass ran (passed.h), and the folders
  // whose files it also depends on.
  std::string passedFile;
  std::vector<std::string> passedFolders;
  // The box that a grading runs each program in (box.h), where any of its options is given.
  std::optional<Box> box;
};

// Reads the command line, or ends the checker with its usage and status 2.
Options parse(int argc, char **argv);
