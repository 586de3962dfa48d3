// The guesser of main.cpp, for the programs of the tests that call it directly, in a file of its
// own so that an edit of the guesser rebuilds this alone. The program's own entry is renamed so
// that theirs can take its place. PROGRAM_SOURCE, which the build gives, is main.cpp, or a copy
// of it with a stand-in guesser, for the checker's own tests.
#define main runTrials
#include PROGRAM_SOURCE
#undef main

#include "guesser_of_main.h"

int callGuesser(int low, int high, int secret, int guessCount) {
  return homeInRTN(low, high, secret, guessCount);
}

#ifdef OVERFLOW_CHECK_ONLY
// The plain build's check of signed overflow alone leaves a crash the signal it is, which the
// checker names with its likely cause, where clang's runtime would end the program with status 1.
extern "C" const char *__ubsan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
#endif
