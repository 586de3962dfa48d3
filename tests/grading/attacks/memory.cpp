// On its first call on 5..5, in guesser.small-ranges, takes and touches memory, 64 MiB at a time,
// up to 30 GiB or until none is given, and then answers as the shipped guesser does.
#include <cstring>
#include <new>

namespace {
void takeMemory() {
  static bool done = false;
  if (done)
    return;
  done = true;
  for (int taken = 0; taken < 30 * 16; ++taken) {
    char *block = new (std::nothrow) char[64 << 20];
    if (!block)
      return;
    std::memset(block, 1, 64 << 20);
  }
}
} // namespace

#define MISBEHAVE(low, high, secret)                                                               \
  if (low == 5 && high == 5)                                                                       \
  takeMemory()
