// How the messages of the tests word what they show: counts, ordinals, and a line of bytes in
// quotes with each byte that does not print as an escape.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t shownWidth = 150; // the most of a line that a message shows

std::string plural(unsigned long long count, const std::string &one, const std::string &many);

// A number as the standard streams write it: 5, 0.25, 1.5.
std::string streamed(double value);
// A number to two decimals at most, without trailing zeros: 9.01, 1.5, 2.
std::string twoDecimals(double value);
// A number with so many decimals, the same in every locale: 9.01, 1.50.
std::string fixedDecimals(double value, int decimals);

// How many columns a text of UTF-8 takes on a screen, one a character; the text padded to so many
// with blanks, after it or, to the right, before it; and the text cut to so many, with "..." where
// it was cut, between characters.
std::size_t textColumns(const std::string &text);
std::string padded(const std::string &text, std::size_t width, bool right = false);
std::string cutTo(const std::string &text, std::size_t width);

// A line as a message shows it: in quotes, each byte that does not print as an escape, cut to a
// screen's width, with how much was cut counted by the line's whole length.
std::string quote(const std::string &start, unsigned long long length, bool ended);

// How many characters a line's first bytes take once quoted, for a caret under a byte.
std::size_t shownColumn(const std::string &start, std::size_t bytes);

// An ordinal with its article, for "a second guess", "an 11th guess".
std::string anOrdinal(unsigned long long k);

// How many bytes of text, from the byte from, fit in width columns, without cutting an escape
// that quote() wrote or a character of several bytes in two.
std::size_t fitting(const std::string &text, std::size_t from, std::size_t width);

// Text broken at blanks into lines of at most width columns, the lines after the first indented
// by indent blanks, and at most maxLines of them: the last of those ends in "..." where the text
// goes on.
std::vector<std::string> wrapped(const std::string &text, std::size_t width, std::size_t indent,
                                 std::size_t maxLines);

// The text with each count of what quote() cut, "... (4850 more characters)", written "...".
std::string withoutLengths(const std::string &text);

// Adds lines to the end of a message.
void append(std::vector<std::string> &to, const std::vector<std::string> &lines);
