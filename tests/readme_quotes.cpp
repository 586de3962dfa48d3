// The README's quotes of the failure messages (see readme_quotes.h).
#include "readme_quotes.h"

#include <sstream>

// Collects the quotes from two sections of a Markdown text and tests whether a line holds one.
// quotes reads line by line, remembering the section and whether a fence or a span is open. The
// first name here selects the section searched for code spans and the second the one searched for
// fenced blocks, so their order matters. holds has parts cut a quote at its "..."s and looks for
// the pieces from left to right.
const char *const quotingSections[2] = {"Reading a failure", "What a count is"};

namespace {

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

} // namespace

std::vector<Quote> quotes(std::istream &readme, std::vector<std::string> &sectionsFound) {
  std::vector<Quote> found;
  std::string section, fence, span;
  bool inSpan = false, inFence = false;
  int number = 0, spanLine = 0;
  for (std::string line; std::getline(readme, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("```", 0) == 0) {
      // At a closing fence, fence still has the opening line, so a block opened with a language is
      // passed over.
      if (inFence && section == quotingSections[1] && fence == "```")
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
      for (const char *quoting : quotingSections)
        if (section == quoting)
          sectionsFound.push_back(section);
      // A span left open ends at the next heading, so a stray backtick cannot swap text and code
      // in the sections after it.
      inSpan = false;
      continue;
    }
    if (section != quotingSections[0])
      continue;
    // The indentation of a continued line is no part of the quote; on a blank line npos ends the
    // loop at once.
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

namespace {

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

} // namespace

bool holds(const std::string &line, const std::string &quote) {
  std::size_t at = 0;
  for (const std::string &part : parts(quote)) {
    // Taking the first place found leaves the most text for the later parts, so no other place
    // needs a try. An empty part, as after a "..." that ends the quote, is found right at at.
    at = line.find(part, at);
    if (at == std::string::npos)
      return false;
    at += part.size();
  }
  return true;
}
