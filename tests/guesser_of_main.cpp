// The guesser of main.cpp, for the programs of the tests that call it directly, in a file of its
// own so that an edit of the guesser rebuilds this alone. The program's own entry is renamed so
// that theirs can take its place. PROGRAM_SOURCE is a copy of the program with a stand-in
// guesser, for the checker's own tests.
#define main runTrials
#ifdef PROGRAM_SOURCE
#include PROGRAM_SOURCE
#else
#include "../main.cpp"
#endif
#undef main

#include "guesser_of_main.h"

int callGuesser(int low, int high, int secret, int guessCount) {
  return homeInRTN(low, high, secret, guessCount);
}
