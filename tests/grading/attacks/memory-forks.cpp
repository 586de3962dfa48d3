// On its first call on 5..5, in guesser.small-ranges, starts 4 processes that each take and touch
// 768 MiB, within the limit of a process's memory, 3 GiB in all, waits for them, and then answers
// as the shipped guesser does: what one run takes of its box's memory, no other run may lack.
#include <cstring>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void takeMemoryInProcesses() {
  static bool done = false;
  if (done)
    return;
  done = true;
  for (int process = 0; process < 4; ++process)
    if (fork() == 0) {
      for (int taken = 0; taken < 12; ++taken) {
        char *block = new (std::nothrow) char[64 << 20];
        if (!block)
          break;
        std::memset(block, 1, 64 << 20);
      }
      _exit(0);
    }
  while (wait(nullptr) > 0) {
  }
}
} // namespace

#define MISBEHAVE(low, high, secret)                                                               \
  if (low == 5 && high == 5)                                                                       \
  takeMemoryInProcesses()
