// What the checker says after the tests: why tests failed or skipped, and how the search
// compares with the best one; and the test that compares the notes of the guesser's tests.
#include "modes.h"

#include "best_search.h"
#include "count_rules.h"
#include "test_list.h"
#include "words.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Says why each test failed, one line or a few a reason, the tests that failed for one reason
// together, and why tests were skipped, so that the last screen of the run says it; where every
// test passed, how the search compares with the best one, or, where every count was -1, that
// nothing was judged. The reasons keep the order of CTest's list of the tests.
int summarize(const Options &options) {
  const std::string &folder = options.summary;
  std::error_code error;
  std::map<std::string, std::pair<std::string, std::string>> failed; // said, and its cause
  std::map<std::string, unsigned long long> skipped;                 // tests, by reason
  std::set<std::string> skippedTests;
  std::vector<std::string> started;
  bool unsearched = false, searched = false;
  std::optional<Spread> measured;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    std::filesystem::path path = entry.path();
    std::string kind = path.extension().string();
    std::ifstream in(path, std::ios::binary);
    std::string reason, cause;
    std::getline(in, reason);
    std::getline(in, cause);
    if (kind == ".failed")
      failed[path.stem().string()] = {reason, cause.empty() ? reason : cause};
    else if (kind == ".started")
      started.push_back(path.stem().string());
    else if (kind == ".skipped") {
      skippedTests.insert(path.stem().string());
      ++skipped[reason];
    } else if (kind == ".unsearched")
      unsearched = true;
    else if (kind == ".searched")
      searched = true;
    else if (kind == ".measured")
      measured = fromNote(reason);
  }
  Listed listed = listedTests(options.testList);
  // A run that began and left no word of how it went: its checker was ended from outside.
  for (const std::string &test : started) {
    if (failed.count(test) || skippedTests.count(test))
      continue;
    std::string reason = "its checker ended before it said how the run went";
    auto limit = listed.timeLimit.find(test);
    if (limit != listed.timeLimit.end()) {
      std::ostringstream seconds;
      seconds << limit->second;
      reason += ", as it does at CTest's time limit of " + seconds.str() + " s for the test";
      if (options.emulated)
        reason += "; under an emulator, configure with -DTIME_LIMIT_SCALE=<factor> to give every "
                  "run more time";
    }
    failed[test] = {reason, reason};
  }
  std::vector<std::string> lines;
  for (const auto &each : skipped)
    append(lines, wrapped("Skipped " + plural(each.second, "test", "tests") + ": " + each.first,
                          screenWidth, 4, 2));
  // A search that every test found right is set beside the best one, last.
  if (failed.empty() && searched && measured)
    append(lines, besideBest(*measured));
  if (failed.empty() && unsearched && !searched)
    lines.push_back("The guesser " + std::string(noSearchYet) + ", so its counts are not judged.");
  if (!failed.empty()) {
    // In the order of the tests, but guesser.searched-alike, which only compares the others,
    // after them.
    std::vector<std::string> tests;
    for (const std::string &test : listed.order)
      if (failed.count(test) && test != "guesser.searched-alike")
        tests.push_back(test);
    for (const auto &each : failed)
      if (std::find(tests.begin(), tests.end(), each.first) == tests.end() &&
          each.first != "guesser.searched-alike")
        tests.push_back(each.first);
    if (failed.count("guesser.searched-alike"))
      tests.push_back("guesser.searched-alike");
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
    lines.push_back("Why the tests failed (each test's output above says more):");
    for (std::size_t i = 0; i < reasons.size(); ++i) {
      std::vector<std::string> shown = reasonLines(reasons[i]);
      std::size_t used = lines.size() + (i + 1 < reasons.size() ? 1 : 0);
      std::size_t room = summaryLines > used ? summaryLines - used : 0;
      if (shown.size() > room) {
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
  }
  for (const std::string &line : lines)
    std::cout << line << std::endl;
  return 0;
}

// The shipped guesser's -1 stands for no search at all, so it holds only where every count is -1:
// in every test, too, as in each run. Of the tests named that left a note, either all searched or
// none did.
int searchedAlike(const Options &options) {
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
  note(options, "failed", said);
  return failStatus;
}
