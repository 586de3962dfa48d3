// Prints a line with each of the two ways a guesser's writer uses, neither of them flushed.
#include <cstdio>
#include <iostream>

int homeInRTN(int, int, int secret, int) {
  std::printf("printf: looking for %d\n", secret);
  std::cout << "cout: looking for " << secret << '\n';
  return 1;
}
