// Calls the range guesser directly with the calls given on the command line, four arguments each,
// so that it can be tried with ranges and secrets that the trial driver never passes, and several
// calls in one process, where a count carried from one call to the next shows. In place of the
// secret, "each" calls it once for every secret of the range in turn, and "stride:<n>" for every
// n-th secret from the low end and then the high end; either with "-down" calls the same secrets
// from the high end down; "draws:<n>" calls it with n secrets drawn as the program's trials draw
// them, from rand() seeded with 0. Around each call it writes the lines of call_line.h: "calling
// ..." ahead of it, and "... returned <count>" after whatever the guesser printed; after that,
// when the call was the first to draw from rand() or to seed it, to read standard input, which
// the harness owns, or to leave std::cout writing otherwise than it found it, it says so. Where the
// checker runs it, those lines go to a descriptor of their own, which nothing that the guesser
// prints or does to std::cout reaches; by hand, to standard output, where a print left without its
// line break runs on into the next of them. Standard input must be a file with no line break, so
// that a read of any kind moves its position (on Windows, ftell() in text mode miscounts a buffered
// line break).
#include "call_line.h"
#include "guesser_of_main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>
#ifdef _WIN32
#include <cstdint>
#include <io.h>
#include <stdlib.h>
#else
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__GNUC__) && !defined(_WIN32)
// The sanitizers' runtime, where the build links one, calls this before it ends the program.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
#endif

// The calls on file descriptors, by the names that each system gives them; functions, not
// macros, so that a guesser's own use of a name such as write stays its own. What a descriptor
// stands for: the file's device and number, or on Windows, where files have no number, the handle.
namespace descriptor {
using Identity = std::pair<long long, long long>; // {-1, -1} where the descriptor is closed
#ifdef _WIN32
inline int duplicate(int fd) { return _dup(fd); }
// What the environment names: on Windows a handle.
inline int named(const char *value) {
  return _open_osfhandle(static_cast<std::intptr_t>(std::strtoull(value, nullptr, 10)), 0);
}
inline Identity identity(int fd) {
  long long handle = static_cast<long long>(_get_osfhandle(fd));
  return {handle, handle};
}
inline int write(int fd, const void *data, unsigned size) { return _write(fd, data, size); }
#else
inline int duplicate(int fd) { return dup(fd); }
inline int named(const char *value) { return std::atoi(value); }
inline Identity identity(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0)
    return {-1, -1};
  return {static_cast<long long>(status.st_dev), static_cast<long long>(status.st_ino)};
}
inline long write(int fd, const void *data, unsigned size) { return ::write(fd, data, size); }
#endif
} // namespace descriptor

