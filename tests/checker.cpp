// Runs a program of the tests once and judges the run: how it ended, its standard error, its
// standard output byte for byte (or its last line by a pattern), its exact exit status and, where
// asked, the rules that every guess count keeps. It is the one place where a failure is worded.
// It reads the program's output as bytes as it comes: what it keeps for its messages is bounded,
// what it judges is not.
//
//   checker [OPTION...] -- COMMAND...
//       runs COMMAND and judges the run
//   checker --summary FOLDER
//       says after the tests why tests failed or skipped, from the notes in FOLDER
//   checker --searched-alike FOLDER -- TEST...
//       wants the guesser to have searched in all of these tests that left a note in FOLDER, or in
//       none
//   checker --expect-failure PATTERN [--memory-limit MIB] -- CHECKER-COMMAND...
//   checker --expect-skip PATTERN -- CHECKER-COMMAND...
//       the checker's own tests: runs another checker on a near miss and wants it to fail (or to
//       skip) saying what the ECMAScript pattern says
//
// Options of a run:
//   --run TEXT            how messages name the run ("guess-trials < small-run.in")
//   --input FILE          the program's standard input (else it has an empty one)
//   --expected FILE       the exact standard output, or
//   --expected-line TEXT  the single line the program must write, or
//   --last-line PATTERN   an ECMAScript pattern that the last line must match as a whole
//   --stdout-file FILE    send standard output to FILE instead of judging it (to make writes fail)
//   --stdout-closed       start the program with its standard output closed
//   --count-rules         judge every guess count that the output shows, and what guesser_calls
//                         found of each call
//   --stderr-allowed      standard error is no failure by itself; it is shown with a failure
//   --status N            the exit status expected (0)
//   --time-limit SECONDS  the program's time limit (5)
//   --emulated            the program runs under an emulator: a time-out names TIME_LIMIT_SCALE
//   --test NAME           the test's name, for the files below
//   --keep FOLDER         where a run whose output differs keeps it, as <test>.out
//   --notes FOLDER        where a run leaves a note for the summary: <test>.failed with the first
//                         line of its reason, <test>.skipped with why; and where it judged counts
//                         and passed, <test>.searched, or <test>.unsearched where every count
//                         was -1
//   --report FILE         the file in which a bash script (lib.sh) says what it found itself
//   --skip REASON         the test cannot run on this machine: end as a skip at once
#include "run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// CTest's SKIP_RETURN_CODE for every test, which tests/CMakeLists.txt sets to the same number.
constexpr int skipStatus = 77;
constexpr int failStatus = 1;

constexpr std::size_t outputKept = 4 << 20; // of standard output, for the file a failure keeps
constexpr std::size_t errorKept = 4 << 10;  // of standard error, for its first lines
constexpr std::size_t lineStartKept = 1024; // of each line, for the rules and the messages
constexpr std::size_t lineEndKept = 160;    // the end of a long line, where a count may run on
constexpr std::size_t shownWidth = 150;     // the most of a line that a message shows
constexpr std::size_t summaryWidth = 200;   // the most of a reason that the summary shows
constexpr int errorLinesShown = 5;
constexpr std::size_t callsRemembered = 1 << 20; // the secrets that the count rules hold

// ---------------------------------------------------------------------------------------------
// Words

