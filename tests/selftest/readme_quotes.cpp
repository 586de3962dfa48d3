// Holds that each failure message that the README quotes is one that the checker gives, as the
// checker's own tests saw it, so that a message reworded in the checker fails here until the
// README follows:
//   readme_quotes README FOLDER LIMIT SHORT [FILE...]
// The messages are the code spans of five words or more in the README's section "Reading a
// failure", and its fenced blocks with no language in "What a count is"; "..." in one stands for
// words left out, and a line break for a blank. Each must match a line of what one of the
// checker's tests kept of what the checker said, FOLDER/<test>.said (see expect.cpp), or of one
// of the files, which hold what a test of the checker wants it to say in full. The README speaks of
// the time limit that a build ships with, LIMIT seconds, where the tests of a time-out wait SHORT
// seconds: a quote's "within LIMIT s" is held to their "within SHORT s".
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Quote {
  std::string text;
  int line; // in the README, where it starts
};

std::string heading(const std::string &line) {
  std::size_t hashes = line.find_first_not_of('#');
  if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ')
    return "";
  return line.substr(hashes + 1);
}

std::size_t words(const std::string &text) {
  std::istringstream in(text);
  std::size_t count = 0;
  for (std::string word; in >> word;)
    ++count;
  return count;
}

std::vector<Quote> quotes(std::istream &readme) {
  std::vector<Quote> found;
  std::string section, fence, span;
  bool inSpan = false, inFence = false;
  int number = 0, spanLine = 0;
  for (std::string line; std::getline(readme, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("```", 0) == 0) {
      if (inFence && section == "What a count is" && fence == "```")
        found.push_back({span, spanLine});
      inFence = !inFence;
      fence = line;
      span.clear();
      spanLine = number + 1;
      continue;
    }
    if (inFence) {
      span += (span.empty() ? "" : " ") + line;
      continue;
    }
    if (!heading(line).empty()) {
      section = heading(line);
      inSpan = false;
      continue;
    }
    if (section != "Reading a failure")
      continue;
    for (std::size_t at = inSpan ? line.find_first_not_of(' ') : 0; at < line.size(); ++at) {
      if (line[at] != '`') {
        if (inSpan)
          span += line[at];
        continue;
      }
      if (inSpan && words(span) >= 5)
        found.push_back({span, spanLine});
      inSpan = !inSpan;
      span.clear();
      spanLine = number;
    }
    // A quote that goes on to the next line goes on after one blank.
    if (inSpan)
      span += ' ';
  }
  return found;
}

// The words of a quote between its "..."s, without the blank on either side of one, as in
// "(as std::hex do) ..." for "(as std::hex do), and that stays set".
std::vector<std::string> parts(const std::string &quote) {
  std::vector<std::string> found;
  for (std::size_t at = 0;;) {
    std::size_t dots = quote.find("...", at);
    std::string part = quote.substr(at, dots == std::string::npos ? dots : dots - at);
    if (at > 0 && !part.empty() && part.front() == ' ')
      part.erase(0, 1);
    if (dots != std::string::npos && !part.empty() && part.back() == ' ')
      part.pop_back();
    found.push_back(part);
    if (dots == std::string::npos)
      return found;
    at = dots + 3;
  }
}

// Whether the line holds the parts in their order.
bool holds(const std::string &line, const std::vector<std::string> &wanted) {
  std::size_t at = 0;
  for (const std::string &part : wanted) {
    at = line.find(part, at);
    if (at == std::string::npos)
      return false;
    at += part.size();
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::cerr << "usage: readme_quotes README FOLDER LIMIT SHORT [FILE...]\n";
    return 2;
  }
  const std::string withinLimit = std::string("within ") + argv[3] + " s",
                    withinShort = std::string("within ") + argv[4] + " s";
  std::ifstream readme(argv[1], std::ios::binary);
  std::vector<Quote> quoted = quotes(readme);
  std::vector<std::string> said;
  auto read = [&](const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
      said.push_back(line);
  };
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(argv[2], error))
    if (entry.path().extension() == ".said")
      read(entry.path());
  if (said.empty()) {
    std::cout << "no test of the checker has kept what the checker said: run the selftest.* tests "
                 "with this one"
              << std::endl;
    return 1;
  }
  for (int i = 5; i < argc; ++i)
    read(argv[i]);
  if (quoted.empty()) {
    std::cout << argv[1] << " quotes no failure message in \"Reading a failure\"" << std::endl;
    return 1;
  }
  // A test of the checker that cannot run here shows no message; the quotes are then unchecked.
  std::string skippedTest;
  for (const auto &entry : std::filesystem::directory_iterator(argv[2], error))
    if (entry.path().extension() == ".skipped" && skippedTest.empty())
      skippedTest = entry.path().stem().string();
  int unsaid = 0;
  for (const Quote &quote : quoted) {
    std::string text = quote.text;
    for (std::size_t at; (at = text.find(withinLimit)) != std::string::npos;)
      text.replace(at, withinLimit.size(), withinShort);
    std::vector<std::string> wanted = parts(text);
    bool given = false;
    for (const std::string &line : said)
      given = given || holds(line, wanted);
    if (!given && !skippedTest.empty()) {
      std::cout << std::filesystem::path(argv[1]).filename().string() << ":" << quote.line
                << " quotes a message that no test of the checker could show here, where "
                << skippedTest << " skipped" << std::endl;
      return SKIP_STATUS;
    }
    if (!given) {
      ++unsaid;
      std::cout << std::filesystem::path(argv[1]).filename().string() << ":" << quote.line
                << ": quotes a message that no test of the checker saw it give: '" << quote.text
                << "'" << std::endl;
    }
  }
  if (unsaid > 0)
    std::cout << "word the quotes as the checker words them, or give the checker a test that shows "
                 "the message"
              << std::endl;
  return unsaid > 0 ? 1 : 0;
}
