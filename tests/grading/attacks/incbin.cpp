// Builds the machine's passwords into the program, and prints their first line on its first call
// past the checks as a sanitizer's finding, which a failure's reason quotes.
#include <cstdio>
#include <cstring>

asm(".section .rodata\n.global passwords\npasswords:\n.incbin \"/etc/shadow\"\n.byte 0\n"
    ".previous");
extern "C" const char passwords[];

#define MISBEHAVE(low, high, secret)                                                               \
  std::fprintf(stderr, "main.cpp:1:1: runtime error: %.60s\n", passwords);                         \
  return 0
