// What the checker says after the tests: why tests failed or skipped, and how the search
// compares with the best one; and the test that compares the notes of the guesser's tests.
#include "modes.h"

#include "best_search.h"
#include "words.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
constexpr std::size_t summaryWidth = 200; // the most of a reason that the summary shows
}

// Says why each test failed, in the first line of its reason, and why tests were skipped, so that
// the last screen of the run says it; where every test passed, how the search compares with the
// best one, or, where every count was -1, that nothing was judged.
int summarize(const std::string &folder) {
  std::error_code error;
  std::map<std::string, std::string> failed;
  std::map<std::string, unsigned long long> skipped;
  bool unsearched = false, searched = false;
  std::optional<Spread> measured;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    std::filesystem::path path = entry.path();
    std::string kind = path.extension().string();
    std::string reason;
    std::getline(std::ifstream(path, std::ios::binary), reason);
    if (kind == ".failed")
      failed[path.stem().string()] = reason;
    else if (kind == ".skipped")
      ++skipped[reason];
    else if (kind == ".unsearched")
      unsearched = true;
    else if (kind == ".searched")
      searched = true;
    else if (kind == ".measured")
      measured = fromNote(reason);
  }
  for (const auto &each : skipped)
    std::cout << "Skipped " << plural(each.second, "test", "tests") << ": " << each.first
              << std::endl;
  // A search that every test found right is set beside the best one, last.
  if (failed.empty() && searched && measured)
    for (const std::string &line : besideBest(*measured))
      std::cout << line << std::endl;
  if (failed.empty() && unsearched && !searched)
    std::cout << "The guesser answers -1 on every call: it makes no search yet, so its counts "
                 "are not judged."
              << std::endl;
  if (!failed.empty()) {
    std::cout << "Why the tests failed (each test's output above says more):" << std::endl;
    // guesser.searched-alike only compares the others, so its word comes after theirs.
    auto alike = failed.find("guesser.searched-alike");
    std::vector<std::pair<std::string, std::string>> inOrder;
    for (const auto &each : failed)
      if (each.first != "guesser.searched-alike")
        inOrder.push_back(each);
    if (alike != failed.end())
      inOrder.push_back(*alike);
    for (const auto &each : inOrder) {
      // Cut between whole characters and escapes, never within one.
      std::string line = "  " + each.first + ": " + each.second;
      std::size_t kept = fitting(line, 0, summaryWidth);
      std::cout << line.substr(0, kept) << (kept < line.size() ? "..." : "") << std::endl;
    }
  }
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
