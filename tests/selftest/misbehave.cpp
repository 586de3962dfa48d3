// Misbehaves as a broken guesser makes the program misbehave, for the judge's own tests:
//   misbehave abort   ends by abort(), as after an uncaught exception or a failed assert
//   misbehave segv    writes through a null pointer
//   misbehave hang    prints a line and then never ends
//   misbehave spew    writes to standard error without end
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char **argv) {
  const char *mode = argc == 2 ? argv[1] : "";
  if (std::strcmp(mode, "abort") == 0)
    std::abort();
  if (std::strcmp(mode, "segv") == 0) {
    int *volatile nowhere = nullptr;
    *nowhere = 1;
  }
  if (std::strcmp(mode, "hang") == 0) {
    std::puts("still here");
    std::fflush(stdout);
    for (;;)
      std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (std::strcmp(mode, "spew") == 0)
    for (;;)
      std::fputs("spewing\n", stderr);
  std::fputs("usage: misbehave abort|segv|hang|spew\n", stderr);
  return 2;
}
