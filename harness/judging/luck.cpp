// What the luck of its own draws allows a search (see luck.h).
#include "luck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

// How many secrets of n the best search names with each count: 1, 2, 4, ... and the rest.
std::vector<double> bestLevels(unsigned long long n) {
  std::vector<double> levels;
  unsigned long long left = n;
  for (unsigned long long level = 1; left > 0; level *= 2) {
    unsigned long long here = std::min(level, left);
    levels.push_back(static_cast<double>(here));
    left -= here;
  }
  return levels;
}

// The log of the chance that the calls take at most `total` guesses: for every search, the mean
// over the secrets of e^(-l * count) is at most that of the best search, whose levels are full,
// so by Markov's inequality on e^(-l * guesses) the chance is at most
// e^(l * total) * (that mean)^calls, for each l > 0; the least of those, found by a ternary
// search, since its log is convex in l.
double logChanceOfAtMost(const std::vector<double> &levels, double n, double calls, double total) {
  auto logBound = [&](double l) {
    double mean = 0;
    for (std::size_t k = 0; k < levels.size(); ++k)
      mean += levels[k] * std::exp(-l * static_cast<double>(k + 1));
    return l * total + calls * std::log(mean / n);
  };
  double low = 0, high = 40;
  for (int step = 0; step < 100; ++step) {
    double first = low + (high - low) / 3, second = high - (high - low) / 3;
    if (logBound(first) < logBound(second))
      high = second;
    else
      low = first;
  }
  return std::min(0.0, logBound((low + high) / 2));
}

// The log of the chance that `trials` tosses of a fair coin give exactly `heads` heads.
double logChanceOfHeads(unsigned long long trials, unsigned long long heads) {
  return std::lgamma(trials + 1.0) - std::lgamma(heads + 1.0) - std::lgamma(trials - heads + 1.0) -
         static_cast<double>(trials) * std::log(2.0);
}

} // namespace

double fewestGuesses(unsigned long long n, unsigned long long calls, double chance) {
  // Each bound is worked out once: a run judges many ranges of one size, and the rules'
  // simulation many runs alike.
  static std::map<std::tuple<unsigned long long, unsigned long long, double>, double> known;
  auto [found, fresh] = known.try_emplace({n, calls, chance}, 0.0);
  if (!fresh)
    return found->second;
  std::vector<double> levels = bestLevels(n);
  double best = 0;
  for (std::size_t k = 0; k < levels.size(); ++k)
    best += levels[k] * static_cast<double>(k + 1);
  double low = 0, high = best * static_cast<double>(calls) / static_cast<double>(n);
  double logChance = std::log(chance);
  for (int step = 0; step < 60; ++step) {
    double middle = (low + high) / 2;
    if (logChanceOfAtMost(levels, static_cast<double>(n), static_cast<double>(calls), middle) <=
        logChance)
      low = middle;
    else
      high = middle;
  }
  return found->second = low;
}

unsigned long long mostWithin(unsigned long long n, unsigned long long calls, long long k,
                              double chance) {
  // Each call names its secret within k guesses with a chance of at most (2^k - 1) / n; by the
  // Chernoff bound, more than a of them do so with a chance of at most e^-m (e m / a)^a, where m
  // is the mean.
  if (k >= 62 || (1ULL << k) - 1 >= n)
    return calls;
  double mean =
      static_cast<double>(calls) * static_cast<double>((1ULL << k) - 1) / static_cast<double>(n);
  double logChance = std::log(chance);
  for (unsigned long long a = static_cast<unsigned long long>(std::ceil(mean)) + 1; a <= calls;
       ++a) {
    double logBound =
        -mean + static_cast<double>(a) * (1 + std::log(mean / static_cast<double>(a)));
    if (logBound <= logChance)
      return a - 1;
  }
  return calls;
}

std::pair<unsigned long long, unsigned long long> switchesWithin(unsigned long long pairs,
                                                                 double chance) {
  // Two-sided: half the chance for each side; the coin is fair, so the sides mirror.
  double logChance = std::log(chance / 2), logTail = -INFINITY;
  unsigned long long fewest = 0;
  for (; fewest <= pairs / 2; ++fewest) {
    double term = logChanceOfHeads(pairs, fewest), larger = std::max(logTail, term);
    logTail = larger + std::log(std::exp(logTail - larger) + std::exp(term - larger));
    if (logTail > logChance)
      break;
  }
  return {fewest, pairs - fewest};
}
