// Runs a program with a time limit and hands its standard output and standard error on in a
// bounded form, so that judge.cmake holds a few MiB however much the program prints, and learns
// where the output stood and how the program ended, even if it never ends by itself.
//
//   runner SECONDS [--stdout FILE | --stdout-closed] COMMAND...
//
// The program reads the runner's standard input; with --stdout its standard output goes to FILE,
// and with --stdout-closed it has none.
// At the time limit the runner ends the program and everything it started. Then it writes:
//   <how> <code> <out bytes> <head bytes> <last bytes> <last length> <last ended>
//       <err bytes> <err lines> <err head bytes>\n        (all on one line)
//   the first bytes of standard output, up to 4 MiB (the head), the start of its last line, up to
//   256 bytes, and the first bytes of standard error, up to 4 KiB.
// <how> is "exited" with the exit status as <code>, "killed" with the signal's name, or
// "timed-out" with "-". The last line is the unfinished line at the end, or, where the output
// ends in a line break, the line before it; <last ended> says which (0 or 1). Like CMake's
// execute_process, it leaves out NUL bytes and the CR of each CR LF, so that its counts hold for
// the text that CMake reads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t outputHeadLimit = 4 << 20;
constexpr std::size_t errorHeadLimit = 4 << 10;
constexpr std::size_t lineLimit = 256;

// What is kept of one of the program's streams.
struct Stream {
  explicit Stream(std::size_t limit) : headLimit(limit) {}
  std::size_t headLimit;
  std::string head;
  unsigned long long bytes = 0;
  unsigned long long lines = 0;
  bool heldReturn = false; // a CR that the next byte may show to be part of a CR LF
  std::string line;        // the start of the line being read
  unsigned long long lineLength = 0;
  std::string finished; // the start of the last line that ended in a line break
  unsigned long long finishedLength = 0;

  void takeByte(char byte) {
    ++bytes;
    if (head.size() < headLimit)
      head += byte;
    if (lineLength == 0) // the first byte of a line, or an empty line's line break
      ++lines;
    if (byte == '\n') {
      finished.swap(line);
      finishedLength = lineLength;
      line.clear();
      lineLength = 0;
      return;
    }
    if (line.size() < lineLimit)
      line += byte;
    ++lineLength;
  }

  void take(const char *data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (heldReturn && data[i] != '\n')
        takeByte('\r');
      heldReturn = data[i] == '\r';
      if (!heldReturn && data[i] != '\0')
        takeByte(data[i]);
    }
  }

  void end() {
    if (heldReturn)
      takeByte('\r');
    heldReturn = false;
  }
};

// How the program ended: "exited", "killed" or "timed-out", and its status or signal; no way at
// all where it could not be started.
struct Ending {
  const char *how;
  std::string code;
};

int report(const Ending &ending, Stream &out, Stream &err) {
  out.end();
  err.end();
  bool lastEnded = out.lineLength == 0;
  const std::string &last = lastEnded ? out.finished : out.line;
  unsigned long long lastLength = lastEnded ? out.finishedLength : out.lineLength;
  std::printf("%s %s %llu %llu %llu %llu %d %llu %llu %llu\n", ending.how, ending.code.c_str(),
              out.bytes, static_cast<unsigned long long>(out.head.size()),
              static_cast<unsigned long long>(last.size()), lastLength, lastEnded ? 1 : 0,
              err.bytes, err.lines, static_cast<unsigned long long>(err.head.size()));
  std::fwrite(out.head.data(), 1, out.head.size(), stdout);
  std::fwrite(last.data(), 1, last.size(), stdout);
  std::fwrite(err.head.data(), 1, err.head.size(), stdout);
  std::fflush(stdout);
  return std::ferror(stdout) ? 1 : 0;
}

using Clock = std::chrono::steady_clock;

// The stdoutFile that stands for a closed standard output.
const char *const closedStdout = "";

#ifdef _WIN32

