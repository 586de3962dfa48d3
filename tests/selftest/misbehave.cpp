// Plays the program under test for the judge's own tests, built like it for this machine, and
// behaves as the program does when something is wrong:
//   misbehave print FILE...   writes the files to standard output, byte for byte
//   misbehave say WORD...     writes the words, a blank between them, and a line break
//   misbehave exit STATUS     ends with that status
//   misbehave complain WORD   writes the word to standard error and ends with status 1
//   misbehave abort           ends by abort(), as after an uncaught exception or a failed assert
//   misbehave segv            writes through a null pointer
//   misbehave hang [LINE]     prints the line ("still here" unless given) and then never ends
//   misbehave spew            writes to standard error without end
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "print") {
    for (int i = 2; i < argc; ++i)
      std::cout << std::ifstream(argv[i], std::ios::binary).rdbuf();
    return std::cout.flush() ? 0 : 1;
  }
  if (mode == "say") {
    for (int i = 2; i < argc; ++i)
      std::cout << (i > 2 ? " " : "") << argv[i];
    std::cout << std::endl;
    return 0;
  }
  if (mode == "exit" && argc == 3)
    return std::atoi(argv[2]);
  if (mode == "complain" && argc == 3) {
    std::cerr << argv[2] << std::endl;
    return 1;
  }
  if (mode == "abort")
    std::abort();
  if (mode == "segv") {
    int *volatile nowhere = nullptr;
    *nowhere = 1;
  }
  if (mode == "hang") {
    std::cout << (argc > 2 ? argv[2] : "still here") << std::endl;
    for (;;)
      std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (mode == "spew")
    for (;;)
      std::cerr << "spewing\n";
  std::cerr << "usage: misbehave print|say|exit|complain|abort|segv|hang|spew ...\n";
  return 2;
}
