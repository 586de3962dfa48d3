// How the messages of the tests word what they show (see words.h).
#include "words.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

std::string plural(unsigned long long count, const std::string &one, const std::string &many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string streamed(double value) {
  std::ostringstream shown;
  shown << value;
  return shown.str();
}

std::string twoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string shown = text;
  if (shown.find('.') != std::string::npos) {
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.')
      shown.pop_back();
  }
  return shown;
}

std::string fixedDecimals(double value, int decimals) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

std::size_t textColumns(const std::string &text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string padded(const std::string &text, std::size_t width, bool right) {
  std::string blanks(width > textColumns(text) ? width - textColumns(text) : 0, ' ');
  return right ? blanks + text : text + blanks;
}

std::string cutTo(const std::string &text, std::size_t width) {
  if (textColumns(text) <= width)
    return text;
  std::string kept;
  std::size_t used = 0;
  for (char c : text) {
    bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts && ++used > width - 3)
      break;
    kept += c;
  }
  return kept + "...";
}

std::string quote(const std::string &start, unsigned long long length, bool ended) {
  std::string shown = "'";
  std::size_t upTo = std::min<std::size_t>(start.size(), shownWidth);
  for (std::size_t i = 0; i < upTo; ++i) {
    unsigned char byte = static_cast<unsigned char>(start[i]);
    if (byte == '\r')
      shown += "\\r";
    else if (byte == '\t')
      shown += "\\t";
    else if (byte == '\0')
      shown += "\\0";
    else if (byte == '\\')
      shown += "\\\\";
    else if (byte < 0x20 || byte >= 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else
      shown += static_cast<char>(byte);
  }
  shown += "'";
  if (length > upTo)
    shown += "... (" + std::to_string(length - upTo) + " more characters)";
  if (!ended)
    shown += " with no line break after it";
  return shown;
}

std::size_t shownColumn(const std::string &start, std::size_t bytes) {
  return quote(start.substr(0, bytes), bytes, true).size() - 1;
}

std::string anOrdinal(unsigned long long k) {
  static const char *const words[] = {"first", "second",  "third",  "fourth", "fifth",
                                      "sixth", "seventh", "eighth", "ninth",  "tenth"};
  std::string word;
  if (k >= 1 && k <= 10) {
    word = words[k - 1];
  } else {
    const char *suffix = "th";
    if (k % 100 < 11 || k % 100 > 13)
      suffix = k % 10 == 1 ? "st" : k % 10 == 2 ? "nd" : k % 10 == 3 ? "rd" : "th";
    word = std::to_string(k) + suffix;
  }
  std::string digits = std::to_string(k);
  bool vowel = word[0] == 'e' || digits[0] == '8' ||
               (k >= 10 && digits.size() % 3 == 2 &&
                (digits.rfind("11", 0) == 0 || digits.rfind("18", 0) == 0));
  if (k >= 1 && k <= 10)
    vowel = word[0] == 'e';
  return (vowel ? "an " : "a ") + word;
}

std::size_t fitting(const std::string &text, std::size_t from, std::size_t width) {
  std::size_t at = from, columns = 0;
  while (at < text.size()) {
    std::size_t next = at + 1, unitColumns = 1;
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte == '\\' && next < text.size()) {
      next = text[next] == 'x' ? std::min(text.size(), next + 3) : next + 1;
      unitColumns = next - at;
    } else if (byte >= 0xc0) {
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xc0) == 0x80)
        ++next;
    }
    if (columns + unitColumns > width)
      break;
    columns += unitColumns;
    at = next;
  }
  return at - from;
}

std::vector<std::string> wrapped(const std::string &text, std::size_t width, std::size_t indent,
                                 std::size_t maxLines) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size() && lines.size() < maxLines) {
    std::string start = lines.empty() ? "" : std::string(indent, ' ');
    bool last = lines.size() + 1 == maxLines;
    std::size_t room = width - start.size();
    std::size_t fits = fitting(text, at, room);
    if (at + fits < text.size()) {
      if (last)
        fits = fitting(text, at, room - 3);
      std::size_t blank = text.rfind(' ', at + fits);
      if (blank != std::string::npos && blank > at)
        fits = blank - at;
    }
    std::string line = start + text.substr(at, fits);
    at += fits;
    while (at < text.size() && text[at] == ' ')
      ++at;
    if (last && at < text.size())
      line += "...";
    lines.push_back(line);
  }
  return lines;
}

std::string withoutLengths(const std::string &text) {
  std::string shown = text;
  const std::string more = " more characters)";
  for (std::size_t at; (at = shown.find("... (")) != std::string::npos;) {
    std::size_t digits = at + 5, end = shown.find_first_not_of("0123456789", digits);
    if (end == digits || shown.compare(end, more.size(), more) != 0)
      break;
    shown.replace(at, end + more.size() - at, "...");
  }
  return shown;
}

void append(std::vector<std::string> &to, const std::vector<std::string> &lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}
