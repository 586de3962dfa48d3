// Runs a program of the tests for the checker on Windows (see run.h): in a job object, which ends
// all that the program started at a limit, and with the checker however it ends. The job counts
// the processor time of all of it; the time that it did not use is taken as waiting, since
// Windows does not tell waiting from a machine too busy to run it.
#include "run.h"
#include "windows_job.h"

#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

// A thread's pipe, where what it reads goes, and its buffer: plain storage of its own, not
// thread_local, which MinGW emulates with a runtime of its own.
struct Reader {
  HANDLE pipe;
  Sink *sink;
  char buffer[1 << 16];
};

DWORD WINAPI readAll(void *context) {
  Reader *reader = static_cast<Reader *>(context);
  DWORD count;
  while (ReadFile(reader->pipe, reader->buffer, sizeof reader->buffer, &count, nullptr) &&
         count > 0)
    reader->sink->take(reader->buffer, count);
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
  case 0xC0000409: // a fast fail, as Visual C++'s abort() and std::terminate end a program
    return SIGABRT;
  default:
    return 0;
  }
}

} // namespace

Ending run(const std::vector<std::string> &command, const std::string &input, const Limits &limits,
           const std::string *stdoutFile, bool stdoutClosed, Sink &out, Sink &err, const Told *told,
           double, const BoxEntry *, bool) {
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
  // What the program tells the checker comes on a pipe of its own, whose handle the program
  // inherits and finds named in its environment.
  HANDLE toldRead = nullptr, toldWrite = nullptr;
  if (told) {
    if (!CreatePipe(&toldRead, &toldWrite, &inherit, 1 << 20)) {
      std::fprintf(stderr, "checker: cannot open the pipe for what the program tells\n");
      return ending;
    }
    SetHandleInformation(toldRead, HANDLE_FLAG_INHERIT, 0);
    SetEnvironmentVariableA(
        told->name,
        std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(toldWrite)))
            .c_str());
  }

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process;
  std::string line = commandLine(command);
  // Whatever the program starts is in the job, and the job ends when the checker does.
  HANDLE job = jobThatEndsWithIt();
  // A crash ends the program with its status, without the dialog box of Windows Error Reporting,
  // which would hold the test until its time limit; the program inherits the mode.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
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
  if (toldWrite) {
    CloseHandle(toldWrite);
    SetEnvironmentVariableA(told->name, nullptr);
  }

  static Reader readers[3]; // 192 KiB of buffers, off the stack
  readers[0] = {outRead, &out, {}};
  readers[1] = {errRead, &err, {}};
  readers[2] = {toldRead, told ? &told->sink : nullptr, {}};
  HANDLE threads[3];
  DWORD threadCount = 0;
  for (Reader &reader : readers)
    if (reader.pipe)
      threads[threadCount++] = CreateThread(nullptr, 0, readAll, &reader, 0, nullptr);

  // The limits, measured a twentieth of the limit of processor time apart, between 5 and 100 ms.
  DWORD step = static_cast<DWORD>(std::clamp(limits.processor / 20, 0.005, 0.1) * 1000);
  ULONGLONG began = GetTickCount64();
  bool timedOut = false;
  while (WaitForSingleObject(process.hProcess, step) == WAIT_TIMEOUT) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION used = {};
    QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &used, sizeof used,
                              nullptr);
    ending.processorSeconds =
        static_cast<double>(used.TotalUserTime.QuadPart + used.TotalKernelTime.QuadPart) / 1e7;
    ending.wallSeconds = static_cast<double>(GetTickCount64() - began) / 1000;
    ending.waitedSeconds = std::max(0.0, ending.wallSeconds - ending.processorSeconds);
    timedOut = true;
    if (ending.processorSeconds >= limits.processor)
      ending.limit = Ending::processor;
    else if (ending.waitedSeconds >= limits.waiting)
      ending.limit = Ending::waiting;
    else if (ending.wallSeconds >= limits.wall)
      ending.limit = Ending::wall;
    else
      timedOut = false;
    if (timedOut)
      break;
  }
  // What the program left running gets a moment to finish its output, no more.
  if (!timedOut)
    WaitForMultipleObjects(threadCount, threads, TRUE, 500);
  TerminateJobObject(job, 1);
  // A reader still waiting on a pipe that nothing writes to any more is woken, so that none
  // outlives the run, whose sinks it writes to.
  if (WaitForMultipleObjects(threadCount, threads, TRUE, 5000) != WAIT_OBJECT_0)
    for (DWORD i = 0; i < threadCount; ++i)
      if (WaitForSingleObject(threads[i], 0) != WAIT_OBJECT_0) {
        CancelSynchronousIo(threads[i]);
        WaitForSingleObject(threads[i], 1000);
      }
  for (DWORD i = 0; i < threadCount; ++i)
    CloseHandle(threads[i]);
  for (HANDLE pipe : {outRead, errRead, toldRead})
    if (pipe)
      CloseHandle(pipe);
  CloseHandle(job);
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

void endWithTheChecker(const std::string &) {}