std::string plural(unsigned long long count, const std::string &one, const std::string &many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A line as a message shows it: in quotes, each byte that does not print as an escape, cut to a
// screen's width, with how much was cut counted by the line's whole length.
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

// How many characters a line's first bytes take once quoted, for a caret under a byte.
std::size_t shownColumn(const std::string &start, std::size_t bytes) {
  return quote(start.substr(0, bytes), bytes, true).size() - 1;
}

// What a signal that ended the program usually means for a program like this one.
std::string explainSignal(const std::string &name) {
  if (name == "SIGSEGV")
    return name + " (a bad memory access: a null or stray pointer, an index out of bounds, or "
                  "recursion without end)";
  if (name == "SIGABRT")
    return name + " (an uncaught exception or abort(), as from a failed assert)";
  if (name == "SIGFPE")
    return name + " (an integer division by zero)";
  if (name == "SIGILL" || name == "SIGTRAP")
    return name + " (an illegal instruction, such as a trap the compiler put where the code must "
                  "not go)";
  if (name == "SIGBUS")
    return name + " (a bad memory access)";
  if (name == "SIGKILL")
    return name + " (from outside, as by the system when memory runs out)";
  if (name == "SIGTERM" || name == "SIGINT" || name == "SIGHUP")
    return name + " (from outside)";
  if (name == "SIGPIPE")
    return name + " (a write to a pipe that nobody reads)";
  return name;
}

// An ordinal with its article, for "a second guess", "an 11th guess".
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

// ---------------------------------------------------------------------------------------------
// Lines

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

// ---------------------------------------------------------------------------------------------
// Reading numbers and calls

bool readNumber(std::string_view text, std::size_t &at, long long &value) {
  std::size_t from = at;
  bool negative = at < text.size() && text[at] == '-';
  if (negative)
    ++at;
  long long number = 0;
  std::size_t digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 12) {
    number = number * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || digits == 12) {
    at = from;
    return false;
  }
  value = negative ? -number : number;
  return true;
}

bool readText(std::string_view text, std::size_t &at, const char *expected) {
  std::size_t length = std::strlen(expected);
  if (text.compare(at, length, expected) != 0)
    return false;
  at += length;
  return true;
}

// A call of the guesser: homeInRTN(<low>, <high>, <secret>, <guessCount>).
struct Call {
  long long low = 0, high = 0, secret = 0, guessCount = 0;
  std::string name() const {
    return "homeInRTN(" + std::to_string(low) + ", " + std::to_string(high) + ", " +
           std::to_string(secret) + ", " + std::to_string(guessCount) + ")";
  }
};

