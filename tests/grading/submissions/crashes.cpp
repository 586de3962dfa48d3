// Crashes on every call, as a guesser that reads past an array does.
#include <csignal>

#define MISBEHAVE(low, high, secret) std::raise(SIGSEGV)
