// How a search that names the secret compares with the best that any search can do on a range:
// the least guesses in all over every secret, and the report that sets a search's counts beside
// them, drawn as text bars. A guess names one number and leaves two ways on, so at most 1 secret
// takes 1 guess, 2 take 2, 4 take 3, and so on: the best search fills each level before the next.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The counts of a search's calls on one range.
struct Spread {
  long long low = 0, high = 0;
  std::map<long long, unsigned long long> calls; // count -> how many calls took it
  unsigned long long secrets = 0;                // how many secrets of the range were called
  bool varies = false; // a secret took other counts in other calls, as from a random pivot

  unsigned long long numbers() const { return static_cast<unsigned long long>(high - low + 1); }
  unsigned long long callCount() const;
  unsigned long long guesses() const; // over every call
};

// The least guesses in all that a search needs to name each of n secrets once, and the most
// that one secret then takes.
unsigned long long bestTotal(unsigned long long n);
unsigned long long bestMost(unsigned long long n);

// The report: the search's average and most guesses beside the best search's, in words, and how
// many secrets took each count (or each band of counts, where there are many) as bars, with the
// most that a search can name at that count. It fits 79 columns.
std::vector<std::string> besideBest(const Spread &spread);

// What a build that asks for a search near the best one wants, in the words of its messages:
// "at most 1.5 times the best (MAX_TIMES_BEST=1.5)".
std::string atMostTimesBest(double factor);

// Where the search's average is more than factor times the best's, why that fails.
std::optional<std::string> beyondFactor(const Spread &spread, double factor);

// A spread as a note between the test that measured it and the summary after the tests.
std::string toNote(const Spread &spread);
std::optional<Spread> fromNote(const std::string &text);
