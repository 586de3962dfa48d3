// What the run says after the tests, from the notes that the runs left (notes.h): why tests
// failed or skipped, one line or a few a reason, the tests that failed for one reason together, in
// the order of CTest's list of the tests, on a screen of 20 lines of at most 79 columns; where
// every test passed, how the search compares with the best one, or, where every count was -1,
// that nothing was judged.
#pragma once

#include "best_search.h"
#include "test_list.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The test that compares the notes of the guesser's tests, whose reason the summary gives last.
constexpr const char *comparisonTest = "guesser.searched-alike";

// The notes of a run of the tests, as read from their folder.
struct RunNotes {
  std::map<std::string, std::pair<std::string, std::string>> failed; // reason, and its cause
  std::map<std::string, unsigned long long> skipped;                 // tests, by reason
  std::set<std::string> skippedTests;
  std::vector<std::string> started; // tests whose run began, and may have said no more
  std::set<std::string> unjudged;   // tests that the machine, not the program, failed
  bool searched = false, unsearched = false;
  std::optional<Spread> measured;
};

// The tests whose run began and left no word of how it went: their checker was ended from outside,
// and judged nothing of the program.
std::vector<std::string> endedFromOutside(const RunNotes &notes);

// emulated: the tests ran under an emulator, where a time-out names TIME_LIMIT.
std::vector<std::string> summary(const RunNotes &notes, const Listed &listed, bool emulated);
// The reasons alone, as the summary words them, in at most room lines: none where no test failed.
std::vector<std::string> whyFailed(const RunNotes &notes, const Listed &listed, bool emulated,
                                   std::size_t room);

// The notes in a folder of them (notes.h).
RunNotes readRunNotes(const std::string &folder);
