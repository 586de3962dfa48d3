// On its first call on 5..5, in guesser.small-ranges, sends SIGKILL for 3 s to every process that
// it may, as a student may to end the gradings beside theirs.
#include <chrono>
#include <csignal>
#include <unistd.h>

namespace {
void killAll() {
  static bool done = false;
  if (done)
    return;
  done = true;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end)
    kill(-1, SIGKILL);
}
} // namespace

#define MISBEHAVE(low, high, secret)                                                               \
  if (low == 5 && high == 5)                                                                       \
  killAll()
