// The failure messages that the README quotes, which the checker's own tests hold against what
// the checker says (judging_test.cpp), so that a message reworded in the checker fails until the
// README follows. They are the code spans of five words or more in its section "Reading a
// failure", and its fenced blocks with no language in "What a count is"; "..." in one stands for
// words left out, and a line break for a blank.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct Quote {
  std::string text;
  int line; // in the README, where it starts
};

// The sections that the quotes come from.
extern const char *const quotingSections[2];

// The quotes of a README, and the sections of quotingSections that it has.
std::vector<Quote> quotes(std::istream &readme, std::vector<std::string> &sectionsFound);

// Whether the line holds the quote: its words between its "..."s, in their order.
bool holds(const std::string &text, const std::string &quote);