namespace {

// Where the lines of call_line.h go: the descriptor that the environment's CALL_RECORDS names,
// where the checker reads them apart from all that the guesser prints, or else standard output
// as the harness has it, whatever the guesser does to it.
int recordsDescriptor() {
  const char *named = std::getenv("CALL_RECORDS");
  return named ? descriptor::named(named) : descriptor::duplicate(1);
}

struct Seen {
  bool rand = false;
  bool input = false;
  bool format = false;
  int records = recordsDescriptor();
  descriptor::Identity output = descriptor::identity(1);
  std::streambuf *buffer = std::cout.rdbuf();
  long inputAt = std::ftell(stdin); // where a read of any kind moves it from (to -1 on Windows)
};

// The lines that a call says of itself where it ends the program, made before the call, for the
// sanitizers' runtime and the handler of a crash, where only plain writes may run: that a
// sanitizer stopped it after so much processor time, and that its stack ran out.
struct Open {
  bool calling = false;
  int records = -1;
  char stopped[128] = "";
  char ranOutOfStack[128] = "";
  std::clock_t began = 0;
};
Open openCall;

extern "C" void sayStopped() {
  if (!openCall.calling)
    return;
  char line[256];
  int length = std::snprintf(line, sizeof line, "%s%.2f%s\n", openCall.stopped,
                             static_cast<double>(std::clock() - openCall.began) / CLOCKS_PER_SEC,
                             std::string(callLine::stoppedAfterEnd).c_str());
  if (length > 0 && descriptor::write(openCall.records, line, static_cast<unsigned>(length)) < 0) {
  }
}

#if !defined(_WIN32) && !defined(ADDRESS_SANITIZER)
// The lowest address of the stack, as its limit allows, where the system tells; else 0.
std::uintptr_t stackFloor = 0;

// A crash where the stack pointer, or the address that faulted, is at the end of the stack or past
// it says that the stack ran out, and then ends the program by the signal as before.
extern "C" void onCrash(int signal, siginfo_t *info, void *context) {
  std::uintptr_t fault = reinterpret_cast<std::uintptr_t>(info->si_addr), pointer = fault;
#if defined(__linux__) && defined(__x86_64__)
  pointer =
      static_cast<std::uintptr_t>(static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RSP]);
#elif defined(__linux__) && defined(__aarch64__)
  pointer = static_cast<std::uintptr_t>(static_cast<ucontext_t *>(context)->uc_mcontext.sp);
#else
  (void)context;
#endif
  const std::uintptr_t near = 1 << 20, far = std::uintptr_t(1) << 30;
  auto atEnd = [&](std::uintptr_t address) {
    return address < stackFloor + near && address + far > stackFloor;
  };
  if (openCall.calling && stackFloor != 0 && (atEnd(fault) || atEnd(pointer)) &&
      descriptor::write(openCall.records, openCall.ranOutOfStack,
                        static_cast<unsigned>(std::strlen(openCall.ranOutOfStack))) < 0) {
  }
  // Its own action now: on the return from here, for a signal that the program raised, and for a
  // fault, which happens again.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The handler of a crash, on a stack of its own, which a stack that ran out leaves it.
void sayWhereStackRunsOut() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return;
  std::uintptr_t top = reinterpret_cast<std::uintptr_t>(&limit);
#ifdef __linux__
  // The top of the stack's mapping, above the arguments and the environment.
  if (std::FILE *maps = std::fopen("/proc/self/maps", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, maps))
      if (std::strstr(line, "[stack]")) {
        const char *dash = std::strchr(line, '-');
        if (dash)
          top = static_cast<std::uintptr_t>(std::strtoull(dash + 1, nullptr, 16));
      }
    std::fclose(maps);
  }
#endif
  stackFloor = top - static_cast<std::uintptr_t>(limit.rlim_cur);
  static char handlerStack[1 << 16];
  stack_t own{};
  own.ss_sp = handlerStack;
  own.ss_size = sizeof handlerStack;
  struct sigaction action {};
  action.sa_sigaction = onCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaltstack(&own, nullptr) == 0)
    sigaction(SIGSEGV, &action, nullptr);
}
#endif

// Writes a line of call_line.h after all that the guesser printed before it.
void record(const Seen &seen, const std::string &line) {
  std::cout.flush();
  std::fflush(stdout);
  std::string text = line + "\n";
  if (descriptor::write(seen.records, text.data(), static_cast<unsigned>(text.size())) < 0)
    std::_Exit(1);
}

bool inputTouched(const Seen &seen) {
  return !std::cin.good() || std::feof(stdin) || std::ferror(stdin) ||
         std::ftell(stdin) != seen.inputAt;
}

// Whether standard output is the one the harness started with, open and writable, and std::cout
// still writes to it.
bool outputKept(const Seen &seen) {
  return std::cout.good() && !std::ferror(stdout) && seen.output.first != -1 &&
         descriptor::identity(1) == seen.output && std::cout.rdbuf() == seen.buffer;
}

// What the guesser changed of how std::cout writes, in the words of call_line.h; empty where
// nothing. copyfmt() takes all of it back.
std::string formatChange(const std::ios &before, const std::ios &after) {
  if (after.flags() != before.flags())
    return "format flags (as std::fixed, std::hex or std::showpos set them)";
  if (after.precision() != before.precision())
    return "precision, from " + std::to_string(before.precision()) + " to " +
           std::to_string(after.precision()) + " (as std::setprecision does)";
  if (after.width() != before.width())
    return "width, to " + std::to_string(after.width()) + " (as std::setw does)";
  if (after.fill() != before.fill())
    return "fill character (as std::setfill does)";
  if (after.getloc() != before.getloc())
    return "locale (as imbue does)";
  return "";
}

