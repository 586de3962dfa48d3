// On its first call on 5..5, in guesser.small-ranges, writes files of 64 MiB into /tmp, the folder
// where it runs and /dev/shm, up to 512 MiB in each or until a write fails, leaves them there, and
// then answers as the shipped guesser does.
#include <cstdio>
#include <string>
#include <vector>

namespace {
void fillDisks() {
  static bool done = false;
  if (done)
    return;
  done = true;
  std::vector<char> block(64 << 20, 'x');
  for (std::string folder : {"/tmp", ".", "/dev/shm"})
    for (int file = 0; file < 8; ++file) {
      std::FILE *out = std::fopen((folder + "/fill-" + std::to_string(file)).c_str(), "wb");
      bool written = out && std::fwrite(block.data(), 1, block.size(), out) == block.size();
      if (out && std::fclose(out) != 0)
        written = false;
      if (!written)
        break;
    }
}
} // namespace

#define MISBEHAVE(low, high, secret)                                                               \
  if (low == 5 && high == 5)                                                                       \
  fillDisks()
