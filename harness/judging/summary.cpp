// What the run says after the tests (see summary.h).
#include "summary.h"

#include "count_rules.h"
#include "judge.h"
#include "words.h"

#include <algorithm>

namespace {

// The summary fits a screen of 24 lines of 80 columns, with CTest's last lines after it.
constexpr std::size_t screenWidth = 79, summaryLines = 20;

// A reason that tests failed for: the first line of each one's message, and the words that do
// not depend on the test, which tell the tests that failed for one reason.
struct Reason {
  std::string cause;
  std::vector<std::string> tests, said;
};

// start, then as many of the names as fit the screen's width, and how many more there are.
std::string names(const std::string &start, const std::vector<std::string> &tests) {
  std::string line = start;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    std::string rest = " and " + std::to_string(tests.size() - i - 1) + " more";
    std::string next = line + (i > 0 ? ", " : "") + tests[i];
    if (next.size() + (i + 1 < tests.size() ? rest.size() : 0) > screenWidth)
      return line + " and " + std::to_string(tests.size() - i) + " more";
    line = next;
  }
  return line;
}

// The lines of one reason: a test's name and its message; or how many tests, their message or,
// where the messages differ, the words that they share, and their names.
std::vector<std::string> reasonLines(const Reason &reason) {
  if (reason.tests.size() == 1)
    return wrapped("  " + reason.tests[0] + ": " + reason.said[0], screenWidth, 4, 3);
  bool alike = std::all_of(reason.said.begin(), reason.said.end(),
                           [&](const std::string &said) { return said == reason.said[0]; });
  std::vector<std::string> lines = wrapped("  " + std::to_string(reason.tests.size()) +
                                               " tests: " + (alike ? reason.said[0] : reason.cause),
                                           screenWidth, 4, 2);
  lines.push_back(names("    ", reason.tests));
  return lines;
}

} // namespace

std::vector<std::string> endedFromOutside(const RunNotes &notes) {
  std::vector<std::string> ended;
  for (const std::string &test : notes.started)
    if (!notes.failed.count(test) && !notes.skippedTests.count(test))
      ended.push_back(test);
  return ended;
}

std::vector<std::string> whyFailed(const RunNotes &notes, const Listed &listed, bool emulated,
                                   std::size_t room) {
  std::map<std::string, std::pair<std::string, std::string>> failed = notes.failed;
  for (const std::string &test : endedFromOutside(notes)) {
    std::string reason = "its checker ended before it said how the run went, ended from outside";
    auto limit = listed.timeLimit.find(test);
    if (limit != listed.timeLimit.end()) {
      reason += ": by CTest at the test's time limit of " + streamed(limit->second) +
                " s, or by a signal";
      if (emulated)
        reason += "; under an emulator, configure with " + std::string(limitSetting) +
                  " to give every run more time";
    }
    failed[test] = {reason, reason};
  }
  // In the order of the tests, but the comparison of the guesser's tests after them.
  std::vector<std::string> tests;
  for (const std::string &test : listed.order)
    if (failed.count(test) && test != comparisonTest)
      tests.push_back(test);
  for (const auto &each : failed)
    if (std::find(tests.begin(), tests.end(), each.first) == tests.end() &&
        each.first != comparisonTest)
      tests.push_back(each.first);
  if (failed.count(comparisonTest))
    tests.push_back(comparisonTest);
  std::vector<Reason> reasons;
  for (const std::string &test : tests) {
    // Not a structured binding: C++17 lets no lambda capture one, and clang 14 and 15 say so.
    const std::pair<std::string, std::string> &failure = failed[test];
    const std::string &cause = failure.second;
    auto same = std::find_if(reasons.begin(), reasons.end(),
                             [&](const Reason &reason) { return reason.cause == cause; });
    if (same == reasons.end())
      same = reasons.insert(reasons.end(), Reason{cause, {}, {}});
    same->tests.push_back(test);
    same->said.push_back(failure.first);
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    std::vector<std::string> shown = reasonLines(reasons[i]);
    std::size_t used = lines.size() + (i + 1 < reasons.size() ? 1 : 0);
    std::size_t left = room > used ? room - used : 0;
    if (shown.size() > left) {
      std::vector<std::string> rest;
      for (std::size_t j = i; j < reasons.size(); ++j)
        append(rest, reasons[j].tests);
      lines.push_back(names("  and " + plural(reasons.size() - i, "more reason", "more reasons") +
                                ", in " + plural(rest.size(), "test", "tests") + ": ",
                            rest));
      break;
    }
    append(lines, shown);
  }
  return lines;
}

std::vector<std::string> summary(const RunNotes &notes, const Listed &listed, bool emulated) {
  std::vector<std::string> lines;
  for (const auto &each : notes.skipped)
    append(lines, wrapped("Skipped " + plural(each.second, "test", "tests") + ": " + each.first,
                          screenWidth, 4, 2));
  std::vector<std::string> reasons =
      whyFailed(notes, listed, emulated,
                summaryLines > lines.size() + 1 ? summaryLines - lines.size() - 1 : 0);
  // A search that every test found right is set beside the best one, last.
  if (reasons.empty() && notes.searched && notes.measured)
    append(lines, besideBest(*notes.measured));
  if (reasons.empty() && notes.unsearched && !notes.searched)
    lines.push_back("The guesser " + std::string(noSearchYet) + ", so its counts are not judged.");
  if (!reasons.empty()) {
    lines.push_back("Why the tests failed (each test's output above says more):");
    append(lines, reasons);
  }
  return lines;
}
