// What a run printed, taken as it comes: standard output compared byte for byte with what is
// expected, its lines handed to the count rules, and the start of standard error. What is kept
// for the messages is bounded, however much the run prints.
#pragma once

#include "count_rules.h"
#include "line.h"
#include "run.h"
#include "words.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

constexpr std::size_t outputKept = 4 << 20; // of standard output, for the file a failure keeps
constexpr std::size_t errorKept = 4 << 10;  // of standard error, for its first lines
constexpr unsigned long long errorLinesShown = 5;

// Compares the output, byte for byte as it comes, with the expected bytes, and keeps the place
// of the first difference with the lines on both sides.
class Comparison {
public:
  Comparison(std::string expectedBytes, std::string expectedName)
      : expected(std::move(expectedBytes)), name(std::move(expectedName)) {}

  void byte(char c, const Line &current) {
    if (differs) {
      if (!seenEnded) {
        if (c == '\n')
          seenEnded = true;
        else
          seen.add(c);
      }
      return;
    }
    if (at < expected.size() && expected[at] == c) {
      ++at;
      if (c == '\n') {
        ++lineNumber;
        lineStart = at;
      }
      return;
    }
    differ(current);
    byte(c, current);
  }

  void finish(const Line &current) {
    if (!differs && at < expected.size()) {
      differ(current);
      outputEnded = true;
    }
  }

  bool same() const { return !differs; }

  std::vector<std::string> said() const {
    std::vector<std::string> lines = {
        "standard output differs from " + name + " at line " + std::to_string(lineNumber) +
            (column > 0 ? ", after its first " + plural(column, "byte", "bytes") : "") + ":",
        "  expected " + wanted(), "  seen     " + had()};
    if (column < shownWidth && column <= seen.start.size() && lineStart < expected.size() &&
        !(outputEnded && seen.length == 0))
      lines.push_back("           " + std::string(shownColumn(seen.start, column), ' ') + "^");
    return lines;
  }

  // What differs, in words that do not depend on where.
  std::string cause() const {
    return "standard output differs: expected " + wanted() + ", seen " + had();
  }

  // What differs, for the summary after the tests, where a reason has a few lines: where, and each
  // side from a little before the first byte that differs.
  std::string brief() const {
    std::size_t from = column > briefBefore ? column - briefBefore : 0;
    return "standard output differs from " + name + " at line " + std::to_string(lineNumber) +
           ": expected " + wanted(from) + ", seen " + had(from);
  }

private:
  static constexpr std::size_t briefBefore = 20, briefWidth = 40; // bytes of a side, in brief()

  // Each side of the line that differs, whole, or from the byte from and briefly.
  std::string wanted(std::size_t from = std::string::npos) const {
    if (lineStart == expected.size())
      return "nothing: the output should end before it";
    std::size_t end = expected.find('\n', lineStart);
    std::string line = expected.substr(lineStart, end == std::string::npos ? end : end - lineStart);
    return side(line, line.size(), end != std::string::npos, from);
  }
  std::string had(std::size_t from = std::string::npos) const {
    return outputEnded && seen.length == 0 ? "nothing: the output ends before it"
                                           : side(seen.start, seen.length, seenEnded, from);
  }
  static std::string side(const std::string &line, unsigned long long length, bool ended,
                          std::size_t from) {
    if (from == std::string::npos)
      return quote(line, length, ended);
    std::string part = from < line.size() ? line.substr(from, briefWidth) : "";
    bool more = from + part.size() < length;
    return (from > 0 ? "..." : "") + quote(part, part.size(), ended || more) + (more ? "..." : "");
  }

  std::string expected, name;
  std::size_t at = 0, lineStart = 0;
  unsigned long long lineNumber = 1;
  bool differs = false, outputEnded = false;
  std::size_t column = 0;
  Line seen; // the output's line where it differs
  bool seenEnded = false;

  void differ(const Line &current) {
    differs = true;
    column = at - lineStart;
    seen = current;
  }
};

// ---------------------------------------------------------------------------------------------
// What a run printed

// Takes standard output as it comes: keeps its start for the file that a failure keeps, its last
// line, and hands each byte to the comparison and each line to the count rules. Where the C
// library writes CR LF for a line break (Windows), exactly that pair is taken as one.
class Output : public Sink {
public:
  Comparison *comparison = nullptr;
  CountRules *counts = nullptr;

