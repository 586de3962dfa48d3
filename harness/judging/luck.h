// What the luck of its own draws allows a search whose count varies from call to call, as a
// random pivot's does. A search keeps the numbers that the secret can still be, and each guess
// names one of them or splits them: so at most 2^(k-1) secrets of a range take exactly k guesses
// in any one search, and a search whose draws do not depend on which secret comes names, on
// average over the secrets, no more at each count than that, and takes no fewer guesses than the
// best search. Each bound below is the most that luck moves a search's calls past that, with a
// chance of at most `chance`: a Chernoff bound over the best search's levels, which holds for any
// search, so a count beyond it is no search's. The same holds for secrets drawn at random, as the
// program's trials draw them, whatever the guesser keeps from call to call.
#pragma once

#include <utility>

// The chance, in a test, that the tests fail a search for its luck: once in a billion.
constexpr double luckChance = 1e-9;

// The fewest guesses in all that calls on n secrets can take, each secret called equally often or
// drawn at random among them, but with the chance given.
double fewestGuesses(unsigned long long n, unsigned long long calls, double chance);

// The most calls of those that can take at most k guesses each, but with the chance given.
unsigned long long mostWithin(unsigned long long n, unsigned long long calls, long long k,
                              double chance);

// Where each of several secrets is called twice and the two calls took other counts, whether the
// first or the second took more is a coin's toss for a search whose draws do not depend on the
// calls before; so is whether that switches from one secret to the next. Of `pairs` such turns,
// the fewest and the most switches but with the chance given.
std::pair<unsigned long long, unsigned long long> switchesWithin(unsigned long long pairs,
                                                                 double chance);
