// The processes that grade starts: a command with nothing for its standard input and its
// output and standard error in a log file, in a session of its own with no terminal (on POSIX
// systems), or in a job (on Windows), so that it can be ended with all that it started, which no
// signal to the grader's group reaches.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
using ProcessHandle = void *;
#else
using ProcessHandle = int;
#endif

struct Process {
  ProcessHandle process{}, job{};
};

class BoxEntry; // box.h

// Starts the command, or says why it cannot on standard error; in the box given, where one is
// (POSIX systems), whose user, limits and cgroups the command takes on as it starts.
std::optional<Process> start(const std::vector<std::string> &command,
                             const std::filesystem::path &log, const BoxEntry *box = nullptr);
// Where the process has ended, its exit status (on POSIX systems 128 and the signal that killed
// it); else nothing, at once.
std::optional<int> ended(Process &process);
// Ends the process and all that it started, and waits for it; on POSIX systems it asks them to
// end first, and ends them two seconds later.
void stop(Process &process);

// From here on a Ctrl-C, a SIGTERM or a hang-up (on Windows a Ctrl-C or Ctrl-Break) asks the
// grading to end, which its processes, in sessions of their own, would not hear: whether it was.
void endOnSignals();
bool endAsked();
