// Prints a line with quotes and a backslash on its call on 5..5, and crashes there, so that the
// line is in the reason that each file of the grading holds: the CSV, results.json, the page.
#include <csignal>
#include <iostream>

#define MISBEHAVE(low, high, secret)                                                               \
  if (low == 5 && high == 5) {                                                                     \
    std::cout << "He said \"hi\" \\ and left" << std::endl;                                        \
    std::raise(SIGSEGV);                                                                           \
  }