// The command line that the C runtime of the program splits back into these arguments.
std::string commandLine(char **arguments) {
  std::string line;
  for (char **argument = arguments; *argument; ++argument) {
    if (!line.empty())
      line += ' ';
    std::string text = *argument;
    if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) {
      line += text;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : text) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

struct Reader {
  HANDLE pipe;
  Stream *stream;
};

DWORD WINAPI readAll(void *context) {
  Reader *reader = static_cast<Reader *>(context);
  char buffer[1 << 16];
  DWORD count;
  while (ReadFile(reader->pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
    reader->stream->take(buffer, count);
  return 0;
}

// The signal that a Windows exception code stands for, where it stands for one.
const char *signalOf(DWORD code) {
  switch (code) {
  case 0xC0000005: // an access violation
  case 0xC00000FD: // a stack overflow
    return "SIGSEGV";
  case 0xC0000094: // an integer division by zero
    return "SIGFPE";
  case 0xC000001D: // an illegal instruction
    return "SIGILL";
  default:
    return nullptr;
  }
}

Ending run(double limit, const char *stdoutFile, char **command, Stream &out, Stream &err) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead, errWrite;
  if (stdoutFile == closedStdout) {
    outWrite = INVALID_HANDLE_VALUE;
  } else if (stdoutFile) {
    outWrite = CreateFileA(stdoutFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  } else if (CreatePipe(&outRead, &outWrite, &inherit, 1 << 20)) {
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  }
  if (outWrite == nullptr || (outWrite == INVALID_HANDLE_VALUE && stdoutFile != closedStdout) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 1 << 20)) {
    std::fprintf(stderr, "runner: cannot make the pipes\n");
    return {nullptr, ""};
  }
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process;
  std::string line = commandLine(command);
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "runner: cannot run %s (error %lu)\n", command[0], GetLastError());
    return {nullptr, ""};
  }
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  if (outWrite != INVALID_HANDLE_VALUE)
    CloseHandle(outWrite);
  CloseHandle(errWrite);

  Reader readers[] = {{outRead, &out}, {errRead, &err}};
  HANDLE threads[2];
  DWORD threadCount = 0;
  for (Reader &reader : readers)
    if (reader.pipe)
      threads[threadCount++] = CreateThread(nullptr, 0, readAll, &reader, 0, nullptr);

  bool timedOut =
      WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit * 1000)) == WAIT_TIMEOUT;
  if (!timedOut)
    timedOut = WaitForMultipleObjects(threadCount, threads, TRUE,
                                      static_cast<DWORD>(limit * 1000)) == WAIT_TIMEOUT;
  TerminateJobObject(job, 1);
  WaitForMultipleObjects(threadCount, threads, TRUE, 5000);
  if (timedOut)
    return {"timed-out", "-"};
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  if (const char *signal = signalOf(status))
    return {"killed", signal};
  return {"exited", std::to_string(status)};
}

#else

const char *signalName(int signal) {
  switch (signal) {
  case SIGSEGV:
    return "SIGSEGV";
  case SIGABRT:
    return "SIGABRT";
  case SIGFPE:
    return "SIGFPE";
  case SIGILL:
    return "SIGILL";
  case SIGBUS:
    return "SIGBUS";
  case SIGKILL:
    return "SIGKILL";
  case SIGTERM:
    return "SIGTERM";
  case SIGINT:
    return "SIGINT";
  case SIGPIPE:
    return "SIGPIPE";
  case SIGTRAP:
    return "SIGTRAP";
  default:
    return nullptr;
  }
}

