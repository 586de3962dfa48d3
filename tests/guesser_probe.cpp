// Calls the range guesser with the arguments given on the command line and prints its answer,
// so that it can be tried with ranges and secrets that the trial driver never passes. The answer
// goes on a line of its own, after whatever the guesser printed, even without a line end.
// The standard headers come in ahead of the rename below, so that it reaches only the program.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

// The program's own entry is renamed so that this one can take its place.
#define main runTrials
#include "../main.cpp"
#undef main

int main(int argc, char **argv) {
  if (argc != 5) {
    std::cerr << "usage: guesser_probe low high secret guessCount\n";
    return 2;
  }
  int answer =
      homeInRTN(std::stoi(argv[1]), std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]));
  std::cout << "\nhomeInRTN returned " << answer << std::endl;
  return 0;
}
