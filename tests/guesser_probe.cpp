// Calls the range guesser directly with the calls given on the command line, four arguments each,
// so that it can be tried with ranges and secrets that the trial driver never passes, and several
// calls in one process, where a count carried from one call to the next shows. In place of the
// secret, "each" calls it once for every secret of the range in turn. Around each call it writes
//   calling homeInRTN(<low>, <high>, <secret>, <guessCount>)
// and then, on a line of its own after whatever the guesser printed, even without a line end,
//   homeInRTN(<low>, <high>, <secret>, <guessCount>) returned <count>
// Ahead of that line it says when the call was the first to draw from rand() or to seed it, or
// the first to read standard input, which the harness owns:
//   homeInRTN(...) drew from rand()
//   homeInRTN(...) read standard input
// The standard headers come in ahead of the rename below, so that it reaches only the program.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

// The program's own entry is renamed so that this one can take its place.
#define main runTrials
#include "../main.cpp"
#undef main

namespace {

struct Seen {
  bool rand = false;
  bool input = false;
};

bool inputTouched() { return !std::cin.good() || std::feof(stdin) || std::ferror(stdin); }

void call(int low, int high, int secret, int guessCount, Seen &seen) {
  std::string name = "homeInRTN(" + std::to_string(low) + ", " + std::to_string(high) + ", " +
                     std::to_string(secret) + ", " + std::to_string(guessCount) + ")";
  std::cout << "calling " << name << std::endl;
  // The value that rand() gives next, unless the guesser draws or seeds in between.
  const unsigned seed = 12345;
  std::srand(seed);
  int untouched = std::rand();
  std::srand(seed);
  int answer = homeInRTN(low, high, secret, guessCount);
  bool drew = std::rand() != untouched;
  bool read = inputTouched();
  std::cout << '\n';
  if (drew && !seen.rand)
    std::cout << name << " drew from rand()\n";
  if (read && !seen.input)
    std::cout << name << " read standard input\n";
  seen.rand = seen.rand || drew;
  seen.input = seen.input || read;
  std::cout << name << " returned " << answer << std::endl;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 5 || (argc - 1) % 4 != 0) {
    std::cerr << "usage: guesser_probe {low high secret|each guessCount}...\n";
    return 2;
  }
  Seen seen;
  for (int first = 1; first < argc; first += 4) {
    int low = std::stoi(argv[first]);
    int high = std::stoi(argv[first + 1]);
    int guessCount = std::stoi(argv[first + 3]);
    if (std::string(argv[first + 2]) != "each") {
      call(low, high, std::stoi(argv[first + 2]), guessCount, seen);
      continue;
    }
    for (long long secret = low; secret <= high; ++secret)
      call(low, high, static_cast<int>(secret), guessCount, seen);
  }
  return 0;
}
