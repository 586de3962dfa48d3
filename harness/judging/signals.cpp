// The signals that can end a program of the tests (see signals.h).
#include "signals.h"

#include <csignal>

namespace {

struct Known {
  int number;
  const char *name;
  const char *meaning;
};

// Windows has only the signals of the C standard; its exceptions are given these numbers.
const Known known[] = {
    {SIGSEGV, "SIGSEGV",
     "a bad memory access: a null or stray pointer, an index out of bounds, or recursion without "
     "end"},
#ifdef _WIN32
    // What Visual C++'s runtime ends a program with: the fast fail, 0xC0000409.
    {SIGABRT, "SIGABRT",
     "a fast fail of the runtime: abort(), as from a failed assert, std::terminate after an "
     "uncaught exception, or a failed check of the runtime"},
#else
    {SIGABRT, "SIGABRT", "an uncaught exception or abort(), as from a failed assert"},
#endif
    {SIGFPE, "SIGFPE", "an integer division by zero"},
    {SIGILL, "SIGILL",
     "an illegal instruction, such as a trap the compiler put where the code must not go"},
    {SIGTERM, "SIGTERM", "from outside"},
    {SIGINT, "SIGINT", "from outside"},
#ifndef _WIN32
    {SIGTRAP, "SIGTRAP",
     "an illegal instruction, such as a trap the compiler put where the code must not go"},
    {SIGBUS, "SIGBUS", "a bad memory access"},
    {SIGKILL, "SIGKILL", "from outside, as by the system when memory runs out"},
    {SIGHUP, "SIGHUP", "from outside"},
    {SIGPIPE, "SIGPIPE", "a write to a pipe that nobody reads"},
    {SIGXCPU, "SIGXCPU", "its processor time ran out"},
    {SIGXFSZ, "SIGXFSZ", "a file larger than it may write"},
#endif
};

const Known *find(int number) {
  for (const Known &each : known)
    if (each.number == number)
      return &each;
  return nullptr;
}

} // namespace

std::string signalName(int number) {
  const Known *signal = find(number);
  return signal ? signal->name : "signal " + std::to_string(number);
}

std::string explainSignal(int number) {
  const Known *signal = find(number);
  if (!signal)
    return signalName(number);
  return std::string(signal->name) + " (" + signal->meaning + ")";
}

int signalNumber(const std::string &name) {
  for (const Known &each : known)
    if (name == each.name)
      return each.number;
  return 0;
}
