// Runs a program of the tests for the checker: with a time limit, in a process group of its own
// (a job object on Windows) so that the limit ends all that it started, with its standard input
// from a file, and its standard output and standard error handed on as they come.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How a program ended: by itself with a status, killed by a signal, or at the time limit.
struct Ending {
  enum How { exited, killed, timedOut, notStarted } how = notStarted;
  int status = 0;
  int signal = 0;          // where killed (see signals.h)
  long maxResidentKiB = 0; // of the program and what it waited for, where the system says
};

// What takes a stream of the program's output as it comes.
class Sink {
public:
  virtual void take(const char *data, std::size_t size) = 0;

protected:
  ~Sink() = default;
};

// Runs the command with its standard input from the file input (none where it is empty), its
// standard output to out, or to the file stdoutFile, or closed, and its standard error to err. At
// the limit, in seconds, the program and all it started are asked to end, and ended a second
// later.
Ending run(const std::vector<std::string> &command, const std::string &input, double limit,
           const std::string *stdoutFile, bool stdoutClosed, Sink &out, Sink &err);

// Sees to it that a Ctrl-C, SIGTERM or SIGHUP that ends the checker ends the program's group
// first (on Windows the job object does it).
void endWithTheChecker();
