// The guesser as it ships: its checks, which end the run with an error line, and no search at all,
// -1 for every call. The runs that pin the trial driver take it in place of the guesser of
// main.cpp, so that no fault of that guesser costs a test of the driver.
#include <cstdlib>
#include <iostream>

int homeInRTN(int low, int high, int secret, int) {
  if (low > high) {
    std::cout << "Error: low is > high. This should not happen!" << std::endl;
    std::exit(EXIT_FAILURE);
  }
  if (secret < low || secret > high) {
    std::cout << "Error: secret is out of range. This should not happen!" << std::endl;
    std::exit(EXIT_FAILURE);
  }
  return -1;
}
