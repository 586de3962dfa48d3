// The processes that grade starts (see processes.h).
#include "processes.h"

#include "box.h"

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t asked = 0;

} // namespace

bool endAsked() { return asked != 0; }

#ifdef _WIN32
#include "windows_job.h"

namespace {

// The command line that Windows' C runtime splits back into the words given.
std::wstring commandLine(const std::vector<std::string> &command) {
  std::wstring line;
  for (const std::string &word : command) {
    std::wstring wide(word.size() + 1, L'\0');
    int length =
        MultiByteToWideChar(CP_UTF8, 0, word.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    if (!line.empty())
      line += L' ';
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : wide) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

} // namespace

std::optional<Process> start(const std::vector<std::string> &command,
                             const std::filesystem::path &log, const BoxEntry *) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "grade: cannot open the log %s\n", log.string().c_str());
    return std::nullopt;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION started;
  std::wstring line = commandLine(command);
  HANDLE job = jobThatEndsWithIt();
  bool ok =
      CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                     nullptr, nullptr, &startup, &started);
  CloseHandle(out);
  CloseHandle(in);
  if (!ok) {
    std::fprintf(stderr, "grade: cannot run %s (error %lu)\n", command[0].c_str(), GetLastError());
    CloseHandle(job);
    return std::nullopt;
  }
  AssignProcessToJobObject(job, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  return Process{started.hProcess, job};
}

std::optional<int> ended(Process &process) {
  if (WaitForSingleObject(process.process, 0) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD status = 1;
  GetExitCodeProcess(process.process, &status);
  CloseHandle(process.process);
  CloseHandle(process.job); // and what it left running
  return static_cast<int>(status);
}

void stop(Process &process) {
  TerminateJobObject(process.job, 1);
  WaitForSingleObject(process.process, INFINITE);
  ended(process);
}

BOOL WINAPI askToEnd(DWORD event) {
  asked = 1;
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

void endOnSignals() { SetConsoleCtrlHandler(askToEnd, TRUE); }

#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<Process> start(const std::vector<std::string> &command,
                             const std::filesystem::path &log, const BoxEntry *box) {
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::fprintf(stderr, "grade: cannot open the log %s: %s\n", log.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  std::vector<char *> arguments;
  for (const std::string &word : command)
    arguments.push_back(const_cast<char *>(word.c_str()));
  arguments.push_back(nullptr);
  // The words of a failed start, made before the fork: grade's other threads may hold the locks
  // of the C library, which the child then must not take.
  std::string cannotRun = "grade: cannot run " + command[0] + "\n";
  pid_t started = fork();
  if (started == 0) {
    setsid();
    std::signal(SIGPIPE, SIG_DFL);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    const char *failed = nullptr;
    if (box && !box->enter(failed)) {
      if (write(2, failed, std::strlen(failed)) < 0 || write(2, "\n", 1) < 0) {
      }
      _exit(127);
    }
    execv(arguments[0], arguments.data());
    if (write(2, cannotRun.data(), cannotRun.size()) < 0) {
    }
    _exit(127);
  }
  close(out);
  if (started < 0) {
    std::perror("grade: fork");
    return std::nullopt;
  }
  return Process{started, 0};
}

std::optional<int> ended(Process &process) {
  int status;
  if (waitpid(process.process, &status, WNOHANG) != process.process)
    return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stop(Process &process) {
  // Asked first, so that a compiler takes its files away and CTest's checkers end their runs.
  kill(-process.process, SIGTERM);
  for (int waited = 0; waited < 100 && !ended(process); ++waited)
    usleep(20000);
  kill(-process.process, SIGKILL);
  waitpid(process.process, nullptr, 0);
}

extern "C" void askToEnd(int) { asked = 1; }

void endOnSignals() {
  for (int each : {SIGINT, SIGTERM, SIGHUP})
    std::signal(each, askToEnd);
  // A reader of grade's output that goes away fails a write, and ends nothing midway.
  std::signal(SIGPIPE, SIG_IGN);
}
#endif