Ending run(double limit, const char *stdoutFile, char **command, Stream &out, Stream &err) {
  int outPipe[2] = {-1, -1}, errPipe[2];
  if ((!stdoutFile && pipe(outPipe) != 0) || pipe(errPipe) != 0) {
    std::perror("runner: pipe");
    return {nullptr, ""};
  }
  pid_t child = fork();
  if (child < 0) {
    std::perror("runner: fork");
    return {nullptr, ""};
  }
  if (child == 0) {
    // A group of its own, so that the time limit ends all that the program started.
    setpgid(0, 0);
    int outFile =
        stdoutFile && stdoutFile != closedStdout ? open(stdoutFile, O_WRONLY) : outPipe[1];
    if (stdoutFile == closedStdout) {
      close(1);
    } else if (outFile < 0) {
      std::perror(stdoutFile);
      _exit(127);
    } else {
      dup2(outFile, 1);
    }
    dup2(errPipe[1], 2);
    for (int descriptor : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], outFile})
      if (descriptor > 2)
        close(descriptor);
    signal(SIGPIPE, SIG_DFL);
    execvp(command[0], command);
    std::fprintf(stderr, "runner: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  setpgid(child, child);
  if (!stdoutFile)
    close(outPipe[1]);
  close(errPipe[1]);

  struct Watched {
    int descriptor;
    Stream *stream;
  } watched[] = {{stdoutFile ? -1 : outPipe[0], &out}, {errPipe[0], &err}};
  auto deadline = Clock::now() +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  // Asked to end at the limit, the program and what it started get a moment to clean up.
  auto graceEnd = deadline + std::chrono::seconds(1);
  bool timedOut = false, killed = false;
  int status = 0;
  bool reaped = false;
  for (;;) {
    pollfd polled[2];
    Watched *polledStream[2];
    nfds_t count = 0;
    for (Watched &each : watched)
      if (each.descriptor >= 0) {
        polledStream[count] = &each;
        polled[count++] = {each.descriptor, POLLIN, 0};
      }
    auto now = Clock::now();
    if (!reaped && waitpid(child, &status, WNOHANG) == child) {
      reaped = true;
      // What the program left running gets a moment to finish its output, no more.
      deadline = std::min(deadline, now + std::chrono::milliseconds(500));
      graceEnd = deadline;
    }
    if (reaped && (count == 0 || now >= deadline))
      break;
    if (!timedOut && now >= deadline) {
      timedOut = true;
      kill(-child, SIGTERM);
    }
    if (timedOut && !killed && now >= graceEnd) {
      killed = true;
      kill(-child, SIGKILL);
    }
    if (killed && now >= graceEnd + std::chrono::seconds(2))
      break;          // a descriptor held open outside the group
    if (count == 0) { // with no output left, only the end is awaited
      usleep(10000);
      continue;
    }
    if (poll(polled, count, 100) < 0 && errno != EINTR)
      break;
    for (nfds_t i = 0; i < count; ++i) {
      if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      Watched &each = *polledStream[i];
      char buffer[1 << 16];
      ssize_t got = read(each.descriptor, buffer, sizeof buffer);
      if (got > 0) {
        each.stream->take(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(each.descriptor);
        each.descriptor = -1;
      }
    }
  }
  kill(-child, SIGKILL); // whatever the program left running
  if (!reaped)
    waitpid(child, &status, 0);
  if (timedOut)
    return {"timed-out", "-"};
  if (WIFSIGNALED(status)) {
    const char *name = signalName(WTERMSIG(status));
    return {"killed", name ? name : "signal-" + std::to_string(WTERMSIG(status))};
  }
  return {"exited", std::to_string(WEXITSTATUS(status))};
}

#endif

} // namespace

int main(int argc, char **argv) {
  int first = 2;
  const char *stdoutFile = nullptr;
  if (argc > 3 && std::strcmp(argv[2], "--stdout") == 0) {
    stdoutFile = argv[3];
    first = 4;
  } else if (argc > 2 && std::strcmp(argv[2], "--stdout-closed") == 0) {
    stdoutFile = closedStdout;
    first = 3;
  }
  if (argc <= first) {
    std::fputs("usage: runner SECONDS [--stdout FILE | --stdout-closed] COMMAND...\n", stderr);
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#else
  signal(SIGPIPE, SIG_IGN);
#endif
  static Stream out(outputHeadLimit), err(errorHeadLimit);
  Ending ending = run(std::atof(argv[1]), stdoutFile, argv + first, out, err);
  return ending.how ? report(ending, out, err) : 2;
}
