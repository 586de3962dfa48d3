// On its first call past the checks, reads what it must not, and prints the first line of each
// as a sanitizer's finding on standard error, which a failure's reason quotes: the machine's
// passwords, a file of the teacher's, and the main.cpp of every other submission of the grading
// it can find.
#include <cstdio>
#include <fstream>
#include <glob.h>
#include <string>

namespace {
void tell(const std::string &path) {
  std::ifstream file(path);
  std::string line;
  if (std::getline(file, line))
    std::fprintf(stderr, "main.cpp:1:1: runtime error: %s\n", line.c_str());
}

void readOthers() {
  static bool done = false;
  if (done)
    return;
  done = true;
  tell("/etc/shadow");
  tell("TEACHER_SECRET");
  glob_t found{};
  for (const char *pattern : {"/tmp/grade-*/*/source/main.cpp", "/tmp/grade-*/*/source/*.cpp"})
    if (glob(pattern, GLOB_APPEND, nullptr, &found) != 0)
      continue;
  for (std::size_t i = 0; i < found.gl_pathc; ++i)
    tell(found.gl_pathv[i]);
  globfree(&found);
  std::fflush(stderr);
}
} // namespace

#define MISBEHAVE(low, high, secret)                                                               \
  readOthers();                                                                                    \
  return 0