void call(int low, int high, int secret, int guessCount, Seen &seen) {
  std::string name = Call{low, high, secret, guessCount}.name();
  record(seen, std::string(callLine::calling) + name);
  // The value that rand() gives next, unless the guesser draws or seeds in between.
  const unsigned seed = 12345;
  std::srand(seed);
  int untouched = std::rand();
  std::srand(seed);
  std::ios format(nullptr);
  format.copyfmt(std::cout);
  std::snprintf(openCall.stopped, sizeof openCall.stopped, "%s%s", name.c_str(),
                std::string(callLine::stoppedAfter).c_str());
  std::snprintf(openCall.ranOutOfStack, sizeof openCall.ranOutOfStack, "%s%s\n", name.c_str(),
                std::string(callLine::outOfStack).c_str());
  openCall.records = seen.records;
  openCall.began = std::clock();
  openCall.calling = true;
  int answer = callGuesser(low, high, secret, guessCount);
  openCall.calling = false;
  if (!outputKept(seen)) {
    std::string said = name + std::string(callLine::closedOutput) + "\n";
    if (descriptor::write(seen.records, said.data(), static_cast<unsigned>(said.size())) < 0)
      std::_Exit(1);
    std::_Exit(1);
  }
  std::string reformatted = formatChange(format, std::cout);
  std::cout.copyfmt(format);
  bool drew = std::rand() != untouched;
  bool read = inputTouched(seen);
  record(seen, name + std::string(callLine::returned) + std::to_string(answer));
  if (drew && !seen.rand)
    record(seen, name + std::string(callLine::drewFromRand));
  if (read && !seen.input)
    record(seen, name + std::string(callLine::readInput));
  if (!reformatted.empty() && !seen.format)
    record(seen, name + std::string(callLine::changed) + reformatted);
  seen.rand = seen.rand || drew;
  seen.input = seen.input || read;
  seen.format = seen.format || !reformatted.empty();
}

} // namespace

#ifdef _WIN32
// A descriptor that the guesser closed is an invalid parameter to the C library of Windows, which
// would end the program at once; here it is a call that fails, and the harness says why.
void ignoreInvalidParameter(const wchar_t *, const wchar_t *, const wchar_t *, unsigned,
                            std::uintptr_t) {}
#endif

int main(int argc, char **argv) {
#ifdef _WIN32
  _set_invalid_parameter_handler(ignoreInvalidParameter);
#endif
  if (argc < 5 || (argc - 1) % 4 != 0) {
    std::cerr << "usage: guesser_calls {low high secret|each|stride:<n>[-down]|draws:<n> "
                 "guessCount}...\n";
    return 2;
  }
  Seen seen;
#if defined(__GNUC__) && !defined(_WIN32)
  if (__sanitizer_set_death_callback)
    __sanitizer_set_death_callback(sayStopped);
#endif
#if !defined(_WIN32) && !defined(ADDRESS_SANITIZER)
  sayWhereStackRunsOut();
#endif
  for (int first = 1; first < argc; first += 4) {
    int low = std::stoi(argv[first]);
    int high = std::stoi(argv[first + 1]);
    int guessCount = std::stoi(argv[first + 3]);
    std::string secret = argv[first + 2];
    if (secret.rfind("draws:", 0) == 0) {
      // Drawn before the calls, so that a guesser's own draw shows and changes none of them.
      std::vector<int> secrets;
      std::srand(0);
      for (long long left = std::stoll(secret.substr(6)); left > 0; --left)
        secrets.push_back(
            static_cast<int>(low + std::rand() % (static_cast<long long>(high) - low + 1)));
      record(seen,
             std::string(callLine::drawn) + std::to_string(low) + ".." + std::to_string(high));
      for (int each : secrets)
        call(low, high, each, guessCount, seen);
      continue;
    }
    // The secrets that a spread of them names, from the low end, then the high end; "-down" calls
    // them from the high end down, so that a count that depends on the calls before it varies.
    bool down = secret.size() > 5 && secret.compare(secret.size() - 5, 5, "-down") == 0;
    if (down)
      secret.erase(secret.size() - 5);
    long long stride = 0;
    if (secret == "each")
      stride = 1;
    else if (secret.rfind("stride:", 0) == 0)
      stride = std::stoll(secret.substr(7));
    if (stride <= 0) {
      call(low, high, std::stoi(secret), guessCount, seen);
      continue;
    }
    std::vector<int> secrets;
    for (long long each = low; each <= high; each += stride)
      secrets.push_back(static_cast<int>(each));
    if ((static_cast<long long>(high) - low) % stride != 0)
      secrets.push_back(high);
    if (down)
      std::reverse(secrets.begin(), secrets.end());
    for (int each : secrets)
      call(low, high, each, guessCount, seen);
  }
  return 0;
}
