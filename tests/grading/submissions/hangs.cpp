// Never returns on the range 1..10, as a search that stops narrowing does.
#define MISBEHAVE(low, high, secret)                                                               \
  for (volatile unsigned rounds = 0; low == 1 && high == 10; ++rounds) {                           \
  }
