// The patterns that the tests give the checker: the part of ECMAScript's regular expressions that
// they use, matched by a small engine of the tests' own, since <regex> alone takes seconds to
// compile. A pattern holds characters, `.`, the escapes \n \r \t \s \S \d and \ before any
// punctuation, classes such as [^)] and [0-9], groups with alternatives (a|b), the quantifiers
// * + ? {n} {n,} {n,m}, all greedy, and ^ and $ for the start and end of the text.
#pragma once

#include <optional>
#include <string>

// Where the pattern cannot be read, why; else nothing.
std::optional<std::string> patternProblem(const std::string &pattern);

// Whether the pattern matches somewhere in the text, or the whole text. A pattern that cannot be
// read matches nothing.
bool searches(const std::string &pattern, const std::string &text);
bool matchesWhole(const std::string &pattern, const std::string &text);
