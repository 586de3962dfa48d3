// A graded class as one HTML page that a teacher opens in any browser, with nothing to fetch: a
// table of the class, the right searches' averages drawn beside the best search's, and each
// student's reasons in full. The page has no script and no reference to anything outside it, so
// it reads the same from a mail attachment, a shared folder or a USB stick.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the page shows of a student (filled by grade). Text may be any bytes: what is not UTF-8
// shows as U+FFFD, and all of it is escaped, since a student names their own folder.
struct PageRow {
  std::string student, id; // id may be empty
  bool late = false;
  std::vector<int> points; // one a graded step; empty where the student was not graded
  int total = 0;
  std::string result; // "right", "wrong", "no search yet", "does not build", "not graded"
  std::optional<double> average, timesBest; // over 1..1024, right searches only
  std::vector<std::string> reasons;         // every line of why points were lost, whole
  std::string report; // relative path of the student's whole report (a text file), may be empty
};

struct PageStep {
  std::string name;
  int points;
};

struct ClassPage {
  std::string title; // e.g. the folder graded
  std::vector<PageStep> steps;
  std::vector<PageRow> rows;
  double bestAverage = 0; // the best search's average over 1..1024 (9.01171875 = 9228/1024)
  std::string classLine;  // "The class at a glance: ..." as grade prints it
};

// The whole HTML document, in UTF-8.
std::string classPage(const ClassPage &page);
