// Runs a program of the tests for the checker (see run.h).
#include "run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

#ifdef _WIN32

namespace {

// The command line that the C runtime of the program splits back into these arguments.
std::string commandLine(const std::vector<std::string> &arguments) {
  std::string line;
  for (const std::string &text : arguments) {
    if (!line.empty())
      line += ' ';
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
  Sink *sink;
};

DWORD WINAPI readAll(void *context) {
  Reader *reader = static_cast<Reader *>(context);
  static thread_local char buffer[1 << 16];
  DWORD count;
  while (ReadFile(reader->pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
    reader->sink->take(buffer, count);
  return 0;
}

// The signal that a Windows exception code stands for, where it stands for one, else 0.
int signalOf(DWORD code) {
  switch (code) {
  case 0xC0000005: // an access violation
  case 0xC00000FD: // a stack overflow
    return SIGSEGV;
  case 0xC0000094: // an integer division by zero
    return SIGFPE;
  case 0xC000001D: // an illegal instruction
    return SIGILL;
  default:
    return 0;
  }
}

} // namespace

Ending run(const std::vector<std::string> &command, const std::string &input, double limit,
           const std::string *stdoutFile, bool stdoutClosed, Sink &out, Sink &err) {
  Ending ending;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead, errWrite;
  if (stdoutClosed) {
    outWrite = INVALID_HANDLE_VALUE;
  } else if (stdoutFile) {
    outWrite = CreateFileA(stdoutFile->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
  } else if (CreatePipe(&outRead, &outWrite, &inherit, 1 << 20)) {
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE in = CreateFileA(input.empty() ? "NUL" : input.c_str(), GENERIC_READ, FILE_SHARE_READ,
                          &inherit, OPEN_EXISTING, 0, nullptr);
  if (outWrite == nullptr || (outWrite == INVALID_HANDLE_VALUE && !stdoutClosed) ||
      in == INVALID_HANDLE_VALUE || !CreatePipe(&errRead, &errWrite, &inherit, 1 << 20)) {
    std::fprintf(stderr, "checker: cannot open the program's standard streams\n");
    return ending;
  }
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process;
  std::string line = commandLine(command);
  // Whatever the program starts is in the job, and the job ends when the checker does.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "checker: cannot run %s (error %lu)\n", command[0].c_str(),
                 GetLastError());
    return ending;
  }
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  if (outWrite != INVALID_HANDLE_VALUE)
    CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(in);

  Reader readers[] = {{outRead, &out}, {errRead, &err}};
  HANDLE threads[2];
  DWORD threadCount = 0;
  for (Reader &reader : readers)
    if (reader.pipe)
      threads[threadCount++] = CreateThread(nullptr, 0, readAll, &reader, 0, nullptr);

  DWORD milliseconds = static_cast<DWORD>(limit * 1000);
  bool timedOut = WaitForSingleObject(process.hProcess, milliseconds) == WAIT_TIMEOUT;
  // What the program left running gets a moment to finish its output, no more.
  if (!timedOut)
    WaitForMultipleObjects(threadCount, threads, TRUE, 500);
  TerminateJobObject(job, 1);
  WaitForMultipleObjects(threadCount, threads, TRUE, 5000);
  if (timedOut) {
    ending.how = Ending::timedOut;
    return ending;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  if (int signal = signalOf(status)) {
    ending.how = Ending::killed;
    ending.signal = signal;
    return ending;
  }
  ending.how = Ending::exited;
  ending.status = static_cast<int>(status);
  return ending;
}

void endWithTheChecker() {}

#else

namespace {

using Clock = std::chrono::steady_clock;

// The group of the program that runs, which a signal to the checker ends before the checker.
volatile std::sig_atomic_t runningGroup = 0;

extern "C" void endGroupAndDie(int signal) {
  if (runningGroup > 0)
    kill(-static_cast<pid_t>(runningGroup), SIGKILL);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

// A Ctrl-C, a time limit or a hang-up that ends the checker ends the program's group first.
void endWithTheChecker() {
  for (int each : endingSignals)
    std::signal(each, endGroupAndDie);
  std::signal(SIGPIPE, SIG_IGN);
}

Ending run(const std::vector<std::string> &command, const std::string &input, double limit,
           const std::string *stdoutFile, bool stdoutClosed, Sink &out, Sink &err) {
  Ending ending;
  int outPipe[2] = {-1, -1}, errPipe[2];
  if ((!stdoutFile && !stdoutClosed && pipe(outPipe) != 0) || pipe(errPipe) != 0) {
    std::perror("checker: pipe");
    return ending;
  }
  for (int descriptor : {outPipe[0], errPipe[0]})
    if (descriptor >= 0)
      fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  sigset_t ending_, before;
  sigemptyset(&ending_);
  for (int each : endingSignals)
    sigaddset(&ending_, each);
  sigprocmask(SIG_BLOCK, &ending_, &before);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    std::perror("checker: fork");
    return ending;
  }
  if (child == 0) {
    // A group of its own, so that the time limit ends all that the program started; and where
    // the system allows it, the end of the checker ends the program too.
    setpgid(0, 0);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(127);
#endif
    (void)parent;
    for (int each : endingSignals)
      std::signal(each, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    if (in < 0) {
      std::perror(input.c_str());
      _exit(127);
    }
    dup2(in, 0);
    if (stdoutClosed) {
      close(1);
    } else if (stdoutFile) {
      int file = open(stdoutFile->c_str(), O_WRONLY);
      if (file < 0) {
        std::perror(stdoutFile->c_str());
        _exit(127);
      }
      dup2(file, 1);
    } else {
      dup2(outPipe[1], 1);
    }
    dup2(errPipe[1], 2);
    for (int descriptor = 3; descriptor < 64; ++descriptor)
      close(descriptor);
    std::vector<char *> arguments;
    for (const std::string &argument : command)
      arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    std::fprintf(stderr, "checker: cannot run %s: %s\n", arguments[0], std::strerror(errno));
    _exit(127);
  }
  setpgid(child, child);
  runningGroup = child;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (outPipe[1] >= 0)
    close(outPipe[1]);
  close(errPipe[1]);

  struct Watched {
    int descriptor;
    Sink *sink;
  } watched[] = {{outPipe[0], &out}, {errPipe[0], &err}};
  auto deadline = Clock::now() +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  // Asked to end at the limit, the program and what it started get a second to clean up.
  auto killAt = deadline + std::chrono::seconds(1);
  bool timedOut = false, reaped = false;
  int status = 0;
  rusage usage{};
  static char buffer[1 << 16];
  for (;;) {
    pollfd polled[2];
    Watched *polledStream[2];
    nfds_t polledCount = 0;
    for (Watched &each : watched)
      if (each.descriptor >= 0) {
        polledStream[polledCount] = &each;
        polled[polledCount++] = {each.descriptor, POLLIN, 0};
      }
    auto now = Clock::now();
    if (!reaped && wait4(child, &status, WNOHANG, &usage) == child) {
      reaped = true;
      // What the program left running gets a moment to finish its output, no more.
      deadline = std::min(deadline, now + std::chrono::milliseconds(500));
      killAt = deadline;
    }
    if (polledCount == 0 && reaped)
      break;
    if (!timedOut && !reaped && now >= deadline) {
      timedOut = true;
      kill(-child, SIGTERM);
    }
    if (now >= killAt) {
      kill(-child, SIGKILL);
      if (!reaped) {
        wait4(child, &status, 0, &usage);
        reaped = true;
      }
      break; // what is left in the pipes is read below
    }
    if (polledCount == 0) {
      usleep(10000);
      continue;
    }
    if (poll(polled, polledCount, 50) < 0 && errno != EINTR)
      break;
    for (nfds_t i = 0; i < polledCount; ++i) {
      if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      Watched &each = *polledStream[i];
      ssize_t got = read(each.descriptor, buffer, sizeof buffer);
      if (got > 0)
        each.sink->take(buffer, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR) {
        close(each.descriptor);
        each.descriptor = -1;
      }
    }
  }
  kill(-child, SIGKILL); // whatever the program left running
  runningGroup = 0;
  // What the pipes still hold, without waiting on a writer outside the group.
  for (Watched &each : watched) {
    if (each.descriptor < 0)
      continue;
    fcntl(each.descriptor, F_SETFL, O_NONBLOCK);
    ssize_t got;
    while ((got = read(each.descriptor, buffer, sizeof buffer)) > 0)
      each.sink->take(buffer, static_cast<std::size_t>(got));
    close(each.descriptor);
  }
#ifdef __APPLE__
  ending.maxResidentKiB = usage.ru_maxrss / 1024;
#else
  ending.maxResidentKiB = usage.ru_maxrss;
#endif
  if (timedOut) {
    ending.how = Ending::timedOut;
  } else if (WIFSIGNALED(status)) {
    ending.how = Ending::killed;
    ending.signal = WTERMSIG(status);
  } else {
    ending.how = Ending::exited;
    ending.status = WEXITSTATUS(status);
  }
  return ending;
}

#endif
