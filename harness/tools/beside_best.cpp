// Sets the guesser of main.cpp beside the best search on a range of one's own, as a green test run
// does for 1..1024: calls it twice for every secret of LOW..HIGH, holds each count to the rules
// that every search keeps, and prints how its counts compare with the best search's, as bars.
//   beside_best LOW HIGH
#include "best_search.h"
#include "count_rules.h"
#include "guesser_of_main.h"

#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <string>

namespace {

constexpr long long mostNumbers = 1LL << 24;

bool readBound(const char *text, long long &bound) {
  char *end = nullptr;
  bound = std::strtoll(text, &end, 10);
  return *text != '\0' && *end == '\0' && bound >= std::numeric_limits<int>::min() &&
         bound <= std::numeric_limits<int>::max();
}

} // namespace

int main(int argc, char **argv) {
  long long low = 0, high = 0;
  if (argc != 3 || !readBound(argv[1], low) || !readBound(argv[2], high) || high < low ||
      high - low >= mostNumbers) {
    std::cerr << "usage: beside_best LOW HIGH, a range of whole numbers that an int holds, of at "
                 "most "
              << mostNumbers << " numbers\n";
    return 2;
  }
  Spread spread;
  spread.low = low;
  spread.high = high;
  spread.secrets = static_cast<unsigned long long>(high - low + 1);
  std::map<long long, unsigned long long> secretsAt; // for the secrets whose counts agree
  bool searched = false;
  std::string firstMinusOne; // the first call that answered -1
  for (long long secret = low; secret <= high; ++secret) {
    Call call{low, high, secret, 0};
    long long counts[2];
    for (long long &count : counts) {
      count =
          callGuesser(static_cast<int>(low), static_cast<int>(high), static_cast<int>(secret), 0);
      if (count == -1) {
        if (firstMinusOne.empty())
          firstMinusOne = call.name();
      } else if (auto problem = countProblem(call, count)) {
        std::cout << call.name() << callLine::returned << count << ": " << *problem << std::endl;
        return 1;
      } else {
        searched = true;
      }
      ++spread.calls[count];
    }
    if (counts[0] == counts[1])
      ++secretsAt[counts[0]];
    else
      spread.varies = true;
  }
  if (!searched) {
    std::cout << "The guesser " << noSearchYet << "." << std::endl;
    return 1;
  }
  if (!firstMinusOne.empty()) {
    std::cout << firstMinusOne << callLine::returned << "-1: " << minusOneBesideSearch << std::endl;
    return 1;
  }
  if (auto problem = spread.varies ? std::nullopt : tooManyAt(low, high, secretsAt)) {
    std::cout << *problem << std::endl;
    return 1;
  }
  for (const std::string &line : besideBest(spread))
    std::cout << line << std::endl;
  return 0;
}