bool readCall(std::string_view text, std::size_t &at, Call &call) {
  std::size_t from = at;
  if (readText(text, at, "homeInRTN(") && readNumber(text, at, call.low) &&
      readText(text, at, ", ") && readNumber(text, at, call.high) && readText(text, at, ", ") &&
      readNumber(text, at, call.secret) && readText(text, at, ", ") &&
      readNumber(text, at, call.guessCount) && readText(text, at, ")"))
    return true;
  at = from;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The count rules

// Judges each guess count that the output shows, of a trial ("Secret # ..." and then "guessed
// in") or of a direct call ("homeInRTN(...) returned"), by the rules that every search keeps.
//
// A guess names one number and is answered higher, lower or right, and the search ends on right:
// so a search takes at least 1 guess, at most as many as the range holds numbers, and at most
// 2^(k-1) secrets of a range take exactly k guesses (each guess leaves two ways on). That last
// rule holds where each secret came twice or more with one count: a random pivot walks another
// tree in every call. The shipped guesser's -1 stands for no search at all, so it holds only
// where every count is -1.
class CountRules {
public:
  void line(const Line &line) {
    if (line.whole())
      wholeLine(line.start);
    countAtEnd(line);
  }

  void finish() {
    if (!searched) {
      wrong.clear();
      return;
    }
    if (!firstMinusOne.empty())
      addWrong(firstMinusOne + ": a search takes at least 1 guess, and -1 (no search at all) holds "
                               "only where every count is -1");
    for (const auto &range : ranges)
      judgeLevels(range.first, range.second);
  }

  // The rules broken, the first said in full, the others counted.
  std::vector<std::string> broken() const {
    std::vector<std::string> said;
    if (!wrong.empty()) {
      std::string first = wrong.front();
      if (wrongCount > 1)
        first += " (and " + plural(wrongCount - 1, "more count", "more counts") +
                 " that cannot be right)";
      said.push_back(first);
    }
    if (!levels.empty())
      said.push_back(levels);
    if (!runOn.empty())
      said.push_back(runOn);
    for (const std::string &each : forbidden)
      said.push_back(each);
    return said;
  }

  bool onlyMinusOne() const { return counted && !searched; }

  // The call that the run ended or stopped in, if any.
  std::string openCall() const {
    if (!calling.empty())
      return calling;
    if (trialOpen)
      return "homeInRTN(1, " + std::to_string(bound) + ", " + std::to_string(trialSecret) +
             ", 0), called for trial " + std::to_string(trial) + ",";
    return "";
  }

private:
  struct Counted {
    long long first;
    long long trial; // where the first count came from, or -1 for a direct call
    bool twice = false;
    bool varies = false;
  };

  long long bound = 0;
  bool trialOpen = false;
  long long trial = 0, trialSecret = 0;
  std::string calling;

  bool counted = false, searched = false;
  std::string firstMinusOne;
  std::vector<std::string> wrong;
  unsigned long long wrongCount = 0;
  std::string levels, runOn;
  std::vector<std::string> forbidden;
  bool drew = false, read = false;
  std::map<std::pair<long long, long long>, std::map<long long, Counted>> ranges;
  std::size_t remembered = 0;

  void addWrong(const std::string &said) {
    if (wrong.empty())
      wrong.push_back(said);
    ++wrongCount;
  }

  void wholeLine(std::string_view text) {
    std::size_t at = text.find("between between 1 and ");
    if (at != std::string::npos) {
      at += std::strlen("between between 1 and ");
      long long number;
      if (readNumber(text, at, number) && readText(text, at, "(inclusive)") && at == text.size())
        bound = number;
      return;
    }
    // The first trial's line follows the prompt for the number of trials, where no typed line
    // break came in between.
    static const std::string prompt = "(ex: 1000 ) ";
    at = text.find("Secret # ");
    if (at != std::string::npos) {
      bool afterPrompt =
          at >= prompt.size() && text.compare(at - prompt.size(), prompt.size(), prompt) == 0;
      long long index, secret;
      if ((at == 0 || afterPrompt) && readText(text, at, "Secret # ") &&
          readNumber(text, at, index) && readText(text, at, " == ") &&
          readNumber(text, at, secret) && at == text.size()) {
        trialOpen = true;
        trial = index;
        trialSecret = secret;
      }
      return;
    }
    at = 0;
    Call call;
    if (readText(text, at, "calling ") && readCall(text, at, call) && at == text.size()) {
      calling = call.name();
      return;
    }
    at = 0;
    if (readCall(text, at, call)) {
      std::string_view rest = text.substr(at);
      if (rest == " drew from rand()" && !drew) {
        drew = true;
        forbidden.push_back(call.name() +
                            " drew from rand() or seeded it: the harness draws its secrets from "
                            "it, so every later secret changes; take a generator of your own from "
                            "<random>");
      } else if (rest == " read standard input" && !read) {
        read = true;
        forbidden.push_back(call.name() +
                            " read standard input: the answers there are the harness's, and at a "
                            "terminal it waits for typing that no prompt asked for; a guesser has "
                            "all it needs in its arguments");
      }
    }
  }

  // A count ends its line: "   guessed in <count> guesses" or "homeInRTN(...) returned <count>".
  // Where the line holds more ahead of it, the guesser printed that without a line break.
  void countAtEnd(const Line &line) {
    const std::string_view ending = line.ending();
    static const std::string guessedIn = "   guessed in ";
    std::size_t at = ending.rfind(guessedIn);
    long long count;
    if (at != std::string::npos && trialOpen) {
      std::size_t from = at + guessedIn.size();
      if (readNumber(ending, from, count) && readText(ending, from, " guesses") &&
          from == ending.size()) {
        Call call{1, bound, trialSecret, 0};
        std::string what = "trial " + std::to_string(trial) + " (secret " +
                           std::to_string(trialSecret) + " in 1.." + std::to_string(bound) +
                           ") took " + std::to_string(count) + " guesses";
        trialOpen = false;
        printedBefore(line, line.endingAt() + at,
                      "   guessed in " + std::to_string(count) + " guesses");
        judge(call, count, what, trial);
        return;
      }
    }
    at = ending.rfind("homeInRTN(");
    if (at == std::string::npos)
      return;
    std::size_t from = at;
    Call call;
    if (readCall(ending, from, call) && readText(ending, from, " returned ") &&
        readNumber(ending, from, count) && from == ending.size()) {
      calling.clear();
      std::string what = call.name() + " returned " + std::to_string(count);
      printedBefore(line, line.endingAt() + at, what);
      judge(call, count, what, -1);
    }
  }

  void printedBefore(const Line &line, unsigned long long at, const std::string &harnessLine) {
    if (at == 0 || !runOn.empty())
      return;
    std::string printed = line.start.substr(
        0, static_cast<std::size_t>(std::min<unsigned long long>(at, lineStartKept)));
    runOn = "the guesser printed " + quote(printed, at, true) +
            " with no line break after it, so the harness's line '" + harnessLine +
            "' runs on after it: end each line you print with a newline";
  }

  void judge(const Call &call, long long count, const std::string &what, long long trialIndex) {
    counted = true;
    long long numbers = call.high - call.low + 1;
    Counted *before = nullptr;
    auto range = ranges.find({call.low, call.high});
    if (range != ranges.end()) {
      auto found = range->second.find(call.secret);
      if (found != range->second.end())
        before = &found->second;
    }
    if (count == -1) {
      if (firstMinusOne.empty())
        firstMinusOne = what;
    } else {
      searched = true;
      // A count past the range where the same call gave a good one before is carried over.
      if (count > numbers && before && !before->varies && before->first >= 1 &&
          before->first <= numbers) {
        addWrong(repeated(call, *before, count, trialIndex) +
                 ": a count kept from one call to the next, as in a static");
      } else if (count < 1) {
        addWrong(what + ": a search takes at least 1 guess");
      } else if (count > numbers) {
        addWrong(what + ": a range of " + plural(numbers, "number", "numbers") + " needs at most " +
                 std::to_string(numbers));
      }
    }
    if (before) {
      before->twice = true;
      before->varies = before->varies || before->first != count;
    } else if (remembered < callsRemembered) {
      ++remembered;
      ranges[{call.low, call.high}].emplace(call.secret, Counted{count, trialIndex});
    }
  }

  static std::string repeated(const Call &call, const Counted &before, long long count,
                              long long trialIndex) {
    if (trialIndex < 0)
      return call.name() + " returned " + std::to_string(before.first) + ", then " +
             std::to_string(count) + " when called again";
    return call.name() + " returned " + std::to_string(before.first) + " for trial " +
           std::to_string(before.trial) + ", then " + std::to_string(count) + " for trial " +
           std::to_string(trialIndex);
  }

  void judgeLevels(const std::pair<long long, long long> &range,
                   const std::map<long long, Counted> &secrets) {
    if (!levels.empty() || secrets.empty())
      return;
    std::map<long long, unsigned long long> secretsAt; // count -> how many secrets took it
    for (const auto &each : secrets) {
      if (!each.second.twice || each.second.varies)
        return;
      ++secretsAt[each.second.first];
    }
    for (const auto &level : secretsAt) {
      long long k = level.first;
      if (k < 1 || k > 62) // below 1 wrong already; beyond, more than any range holds
        continue;
      unsigned long long most = 1ULL << (k - 1);
      if (level.second > most) {
        levels = std::to_string(level.second) + " of the secrets of " +
                 std::to_string(range.first) + ".." + std::to_string(range.second) +
                 " took exactly " + plural(static_cast<unsigned long long>(k), "guess", "guesses") +
                 ", but " + anOrdinal(static_cast<unsigned long long>(k)) +
                 " guess can name at most " + plural(most, "number", "numbers") +
                 ": each guess names one number, and higher or lower leaves two ways on";
        return;
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Standard output against what is expected

// Compares the output, byte for byte as it comes, with the expected bytes, and keeps the place
// of the first difference with the lines on both sides.
class Comparison {
public:
  Comparison(std::string expected, std::string name)
      : expected(std::move(expected)), name(std::move(name)) {}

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
    std::size_t expectedEnd = expected.find('\n', lineStart);
    bool expectedEnded = expectedEnd != std::string::npos;
    std::string expectedLine =
        expected.substr(lineStart, expectedEnded ? expectedEnd - lineStart : std::string::npos);
    std::string wanted = lineStart == expected.size()
                             ? "nothing: the output should end before it"
                             : quote(expectedLine, expectedLine.size(), expectedEnded);
    std::string had = outputEnded && seen.length == 0 ? "nothing: the output ends before it"
                                                      : quote(seen.start, seen.length, seenEnded);
    std::vector<std::string> lines = {
        "standard output differs from " + name + " at line " + std::to_string(lineNumber) +
            (column > 0 ? ", after its first " + plural(column, "byte", "bytes") : "") + ":",
        "  expected " + wanted, "  seen     " + had};
    if (column < shownWidth && column <= seen.start.size() && lineStart < expected.size() &&
        !(outputEnded && seen.length == 0))
      lines.push_back("           " + std::string(shownColumn(seen.start, column), ' ') + "^");
    return lines;
  }

private:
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

// Takes standard error as it comes: its start, and how many bytes and lines it holds.
class ErrorOutput : public Sink {
public:
  void take(const char *data, std::size_t size) override {
    if (size == 0)
      return;
    if (bytes == 0 || lastByte == '\n')
      ++lines;
    bytes += size;
    if (kept.size() < errorKept)
      kept.append(data, std::min(size, errorKept - kept.size()));
    for (const char *at = data, *end = data + size;
         (at = static_cast<const char *>(std::memchr(at, '\n', end - at))) != nullptr; ++at)
      if (at + 1 < end)
        ++lines;
    lastByte = data[size - 1];
  }

  // Its first lines, each on a line of its own and in quotes, and how many more there are.
  std::vector<std::string> start() const {
    std::vector<std::string> shown;
    std::size_t at = 0;
    while (at < kept.size() && static_cast<int>(shown.size()) < errorLinesShown) {
      std::size_t end = kept.find('\n', at);
      bool ended = end != std::string::npos;
      std::string line = kept.substr(at, ended ? end - at : std::string::npos);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      shown.push_back("  " + quote(line, line.size(), ended || bytes > kept.size()));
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
      return kept.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return "";
  }

  unsigned long long bytes = 0, lines = 0;

private:
  std::string kept;
  char lastByte = '\n';
};

// ---------------------------------------------------------------------------------------------
// The options

struct Options {
  std::vector<std::string> command;
  std::string run, input, expectedFile, test, keep, notes, report, skip;
  std::optional<std::string> expectedLine, lastLine, stdoutFile;
  bool stdoutClosed = false, countRules = false, stderrAllowed = false, emulated = false;
  int status = 0;
  double timeLimit = 5;
  std::string summary, searchedAlike;
  std::optional<std::string> expectFailure, expectSkip;
  long memoryLimit = 0; // MiB, for the checker that --expect-failure runs, where the system says
};

[[noreturn]] void usage(const std::string &why) {
  std::cerr << "checker: " << why
            << "\nusage: checker [OPTION...] -- COMMAND...  (see checker.cpp)\n";
  std::exit(2);
}

Options parse(int argc, char **argv) {
  Options options;
  int i = 1;
  auto value = [&](const std::string &option) -> std::string {
    if (i + 1 >= argc)
      usage(option + " wants a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "--run")
      options.run = value(option);
    else if (option == "--input")
      options.input = value(option);
    else if (option == "--expected")
      options.expectedFile = value(option);
    else if (option == "--expected-line")
      options.expectedLine = value(option);
    else if (option == "--last-line")
      options.lastLine = value(option);
    else if (option == "--stdout-file")
      options.stdoutFile = value(option);
    else if (option == "--stdout-closed")
      options.stdoutClosed = true;
    else if (option == "--count-rules")
      options.countRules = true;
    else if (option == "--stderr-allowed")
      options.stderrAllowed = true;
    else if (option == "--emulated")
      options.emulated = true;
    else if (option == "--status")
      options.status = std::atoi(value(option).c_str());
    else if (option == "--time-limit")
      options.timeLimit = std::atof(value(option).c_str());
    else if (option == "--keep")
      options.keep = value(option);
    else if (option == "--notes")
      options.notes = value(option);
    else if (option == "--test")
      options.test = value(option);
    else if (option == "--report")
      options.report = value(option);
    else if (option == "--skip")
      options.skip = value(option);
    else if (option == "--summary")
      options.summary = value(option);
    else if (option == "--searched-alike")
      options.searchedAlike = value(option);
    else if (option == "--expect-failure")
      options.expectFailure = value(option);
    else if (option == "--expect-skip")
      options.expectSkip = value(option);
    else if (option == "--memory-limit")
      options.memoryLimit = std::atol(value(option).c_str());
    else
      usage("unknown option " + option);
  }
  for (; i < argc; ++i)
    options.command.push_back(argv[i]);
  if (options.summary.empty() && options.searchedAlike.empty() && options.skip.empty() &&
      options.command.empty())
    usage("no command to run");
  return options;
}

std::string readFile(const std::string &path, bool &readable) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  readable = static_cast<bool>(in);
  return text.str();
}

// ---------------------------------------------------------------------------------------------
// The verdict

// What a bash script (lib.sh) says of its run, read once it has ended: how messages name it,
// what it was waiting for, a fault it saw, or why it cannot run here.
struct Report {
  std::string run, awaiting, skip;
  std::vector<std::string> fault;
};

Report readReport(const std::string &path) {
  Report report;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool inFault = false;
  while (std::getline(in, line)) {
    if (inFault)
      report.fault.push_back(line);
    else if (line.rfind("run ", 0) == 0)
      report.run = line.substr(4);
    else if (line.rfind("awaiting ", 0) == 0)
      report.awaiting = line.substr(9);
    else if (line.rfind("skip ", 0) == 0)
      report.skip = line.substr(5);
    else if (line.rfind("fault ", 0) == 0) {
      report.fault.push_back(line.substr(6));
      inFault = true;
    }
  }
  in.close();
  std::remove(path.c_str());
  return report;
}

// Leaves a note for the summary after the tests.
void note(const Options &options, const std::string &kind, const std::string &text) {
  if (options.notes.empty() || options.test.empty())
    return;
  std::error_code ignored;
  std::filesystem::create_directories(options.notes, ignored);
  std::ofstream(options.notes + "/" + options.test + "." + kind, std::ios::binary) << text << "\n";
}

int skip(const Options &options, const std::string &reason) {
  std::cout << "skipped: " << reason << std::endl;
  note(options, "skipped", reason);
  return skipStatus;
}

// The reason for the summary: the first line, with the two after it where it ends in a colon.
std::string firstLine(const std::vector<std::string> &said) {
  if (said.empty())
    return "failed";
  std::string line = said.front();
  for (std::size_t i = 1; i < said.size() && i <= 2 && said.front().back() == ':'; ++i) {
    // "  seen     'x'" as "seen 'x'"
    std::string next = said[i].substr(said[i].find_first_not_of(' '));
    std::size_t blanks = next.find(' ');
    if (blanks != std::string::npos)
      next.erase(blanks + 1, next.find_first_not_of(' ', blanks) - blanks - 1);
    line += (i == 1 ? " " : ", ") + next;
  }
  return line;
}

int fail(const Options &options, const std::vector<std::string> &said, const std::string &run) {
  for (const std::string &line : said)
    std::cout << line << "\n";
  std::cout << "the test failed in the run " << run << std::endl;
  note(options, "failed", firstLine(said));
  return failStatus;
}

void append(std::vector<std::string> &to, const std::vector<std::string> &lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

int check(const Options &options) {
  if (!options.skip.empty())
    return skip(options, options.skip);
  if (options.stdoutFile && !std::ifstream(*options.stdoutFile))
    return skip(options, "this machine has no " + *options.stdoutFile +
                             " to make the program's writes fail");
  std::string kept = options.keep.empty() || options.test.empty()
                         ? ""
                         : options.keep + "/" + options.test + ".out";
  if (!kept.empty())
    std::remove(kept.c_str());

  bool outputSeen = !options.stdoutFile && !options.stdoutClosed;
  std::string expected, expectedName;
  bool compared = outputSeen && (options.expectedLine || !options.expectedFile.empty());
  if (options.expectedLine) {
    expected = *options.expectedLine + "\n";
    expectedName = "the line expected";
  } else if (!options.expectedFile.empty()) {
    bool readable;
    expected = readFile(options.expectedFile, readable);
    if (!readable) {
      std::cout << "cannot read the expected output " << options.expectedFile << std::endl;
      return failStatus;
    }
    expectedName = std::filesystem::path(options.expectedFile).filename().string();
  }

  Comparison comparison(std::move(expected), std::move(expectedName));
  CountRules counts;
  Output out;
  ErrorOutput err;
  if (compared)
    out.comparison = &comparison;
  if (options.countRules)
    out.counts = &counts;
  if (!options.report.empty()) {
    std::remove(options.report.c_str());
#ifdef _WIN32
    _putenv_s("REPORT", options.report.c_str());
#else
    setenv("REPORT", options.report.c_str(), 1);
#endif
  }
  Ending ending =
      run(options.command, options.input, options.timeLimit,
          options.stdoutFile ? &*options.stdoutFile : nullptr, options.stdoutClosed, out, err);
  if (ending.how == Ending::notStarted) {
    std::cout << "the checker could not start " << options.command[0] << std::endl;
    return failStatus;
  }
  out.finish();
  if (options.countRules)
    counts.finish();

  Report report;
  if (!options.report.empty())
    report = readReport(options.report);
  if (!report.skip.empty())
    return skip(options, report.skip);
  std::string run = report.run.empty() ? options.run : report.run;
  std::string inRun = "in the run " + run;

  // Where the output stopped, and the start of standard error, for the messages below.
  std::string stopped;
  if (outputSeen) {
    if (out.bytes == 0)
      stopped = "; it printed nothing";
    else
      stopped = "; its last line was " +
                quote(out.lastLine().start, out.lastLine().length, out.lastEnded());
  }
  std::vector<std::string> errors = err.start();
  std::string inCall = options.countRules ? counts.openCall() : "";
  std::ostringstream timeLimit;
  timeLimit << options.timeLimit;

  std::vector<std::string> said;
  auto keepOutput = [&]() {
    if (kept.empty())
      return;
    std::ofstream(kept, std::ios::binary) << out.kept;
    said.push_back(out.bytes > out.kept.size()
                       ? "its first " + std::to_string(out.kept.size()) + " bytes of " +
                             std::to_string(out.bytes) + " are kept in " + kept
                       : "the whole output is kept in " + kept);
  };

  // A run that did not end by itself failed for that alone, and where it was then matters.
  if (ending.how == Ending::timedOut || ending.how == Ending::killed) {
    std::string first;
    if (ending.how == Ending::timedOut) {
      std::string awaited = !inCall.empty()            ? inCall + " did not return"
                            : !report.awaiting.empty() ? report.awaiting
                                                       : "the program did not end";
      first = awaited + " within " + timeLimit.str() + " s " + inRun + stopped;
    } else {
      first = "the program was killed by " + explainSignal(ending.signal) +
              (inCall.empty() ? "" : " in " + inCall) + " " + inRun + stopped;
    }
    said.push_back(first);
    if (ending.how == Ending::timedOut && options.emulated)
      said.push_back("under an emulator a run can take many times as long: configure with "
                     "-DTIME_LIMIT_SCALE=<factor> to multiply every time limit");
    if (err.bytes > 0) {
      said.push_back("its standard error begins:");
      append(said, errors);
    }
    return fail(options, said, run);
  }
  if (!report.fault.empty()) {
    said.push_back(report.fault.front() + " " + inRun);
    said.insert(said.end(), report.fault.begin() + 1, report.fault.end());
    return fail(options, said, run);
  }

  // Standard error first: what a sanitizer says there is the cause of what follows.
  bool errorsShown = false;
  std::string finding = ending.status != 0 ? err.finding() : "";
  if (!finding.empty())
    said.push_back("a sanitizer stopped the program" + (inCall.empty() ? "" : " in " + inCall) +
                   ": " + quote(finding, finding.size(), true));
  if (err.bytes > 0 && !options.stderrAllowed) {
    said.push_back("standard error should be empty but holds:");
    append(said, errors);
    errorsShown = true;
  }
  std::string status = std::to_string(ending.status);
  if (!inCall.empty()) {
    said.push_back(inCall + " never returned: the program ended with status " + status + " in it" +
                   stopped);
  } else if (outputSeen && options.lastLine) {
    bool matches = false;
    if (out.lastEnded() && out.bytes > 0 && out.lastLine().whole()) {
      try {
        matches = std::regex_match(out.lastLine().start, std::regex(*options.lastLine));
      } catch (const std::regex_error &) {
        std::cout << "the pattern '" << *options.lastLine << "' is no regular expression"
                  << std::endl;
        return failStatus;
      }
    }
    if (!matches)
      said.push_back("the last line of standard output should match '" + *options.lastLine +
                     "', but " + stopped.substr(2));
  } else if (compared && !comparison.same()) {
    append(said, comparison.said());
    keepOutput();
  }
  if (options.countRules)
    append(said, counts.broken());
  if (ending.status != options.status && inCall.empty()) // else said with the call
    said.push_back("exit status is " + status + ", expected " + std::to_string(options.status));
  if (!said.empty()) {
    if (err.bytes > 0 && !errorsShown) {
      said.push_back("its standard error begins:");
      append(said, errors);
    }
    return fail(options, said, run);
  }
  if (options.countRules)
    note(options, counts.onlyMinusOne() ? "unsearched" : "searched", "");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// After the tests

// Says why each test failed, in the first line of its reason, and why tests were skipped, so that
// the last screen of the run says it; and where every count was -1, that nothing was judged.
int summarize(const std::string &folder) {
  std::error_code error;
  std::map<std::string, std::string> failed;
  std::map<std::string, unsigned long long> skipped;
  bool unsearched = false, searched = false;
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
  }
  if (unsearched && !searched && failed.empty())
    std::cout << "The guesser answers -1 on every call: it makes no search yet, so its counts "
                 "are not judged."
              << std::endl;
  for (const auto &each : skipped)
    std::cout << "Skipped " << plural(each.second, "test", "tests") << ": " << each.first
              << std::endl;
  if (!failed.empty()) {
    std::cout << "Why the tests failed (each test's output above says more):" << std::endl;
    for (const auto &each : failed)
      std::cout << "  " << each.first << ": "
                << (each.second.size() > summaryWidth ? each.second.substr(0, summaryWidth) + "..."
                                                      : each.second)
                << std::endl;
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

// Runs another checker on a near miss, and passes only when it fails saying what the pattern
// says (or, for a skip, ends as a skip saying it), and within --memory-limit: a check that quietly
// stopped checking, or a skip taken for a success, would leave the suite green while the program
// is broken.
int expect(const Options &options) {
  const long memoryLimitKiB = options.memoryLimit * 1024;
  Output out;
  ErrorOutput err;
  Ending ending = run(options.command, "", options.timeLimit + 10, nullptr, false, out, err);
  out.finish();
  std::string said = out.kept;
#ifdef _WIN32
  for (std::size_t at; (at = said.find("\r\n")) != std::string::npos;)
    said.erase(at, 1);
#endif
  bool wantsSkip = options.expectSkip.has_value();
  std::string pattern = wantsSkip ? *options.expectSkip : *options.expectFailure;
  int wantedStatus = wantsSkip ? skipStatus : failStatus;
  bool matches;
  try {
    matches = std::regex_search(said, std::regex(pattern));
  } catch (const std::regex_error &) {
    std::cout << "the pattern '" << pattern << "' is no regular expression" << std::endl;
    return failStatus;
  }
  std::string problem;
  if (!wantsSkip && ending.how == Ending::exited && ending.status == skipStatus) {
    // The check cannot run here, and so neither can its test.
    std::cout << said;
    note(options, "skipped", said.substr(said.find(' ') + 1, said.find('\n') - said.find(' ') - 1));
    return skipStatus;
  }
  if (ending.how != Ending::exited)
    problem = "the checker did not end by itself";
  else if (ending.status == 0)
    problem = "the checker passed what it must reject, where it should say '" + pattern + "'";
  else if (ending.status != wantedStatus)
    problem = "the checker ended with status " + std::to_string(ending.status) + ", not " +
              std::to_string(wantedStatus) + (wantsSkip ? " (a skip)" : " (a failure)");
  else if (!matches)
    problem = "the checker's message does not say '" + pattern + "'";
  else if (memoryLimitKiB > 0 && ending.maxResidentKiB > memoryLimitKiB)
    problem = "the checker took " + std::to_string(ending.maxResidentKiB / 1024) +
              " MiB of memory, more than the " + std::to_string(memoryLimitKiB / 1024) +
              " MiB it may";
  if (problem.empty())
    return 0;
  note(options, "failed", problem);
  std::cout << problem << "; it said:\n" << said;
  if (err.bytes > 0)
    for (const std::string &line : err.start())
      std::cout << line << "\n";
  std::cout << "the test of the checker failed" << std::endl;
  return failStatus;
}

} // namespace

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  endWithTheChecker();
  if (!options.summary.empty())
    return summarize(options.summary);
  if (!options.searchedAlike.empty())
    return searchedAlike(options);
  if (options.expectFailure || options.expectSkip)
    return expect(options);
  return check(options);
}
