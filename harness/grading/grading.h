// What grade knows of a class: each row, a student's entry of the download and its grade by the
// graded steps (graded_steps.cmake, as grade_config.h gives them).
#pragma once

#include "best_search.h"
#include "downloads.h"
#include "grade_config.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The build's step: the one step that runs no test.
constexpr std::size_t buildStep = [] {
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
    if (gradedSteps[step].tests[0] == '\0')
      return step;
  return std::size(gradedSteps);
}();
static_assert(buildStep < std::size(gradedSteps),
              "graded_steps.cmake has no step that runs no test, which is the build's");

// A submission's grade.
struct Graded {
  // missing: the entry holds nothing to grade; ungraded: the grading itself failed twice, for no
  // fault of the submission, and grade asks to grade it again.
  enum Kind { right, wrong, unsearched, unbuilt, missing, ungraded } kind = unbuilt;
  std::vector<int> points;                       // a step
  std::vector<std::vector<std::string>> reasons; // none where the step earned its points
  std::vector<std::size_t> testCounts;           // a step, where its tests ran
  std::optional<Spread> measured;                // over 1..1024, where the search is right
  std::string firstReason;
  double seconds = 0;
  std::string buildLog, testsLog; // for the student's report
  // A step's failed tests, each with its whole output as CTest showed it.
  std::vector<std::vector<std::pair<std::string, std::string>>> failures;

  int total() const;
  bool graded() const { return kind != missing && kind != ungraded; }
};

// A row of the class: the entry, its grade, and what tells whether it was graded already.
struct Row {
  Entry entry;
  Graded graded;
  std::string fingerprint; // of the file graded and the grading's settings
  std::string report;      // the student's whole report, by its path from the CSV's folder
};

// The points of all the steps; the average of a right search over 1..1024, and the best's.
int maximum();
double average(const Spread &spread);
double bestAverage();

// Near the best: what the build asks of a search, where it asks (MAX_TIMES_BEST), else a tenth
// more than the best, which a halving search keeps and a search by thirds that takes a quarter
// more does not.
double nearFactor();

// The words of a grade's result, as the CSV and the page give it.
const char *resultWords(Graded::Kind kind);
// The first reason where points were lost, as a row gives it.
std::string reasonOf(const Graded &graded);
