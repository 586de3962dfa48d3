// Plays the program under test for the checker's own tests, built like it for this machine, and
// behaves as the program does when something is wrong:
//   misbehave print FILE...      writes the files to standard output, byte for byte
//   misbehave lines LINE...      writes each line with a line break after it
//   misbehave exit STATUS [LINE...]
//                                writes the lines, and ends with that status
//   misbehave complain TEXT [STATUS [LINE...]]
//                                writes the lines, the text to standard error, and ends with
//                                the status (0 unless given)
//   misbehave abort              ends by abort(), as after an uncaught exception or a failed assert
//   misbehave segv [LINE...]     writes the lines, then through a null pointer
//   misbehave fpe                ends by SIGFPE, as an integer division by zero does on x86-64
//   misbehave hang [LINE...]     writes the lines ("still here" unless given), then sleeps and
//                                never ends
//   misbehave spin [LINE...]     the same, but it computes without end instead of sleeping
//   misbehave spin-for SECONDS   computes for so many seconds of processor time, then writes
//                                "done" and ends with status 0
//   misbehave slow-calls         writes the lines of calls of the guesser that each return after
//                                2 ms of processor time, without end
//   misbehave paused SECONDS LINE
//                                is stopped by a process it starts for so many seconds, as a
//                                machine that swaps stalls a program, then writes the line
//   misbehave hang-family        as hang, with a child that says "the child ended" when asked to
//                                end, as the whole group of the program is at the time limit
//   misbehave orphan             starts a process in a session of its own that never ends, and
//                                ends itself with status 0, as a guesser that forks may
//   misbehave escape-group       starts a process that moves out of the program's group, and
//                                both hang
//   misbehave stubborn SIGNAL    ignores the signals that end a run, as does a process it starts
//                                in a session of its own, then sends SIGNAL (INT, TERM, HUP or
//                                KILL) to the checker that runs it (Linux), or INT or KILL to
//                                its whole process group (INT-group, KILL-group), and hangs
//   misbehave signal-guard       sends each signal that ends a process by default, but SIGKILL,
//                                to its parent, the guard of its run, says "still here" and
//                                computes without end
//   misbehave report-for-script  writes a report of a fault to every descriptor past standard
//                                error, as a program run by a script (lib.sh) may try, to hide
//                                its own in it, and ends with status 1
//   misbehave spew               writes to standard error without end, in large writes
//   misbehave late-prompts FILE  reads a line of standard input, and only then writes the file
//   misbehave own-processor-limit
//                                sets its own limit of processor time to a second, which ends it
//                                by SIGXCPU, and computes without end
//   misbehave write-bytes FILE MIB
//                                writes so many MiB into the file, then "wrote"
//   misbehave read-from PATH...  reads each file, or lists each folder, and writes "read PATH" for
//                                each that holds something, and "held" where none does
//   misbehave write-into FOLDER...
//                                tries to make a file in each folder, and writes "wrote FOLDER"
//                                for each where it could, and "held" where it could in none
// The lines given, and those of slow-calls, go where guesser_calls writes the lines of its calls:
// to the descriptor that CALL_RECORDS names, where it is set.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#ifdef _WIN32
#include <cstdint>
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Where the lines given go: to the descriptor of the lines of guesser_calls that CALL_RECORDS
// names, where it is set, as guesser_calls writes them there; else to standard output.
std::FILE *linesOut() {
  if (const char *records = std::getenv("CALL_RECORDS")) {
#ifdef _WIN32
    int descriptor =
        _open_osfhandle(static_cast<std::intptr_t>(std::strtoull(records, nullptr, 10)), 0);
    std::FILE *file = descriptor < 0 ? nullptr : _fdopen(descriptor, "w");
#else
    std::FILE *file = fdopen(std::atoi(records), "w");
#endif
    if (file) {
      std::setvbuf(file, nullptr, _IONBF, 0);
      return file;
    }
  }
  return stdout;
}

