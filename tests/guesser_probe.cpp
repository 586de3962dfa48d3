// Calls the range guesser with the arguments given on the command line and prints its answer,
// so that it can be tried with ranges and secrets that the trial driver never passes. In place of
// the secret, "each" calls it once for every secret of the range in turn, in one process, where a
// count carried from one call to the next shows. Each answer goes on a line of its own, after
// whatever the guesser printed, even without a line end:
//   homeInRTN(<low>, <high>, <secret>, <guessCount>) returned <count>
// The standard headers come in ahead of the rename below, so that it reaches only the program.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

// The program's own entry is renamed so that this one can take its place.
#define main runTrials
#include "../main.cpp"
#undef main

static void call(int low, int high, int secret, int guessCount) {
  int answer = homeInRTN(low, high, secret, guessCount);
  std::cout << "\nhomeInRTN(" << low << ", " << high << ", " << secret << ", " << guessCount
            << ") returned " << answer << std::endl;
}

int main(int argc, char **argv) {
  if (argc != 5) {
    std::cerr << "usage: guesser_probe low high secret|each guessCount\n";
    return 2;
  }
  int low = std::stoi(argv[1]);
  int high = std::stoi(argv[2]);
  int guessCount = std::stoi(argv[4]);
  if (std::string(argv[3]) != "each") {
    call(low, high, std::stoi(argv[3]), guessCount);
    return 0;
  }
  for (long long secret = low; secret <= high; ++secret)
    call(low, high, static_cast<int>(secret), guessCount);
  return 0;
}
