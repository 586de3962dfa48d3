// Runs a program of the tests for the checker: with a time limit, with its standard input from a
// file, and its standard output and standard error handed on as they come. Nothing that the
// program starts outlives its run: on POSIX systems a guard process stands between the checker
// and the program, which on Linux becomes the subreaper of all that the program starts, in
// whatever group or session, and elsewhere ends the program's process group; when the program
// has ended, at the time limit, and when the checker ends, however it ends, the guard ends what is
// left (run_posix.cpp). On Windows a job object does it (run_windows.cpp).
#pragma once

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

// The limits of a run, in seconds, as contest judges set theirs: the processor time of the program
// and of all it started, which a machine in trouble does not use up; the time that it may spend
// waiting, where none of its processes runs or can run (asleep, or waiting for input or another
// process); and the wall clock, which only a machine too busy to run it, or a program stopped from
// outside, reaches.
struct Limits {
  double processor, waiting, wall;
  long processes = 0; // at once, of a box that has a limit of them (box.h); none where 0
};
// The limits that a time limit of so many seconds of processor time gives, by the factors that the
// build gives (harness/settings.cmake).
#if !defined(WAITING_FACTOR) || !defined(WALL_FACTOR) || !defined(LEAST_WALL)
#error "the build gives WAITING_FACTOR, WALL_FACTOR and LEAST_WALL, the factors of the limits"
#endif
inline Limits limitsOf(double processorSeconds) {
  return {processorSeconds, WAITING_FACTOR * processorSeconds,
          std::max(WALL_FACTOR * processorSeconds, static_cast<double>(LEAST_WALL))};
}

class BoxEntry; // box.h

// How a program ended: by itself with a status, killed by a signal, or at a limit.
struct Ending {
  // guardLost: the guard of the run ended before it could tell how the program ended, as SIGKILL
  // from the program can end it.
  enum How { exited, killed, timedOut, guardLost, notStarted } how = notStarted;
  // The limit that a run that timed out reached: its processes and its memory are a box's
  // limits, the one held by the guard, the other by the system, which ends a process for it.
  enum Limit { processor, waiting, wall, processes, memory } limit = processor;
  int status = 0;
  int signal = 0;          // where killed (see signals.h)
  long maxResidentKiB = 0; // of the program and what it waited for, where the system says
  // The processor time that the program and all it started used, the time it spent waiting and
  // on the wall clock, in seconds, where the system says.
  double processorSeconds = 0, waitedSeconds = 0, wallSeconds = 0;
  // What the program left running after it ended, each by its command line, where the system
  // tells (Linux); all of it has been ended since. On Linux the processes of a run are those
  // below its guard, the subreaper of all of them where the system allows one; those in the
  // program's session; and those that hold a pipe that the program inherits, where the system
  // refuses a subreaper (as qemu-user does).
  std::vector<std::string> left;
  // Why what the program starts outside its process group is not seen, where it is not: the
  // system neither has a subreaper nor tells the processes of a run.
  std::string unseen;
};

// Sets how a run ended whose program a signal ended: SIGXCPU, which a process's own limit of
// processor time sends, where the guard read the run's time too late to end it first, is the
// run's processor limit; any other signal killed it.
inline void endedBySignal(Ending &ending, int signal) {
#ifdef SIGXCPU
  if (signal == SIGXCPU) {
    ending.how = Ending::timedOut;
    ending.limit = Ending::processor;
    return;
  }
#endif
  ending.how = Ending::killed;
  ending.signal = signal;
}

// What takes a stream of the program's output as it comes.
class Sink {
public:
  virtual void take(const char *data, std::size_t size) = 0;

protected:
  ~Sink() = default;
};

// What the program tells the checker apart from its output: a descriptor of its own, named in its
// environment as <name> (on POSIX systems its number, 3; on Windows, the handle), whose bytes go
// to the sink. The lines of guesser_calls (call_line.h) come this way, and what a bash script
// (lib.sh) finds itself.
struct Told {
  const char *name;
  Sink &sink;
};

// Runs the command with its standard input from the file input (none where it is empty), its
// standard output to out, or to the file stdoutFile, or closed, and its standard error to err. At
// a limit the program and all it started are asked to end, and ended a second later. The program
// runs in a session of its own, with no terminal to write to. What the program left running is
// named after a grace of that many seconds, in which what is already ending can end, as a guard
// below whose checker was killed does. Where a box is given (POSIX systems), the program takes on
// its user, limits and cgroups (box.h) as it starts. asSubreaper false runs it as on a system
// whose guard cannot be its subreaper, for the checker's own tests.
Ending run(const std::vector<std::string> &command, const std::string &input, const Limits &limits,
           const std::string *stdoutFile, bool stdoutClosed, Sink &out, Sink &err,
           const Told *told = nullptr, double grace = 0.25, const BoxEntry *box = nullptr,
           bool asSubreaper = true);

// Sees to it that a Ctrl-C, SIGTERM or SIGHUP that ends the checker ends all that the program
// started before the checker ends (on Windows the job object does it).
// note: the file in which it says, for the summary after the tests, which signal ended it (none
// where empty).
void endWithTheChecker(const std::string &note);