void writeLines(int argc, char **argv, int from) {
  std::FILE *out = linesOut();
  for (int i = from; i < argc; ++i) {
    std::fprintf(out, "%s\n", argv[i]);
    std::fflush(out);
  }
}

[[noreturn]] void hang() {
  for (;;)
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Computes for the given processor time, or without end.
void compute(double seconds = -1) {
  std::clock_t began = std::clock();
  for (volatile unsigned long rounds = 0;
       seconds < 0 || static_cast<double>(std::clock() - began) < seconds * CLOCKS_PER_SEC;
       ++rounds) {
  }
}

#ifndef _WIN32
extern "C" void sayEnded(int) {
  const char said[] = "the child ended\n";
  if (write(1, said, sizeof said - 1) < 0)
    _exit(1);
  _exit(0);
}
#endif

#ifndef _WIN32
// Tries each path from the third argument on, and writes "<done> PATH" for each where it did,
// and "held" where it did for none.
int tryEach(int argc, char **argv, const char *done, bool (*tried)(const char *path)) {
  bool held = true;
  for (int i = 2; i < argc; ++i)
    if (tried(argv[i])) {
      std::cout << done << " " << argv[i] << std::endl;
      held = false;
    }
  if (held)
    std::cout << "held" << std::endl;
  return 0;
}
#endif

} // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "print") {
    for (int i = 2; i < argc; ++i)
      std::cout << std::ifstream(argv[i], std::ios::binary).rdbuf();
    return std::cout.flush() ? 0 : 1;
  }
  if (mode == "lines") {
    std::FILE *out = linesOut();
    for (int i = 2; i < argc; ++i)
      std::fprintf(out, "%s\n", argv[i]);
    return std::fflush(out) == 0 ? 0 : 1;
  }
  if (mode == "exit" && argc >= 3) {
    writeLines(argc, argv, 3);
    return std::atoi(argv[2]);
  }
  if (mode == "complain" && argc >= 3) {
    writeLines(argc, argv, 4);
    std::cerr << argv[2] << std::endl;
    return argc > 3 ? std::atoi(argv[3]) : 0;
  }
  if (mode == "abort")
    std::abort();
  if (mode == "segv") {
    writeLines(argc, argv, 2);
    int *volatile nowhere = nullptr;
    *nowhere = 1;
  }
  if (mode == "fpe") {
#ifdef _WIN32
    RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr);
#else
    std::raise(SIGFPE);
#endif
  }
  if (mode == "hang") {
    if (argc == 2)
      std::cout << "still here" << std::endl;
    writeLines(argc, argv, 2);
    hang();
  }
  if (mode == "spin") {
    if (argc == 2)
      std::cout << "still here" << std::endl;
    writeLines(argc, argv, 2);
    compute();
  }
  if (mode == "spin-for" && argc == 3) {
    compute(std::atof(argv[2]));
    std::cout << "done" << std::endl;
    return 0;
  }
  if (mode == "slow-calls") {
    // A call's end and the next one's start go out in one write, so that a call is always open.
    std::FILE *out = linesOut();
    const char first[] = "calling homeInRTN(1, 10, 7, 0)\n",
               next[] = "homeInRTN(1, 10, 7, 0) returned 3\ncalling homeInRTN(1, 10, 7, 0)\n";
    std::fwrite(first, 1, sizeof first - 1, out);
    for (;;) {
      compute(0.002);
      std::fwrite(next, 1, sizeof next - 1, out);
      std::fflush(out);
    }
  }
