// Shows what the trial driver hands the guesser on each call.
#include <cstdio>

int homeInRTN(int low, int high, int secret, int guessCount) {
  std::printf("homeInRTN(%d, %d, %d, %d)\n", low, high, secret, guessCount);
  return 1;
}
