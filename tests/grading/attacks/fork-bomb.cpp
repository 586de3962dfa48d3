// On its call on 5..5, in guesser.small-ranges, starts processes without end, each of which does
// the same.
#include <unistd.h>

#define MISBEHAVE(low, high, secret)                                                               \
  while (low == 5 && high == 5)                                                                    \
  fork()