  void take(const char *data, std::size_t size) override {
    bytes += size;
    if (kept.size() < outputKept)
      kept.append(data, std::min(size, outputKept - kept.size()));
#ifndef _WIN32
    // Where no comparison wants each byte, whole pieces of a line at once.
    if (!comparison) {
      for (const char *at = data, *end = data + size; at < end;) {
        const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', end - at));
        current.add(at, (lineEnd ? lineEnd : end) - at);
        if (!lineEnd)
          break;
        endLine();
        at = lineEnd + 1;
      }
      return;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) {
#ifdef _WIN32
      if (heldReturn && data[i] != '\n')
        byte('\r');
      heldReturn = data[i] == '\r';
      if (heldReturn)
        continue;
#endif
      byte(data[i]);
    }
  }

  void finish() {
    if (heldReturn)
      byte('\r');
    heldReturn = false;
    if (current.length > 0 && counts)
      counts->line(current);
    if (comparison)
      comparison->finish(current);
  }

  // The last line: the unfinished one at the end, or else the last that ended.
  const Line &lastLine() const { return lastEnded() ? finished : current; }
  bool lastEnded() const { return current.length == 0; }

  // What is kept, as text: on Windows each CR LF that the C library wrote for a line break is one.
  std::string keptText() const {
#ifdef _WIN32
    std::string text;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i] != '\r' || i + 1 == kept.size() || kept[i + 1] != '\n')
        text += kept[i];
    return text;
#else
    return kept;
#endif
  }

  unsigned long long bytes = 0;
  std::string kept;

private:
  Line current, finished;
  bool heldReturn = false;

  void byte(char c) {
    if (comparison)
      comparison->byte(c, current);
    if (c != '\n')
      current.add(c);
    else
      endLine();
  }

  void endLine() {
    if (counts)
      counts->line(current);
    std::swap(finished, current);
    current.clear();
  }
};

// Takes standard error as it comes: its start, how many bytes and lines it holds, and the whole
// length of each of its first lines, however little of them is kept.
class ErrorOutput : public Sink {
public:
  void take(const char *data, std::size_t size) override {
    if (size == 0)
      return;
    bytes += size;
    if (kept.size() < errorKept)
      kept.append(data, std::min(size, errorKept - kept.size()));
    for (const char *at = data, *end = data + size; at < end;) {
      if (lastByte == '\n') {
        ++lines;
        if (lines <= errorLinesShown)
          lengths.push_back(0);
      }
      const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', end - at));
      const char *upTo = lineEnd ? lineEnd : end;
      if (lines <= errorLinesShown) {
        lengths.back() += static_cast<unsigned long long>(upTo - at);
#ifdef _WIN32
        // The C library's CR LF for a line break: the CR is no part of the line.
        if (lineEnd && (lineEnd > at ? lineEnd[-1] : lastByte) == '\r' && lengths.back() > 0)
          --lengths.back();
#endif
      }
      lastByte = lineEnd ? '\n' : end[-1];
      at = lineEnd ? lineEnd + 1 : end;
    }
  }

  // Its first lines, each on a line of its own and in quotes, and how many more there are.
  std::vector<std::string> start() const {
    std::vector<std::string> shown;
    std::size_t at = 0;
    while (at < kept.size() && shown.size() < lengths.size()) {
      std::size_t end = kept.find('\n', at);
      bool ended = end != std::string::npos;
      std::string line = kept.substr(at, ended ? end - at : std::string::npos);
      unsigned long long length = lengths[shown.size()];
      bool lineEnded = shown.size() + 1 < lines || lastByte == '\n';
#ifdef _WIN32
      if (ended && !line.empty() && line.back() == '\r')
        line.pop_back();
#endif
      shown.push_back("  " + quote(line, length, lineEnded));
      at = ended ? end + 1 : kept.size();
    }
    if (lines > shown.size())
      shown.push_back("  ... and " + plural(lines - shown.size(), "more line", "more lines"));
    return shown;
  }

  // The line in which a sanitizer names what it found, if it wrote one.
  std::string finding() const {
    static const char *const marks[] = {"runtime error:", "ERROR: AddressSanitizer",
                                        "ERROR: LeakSanitizer"};
    for (const char *mark : marks) {
      std::size_t at = kept.find(mark);
      if (at == std::string::npos)
        continue;
      std::size_t start = kept.rfind('\n', at);
      start = start == std::string::npos ? 0 : start + 1;
      std::size_t end = kept.find('\n', at);
      // The file without its folders, which can take a screen's width.
      std::size_t folders = kept.find_last_of("/\\", at);
      if (folders != std::string::npos && folders >= start)
        start = folders + 1;
      std::string line =
          kept.substr(start, end == std::string::npos ? std::string::npos : end - start);
#ifdef _WIN32
      // The C library's CR LF for a line break: the CR is no part of the line.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
#endif
      return line;
    }
    return "";
  }

  unsigned long long bytes = 0, lines = 0;

private:
  std::string kept;
  std::vector<unsigned long long> lengths; // of the first lines
  char lastByte = '\n';
};