// What the checker says after the tests, from the notes of the runs (summary.h), and the test that
// compares the notes of the guesser's tests.
#include "modes.h"

#include "best_search.h"
#include "summary.h"
#include "test_list.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int summarize(const Options &options) {
  for (const std::string &line : summary(readRunNotes(options.summary),
                                         listedTests(options.testList), options.expects.emulated))
    std::cout << line << std::endl;
  return 0;
}

// The shipped guesser's -1 stands for no search at all, so it holds only where every count is -1:
// in every test, too, as in each run. Of the tests named that left a note, either all searched or
// none did.
int searchedAlike(const Options &options) {
  if (!options.test.empty() && options.test != comparisonTest) {
    std::cout << "the test that compares the notes of the guesser's tests is " << comparisonTest
              << ", whose reason the summary gives last, not " << options.test << std::endl;
    return failStatus;
  }
  std::string searched, unsearched;
  for (const std::string &test : options.command) {
    std::string path = options.searchedAlike + "/" + test;
    if (searched.empty() && std::ifstream(path + ".searched"))
      searched = test;
    if (unsearched.empty() && std::ifstream(path + ".unsearched"))
      unsearched = test;
  }
  if (searched.empty() || unsearched.empty())
    return 0;
  std::string said =
      unsearched + " saw the guesser answer -1 (no search at all) on every call, but " + searched +
      " saw it search: -1 holds only where every count of every test is -1";
  std::cout << said << std::endl;
  notesOf(options).write(Note::failed, said);
  return failStatus;
}
