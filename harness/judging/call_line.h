// The lines in which guesser_calls says what each call of the guesser did, and which the checker
// reads back:
//   calling homeInRTN(<low>, <high>, <secret>, <guessCount>)
//   homeInRTN(<low>, <high>, <secret>, <guessCount>) returned <count>
// and, after the line of a call that was the first to do so,
//   homeInRTN(...) drew from rand()
//   homeInRTN(...) read standard input
//   homeInRTN(...) changed std::cout's <what>, as "precision, from 6 to 3 (as ... does)"
// or, as the last line of the run, written past the guesser on the harness's own copy of it,
//   homeInRTN(...) closed standard output
//   homeInRTN(...) was stopped by a sanitizer after <seconds> s of processor time in it
//   homeInRTN(...) ran out of stack
// and ahead of calls with secrets drawn at random, as the program's trials draw them,
//   secrets drawn at random from <low>..<high>
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A call of the guesser: homeInRTN(<low>, <high>, <secret>, <guessCount>).
struct Call {
  long long low = 0, high = 0, secret = 0, guessCount = 0;
  std::string name() const;
};

namespace callLine {
constexpr std::string_view calling = "calling ";
constexpr std::string_view returned = " returned ";
constexpr std::string_view drewFromRand = " drew from rand()";
constexpr std::string_view readInput = " read standard input";
constexpr std::string_view changed = " changed std::cout's ";
constexpr std::string_view closedOutput = " closed standard output";
constexpr std::string_view drawn = "secrets drawn at random from ";
constexpr std::string_view stoppedAfter = " was stopped by a sanitizer after ";
constexpr std::string_view stoppedAfterEnd = " s of processor time in it";
constexpr std::string_view outOfStack = " ran out of stack";
} // namespace callLine

// Each reads its piece of text at at and moves at past it, or leaves at where it was.
bool readNumber(std::string_view text, std::size_t &at, long long &value);
bool readText(std::string_view text, std::size_t &at, std::string_view expected);
bool readCall(std::string_view text, std::size_t &at, Call &call);

// The text with each call that it names written homeInRTN(...), as in the words that tests share
// which failed alike on calls of their own.
std::string withoutArguments(std::string_view text);