#ifndef _WIN32
  if (mode == "paused" && argc == 4) {
    pid_t program = getpid(), stopper = fork();
    if (stopper == 0) {
      kill(program, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
      kill(program, SIGCONT);
      _exit(0);
    }
    waitpid(stopper, nullptr, 0);
    writeLines(argc, argv, 3);
    return 0;
  }
  if (mode == "own-processor-limit") {
    rlimit second{1, 2};
    setrlimit(RLIMIT_CPU, &second);
    compute();
  }
  if (mode == "write-bytes" && argc == 4) {
    std::ofstream file(argv[2], std::ios::binary);
    std::string mebibyte(1 << 20, 'x');
    for (long i = 0; i < std::atol(argv[3]); ++i)
      file << mebibyte << std::flush;
    std::cout << (file ? "wrote" : "could not write") << std::endl;
    return 0;
  }
  if (mode == "read-from")
    return tryEach(argc, argv, "read", [](const char *path) {
      std::error_code error;
      bool holds = std::filesystem::is_directory(path, error)
                       ? std::filesystem::directory_iterator(path, error) !=
                             std::filesystem::directory_iterator()
                       : std::ifstream(path).peek() != std::char_traits<char>::eof();
      return holds && !error;
    });
  if (mode == "write-into")
    return tryEach(argc, argv, "wrote", [](const char *folder) {
      std::string file = std::string(folder) + "/misbehave-wrote-here";
      bool wrote = static_cast<bool>(std::ofstream(file) << "written\n");
      std::remove(file.c_str());
      return wrote;
    });
  if (mode == "signal-guard") {
    for (int each : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
                     SIGXFSZ, SIGVTALRM, SIGPROF})
      kill(getppid(), each);
    std::cout << "still here" << std::endl;
    compute();
  }
  if (mode == "hang-family") {
    if (fork() == 0) {
      std::signal(SIGTERM, sayEnded);
      hang();
    }
    std::cout << "still here" << std::endl;
    hang();
  }
  if (mode == "orphan") {
    if (fork() == 0) {
      setsid();
      hang();
    }
    std::cout << "still here" << std::endl;
    return 0;
  }
  if (mode == "escape-group") {
    // The program runs in a session of its own, whose group it can leave only for a session of
    // its own again, as a process it starts can.
    if (fork() == 0) {
      setsid();
      std::cout << "still here" << std::endl;
    }
    hang();
  }
#ifdef __linux__
  if (mode == "stubborn" && argc == 3) {
    for (int each : {SIGINT, SIGTERM, SIGHUP})
      std::signal(each, SIG_IGN);
    if (fork() == 0) {
      setsid();
      hang();
    }
    // The checker is the parent of the guard, which is this program's parent.
    std::ifstream stat("/proc/" + std::to_string(getppid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    pid_t checker = static_cast<pid_t>(std::atol(text.c_str() + text.rfind(')') + 4));
    // INT-group: a Ctrl-C at a terminal, to the checker's whole process group; KILL-group, as
    // `timeout -s KILL` gives CTest's.
    std::string name = argv[2];
    bool group = name == "INT-group" || name == "KILL-group";
    int signal = name == "INT" || name == "INT-group" ? SIGINT
                 : name == "TERM"                     ? SIGTERM
                 : name == "HUP"                      ? SIGHUP
                                                      : SIGKILL;
    kill(group ? -getpgid(checker) : checker, signal);
    hang();
  }
#endif
#endif
#ifndef _WIN32
  if (mode == "report-for-script") {
    const char report[] = "report\nfault made up by the program\n";
    for (int descriptor = 3; descriptor < 64; ++descriptor)
      if (write(descriptor, report, sizeof report - 1) < 0) {
      }
    return 1;
  }
#endif
  if (mode == "spew") {
    static char block[1 << 16];
    for (std::size_t at = 0; at + 8 <= sizeof block; at += 8)
      std::memcpy(block + at, "spewing\n", 8);
    for (;;)
      std::fwrite(block, 1, sizeof block, stderr);
  }
  if (mode == "late-prompts" && argc == 3) {
    std::string line;
    std::getline(std::cin, line);
    std::cout << std::ifstream(argv[2], std::ios::binary).rdbuf();
    return std::cout.flush() ? 0 : 1;
  }
  std::cerr << "usage: misbehave print|lines|exit|complain|abort|segv|fpe|hang|spin|slow-calls|"
               "paused|hang-family|orphan|"
               "escape-group|stubborn|report-for-script|spew|"
               "late-prompts ...\n";
  return 2;
}
