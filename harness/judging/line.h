// A line of output as the checker keeps it, however long the line is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t lineStartKept = 1024; // of each line, for the rules and the messages
constexpr std::size_t lineEndKept = 160;    // the end of a long line, where a count may run on

// A line of output as it is kept: its start, its end and its whole length.
struct Line {
  std::string start;
  std::string end; // the last bytes, up to twice lineEndKept before it is trimmed
  unsigned long long length = 0;

  void add(char byte) { add(&byte, 1); }
  void add(const char *data, std::size_t size) {
    if (start.size() < lineStartKept)
      start.append(data, std::min(size, lineStartKept - start.size()));
    if (size >= lineEndKept) {
      end.assign(data + size - lineEndKept, lineEndKept);
    } else {
      end.append(data, size);
      if (end.size() >= 2 * lineEndKept)
        end.erase(0, end.size() - lineEndKept);
    }
    length += size;
  }
  void clear() {
    start.clear();
    end.clear();
    length = 0;
  }
  bool whole() const { return length == start.size(); }
  // The line's last bytes, and where they start in it.
  std::string_view ending() const {
    std::string_view all = end;
    return all.size() > lineEndKept ? all.substr(all.size() - lineEndKept) : all;
  }
  unsigned long long endingAt() const { return length - ending().size(); }
};