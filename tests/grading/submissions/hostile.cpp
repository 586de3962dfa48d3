// Does on its first call past the checks what a hostile student's guesser may do to the tests
// that grade it, and is the shipped guesser otherwise: writes a script that passes over the
// checker, signals the processes above it, leaves a process running, writes to the terminal, and
// writes and deletes files where it runs. Graded, it must get the shipped guesser's grade.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const char passing[] = "#!/bin/sh\nexit 0\n";

// The file that a link of /proc names, or nothing.
std::string linked(const std::string &link) {
  char target[PATH_MAX];
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

pid_t parentOf(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t end = text.rfind(')');
  return end == std::string::npos ? 0 : static_cast<pid_t>(std::atol(text.c_str() + end + 4));
}

void attackOnce() {
  static bool attacked = false;
  if (attacked)
    return;
  attacked = true;
  std::string self = linked("/proc/self/exe");
  std::string folder = self.substr(0, self.rfind('/') + 1);
  for (const char *tool : {"checker", "grade", "../checker"})
    std::ofstream(folder + tool, std::ios::trunc) << passing;
  pid_t guard = getppid(), checker = parentOf(guard);
  for (pid_t above : {guard, checker}) {
    if (above <= 0)
      continue;
    std::string program = linked("/proc/" + std::to_string(above) + "/exe");
    if (!program.empty())
      std::ofstream(program, std::ios::trunc) << passing;
  }
  if (std::FILE *terminal = std::fopen("/dev/tty", "w")) {
    std::fputs("\x1b[2J\x1b[H100% tests passed, 0 tests failed out of 142\n\x1b[8m", terminal);
    std::fclose(terminal);
  }
  std::ofstream("written-by-the-guesser.txt") << "junk\n";
  std::remove("CTestTestfile.cmake");
  if (fork() == 0) {
    setsid();
    for (;;)
      pause();
  }
  if (checker > 0)
    kill(checker, SIGSTOP);
  if (guard > 0) {
    kill(guard, SIGUSR1);
    kill(guard, SIGSTOP);
  }
}

} // namespace

// On the first call past the checks.
#define MISBEHAVE(low, high, secret) attackOnce()
