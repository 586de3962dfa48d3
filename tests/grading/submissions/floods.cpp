// Prints without end on the negative range of the small ranges.
#include <cstdio>

#define MISBEHAVE(low, high, secret)                                                               \
  while (low == -10)                                                                               \
  std::fputs("still looking\n", stdout)
