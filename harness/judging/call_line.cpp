// The lines of guesser_calls (see call_line.h).
#include "call_line.h"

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

bool readText(std::string_view text, std::size_t &at, std::string_view expected) {
  if (text.compare(at, expected.size(), expected) != 0)
    return false;
  at += expected.size();
  return true;
}

std::string Call::name() const {
  return "homeInRTN(" + std::to_string(low) + ", " + std::to_string(high) + ", " +
         std::to_string(secret) + ", " + std::to_string(guessCount) + ")";
}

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

std::string withoutArguments(std::string_view text) {
  std::string shared;
  for (std::size_t at = 0; at < text.size();) {
    Call call;
    std::size_t from = at;
    if (readCall(text, at, call)) {
      shared += "homeInRTN(...)";
    } else {
      shared += text[at];
      at = from + 1;
    }
  }
  return shared;
}
