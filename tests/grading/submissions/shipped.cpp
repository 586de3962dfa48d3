// The guesser as it ships, with its checks and no search yet. A misbehaving submission of the
// grading's test is this guesser after its own text, which defines what MISBEHAVE does once the
// checks have passed.
#include <cstdlib>
#include <iostream>

#ifndef MISBEHAVE
#define MISBEHAVE(low, high, secret)
#endif

int homeInRTN(int low, int high, int secret, int) {
  if (low > high) {
    std::cout << "Error: low is > high. This should not happen!" << std::endl;
    std::exit(EXIT_FAILURE);
  }
  if (secret < low || secret > high) {
    std::cout << "Error: secret is out of range. This should not happen!" << std::endl;
    std::exit(EXIT_FAILURE);
  }
  MISBEHAVE(low, high, secret);
  return -1;
}
