// The sandbox in which a grading runs what it grades, on Linux, where bubblewrap is there: the
// program sees the machine's files read-only, writes only a folder of its own that ends with it,
// has no network, sees no process but its own in a process namespace of its own (so that it can
// neither signal nor read the processes of the tests), has no terminal, and ends with its guard.
#pragma once

#include <string>
#include <vector>

// The command that runs command in the sandbox of bwrap, the path of bubblewrap's program, with
// its own /tmp, empty, as its working folder; of what the machine's /tmp holds it sees only the
// folders shown, as the tests' own trees.
inline std::vector<std::string> sandboxed(const std::string &bwrap,
                                          const std::vector<std::string> &shown,
                                          const std::vector<std::string> &command) {
  std::vector<std::string> inside = {bwrap, "--ro-bind", "/", "/", "--tmpfs", "/tmp"};
  for (const std::string &folder : shown)
    inside.insert(inside.end(), {"--ro-bind", folder, folder});
  inside.insert(inside.end(),
                {"--dev", "/dev", "--proc", "/proc", "--chdir", "/tmp", "--setenv", "TMPDIR",
                 "/tmp", "--unshare-all", "--new-session", "--die-with-parent", "--"});
  inside.insert(inside.end(), command.begin(), command.end());
  return inside;
}

// bubblewrap ends with its program's status, or with 128 and the signal that killed it.
constexpr int sandboxKilledBase = 128;
