// Runs a program of the tests for the checker on a POSIX system (see run.h). Between the checker
// and the program stands a guard, a process of its own that holds the read end of a pipe whose
// write end only the checker holds: that pipe closes when the checker is done with the run, and
// when the checker ends, even by SIGKILL, and the guard then ends all that the program started.
// On Linux the guard is the subreaper of the program, so whatever the program starts stays below
// it, whatever group or session it moves to. The guard keeps the limits of the run (run.h): on
// Linux it reads the processor time and the state of each process below it from /proc; elsewhere
// each process has its own limit of processor time, and all time counts as waiting.
#include "run.h"

#include "box.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <dirent.h>
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// What the guard tells the checker as the program starts: its process, and where the guard could
// not become its subreaper, why (an errno).
struct Started {
  pid_t program;
  int noSubreaper;
};

// What the guard tells the checker of the program's end: how it ended, what it used, and the
// limit at which the guard ended it, where it did.
struct Exit {
  int status;
  long maxResidentKiB;
  double processorSeconds, waitedSeconds, wallSeconds;
  bool limited;
  Ending::Limit limit;
};

// The checker's end of the pipe to the guard, and the guard, for a signal that ends the checker.
volatile std::sig_atomic_t lifeline = -1;
volatile std::sig_atomic_t guardProcess = 0;

const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The guard ends all that the program started once the pipe closes; the checker ends after it.
// Where the checker says that a signal ended it, for the summary after the tests: a file, named
// before any signal comes, since a handler may only write.
char endedNote[4096] = "";

extern "C" void endRunAndDie(int signal) {
  if (lifeline >= 0)
    close(lifeline);
  if (guardProcess > 0)
    waitpid(guardProcess, nullptr, 0);
  if (endedNote[0] != '\0') {
    const char *said = signal == SIGINT    ? "its checker was ended by SIGINT, as by a Ctrl-C\n"
                       : signal == SIGTERM ? "its checker was ended by SIGTERM, from outside\n"
                                           : "its checker was ended by SIGHUP, from outside\n";
    int note = open(endedNote, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (note >= 0) {
      if (write(note, said, std::strlen(said)) < 0) {
      }
      close(note);
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

#ifdef __linux__
// A file of /proc, read with plain reads: its process may end while it is read.
std::string readProc(const std::string &path) {
  std::string text;
  int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return text;
  char piece[4096];
  ssize_t got;
  while ((got = read(file, piece, sizeof piece)) > 0)
    text.append(piece, static_cast<std::size_t>(got));
  close(file);
  return text;
}
#endif

// A process as /proc tells it: its parent, its session, its state, and its processor time and that
// of the children it waited for, in clock ticks.
struct ProcEntry {
  pid_t parent, session;
  char state;
  double ticks;
};

// Every process of the machine; on Linux only.
std::map<pid_t, ProcEntry> processes() {
  std::map<pid_t, ProcEntry> all;
#ifdef __linux__
  if (DIR *proc = opendir("/proc")) {
    while (dirent *entry = readdir(proc)) {
      pid_t process = static_cast<pid_t>(std::atol(entry->d_name));
      if (process <= 0)
        continue;
      std::string text = readProc(std::string("/proc/") + entry->d_name + "/stat");
      std::size_t name = text.rfind(')'); // the command's name may hold blanks and parentheses
      if (name == std::string::npos || name + 4 >= text.size())
        continue;
      // After the name: state, parent, group, session, ..., utime, stime, cutime and cstime, the
      // 12th to 15th.
      const char *field = text.c_str() + name + 2;
      ProcEntry read{0, 0, *field, 0};
      for (int index = 0; index < 15 && *field; ++index) {
        if (index == 1)
          read.parent = static_cast<pid_t>(std::atol(field));
        if (index == 3)
          read.session = static_cast<pid_t>(std::atol(field));
        if (index >= 11)
          read.ticks += std::atof(field);
        field = std::strchr(field, ' ');
        field = field ? field + 1 : "";
      }
      all[process] = read;
    }
    closedir(proc);
  }
#endif
  return all;
}

// What tells the processes of a run, in the guard: the guard, below which they are, where it is
// their subreaper; the program, whose session they are in unless they leave it; and a pipe whose
// write end only they hold, which they inherit unless they close it.
struct Run {
  pid_t guard = 0, program = 0;
  ino_t mark = 0; // where the guard is no subreaper; 0 where what leaves the session is below it
};
Run run{};

// Whether the process holds the pipe of the run, as /proc tells.
bool holdsMark(pid_t process) {
#ifdef __linux__
  std::string folder = "/proc/" + std::to_string(process) + "/fd";
  std::string wanted = "pipe:[" + std::to_string(run.mark) + "]";
  if (DIR *descriptors = opendir(folder.c_str())) {
    bool holds = false;
    char target[64];
    while (dirent *entry = readdir(descriptors)) {
      ssize_t length = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target);
      holds = holds ||
              (length == static_cast<ssize_t>(wanted.size()) &&
               wanted.compare(0, wanted.size(), target, static_cast<std::size_t>(length)) == 0);
    }
    closedir(descriptors);
    return holds;
  }
#else
  (void)process;
#endif
  return false;
}

// The processes of the run in the table, ended or not: those below the guard and those in the
// program's session; and, where asked, those that hold the run's pipe, which takes reading the
// descriptors of every process.
std::vector<pid_t> ofTheRun(const std::map<pid_t, ProcEntry> &table, bool byMark) {
  std::multimap<pid_t, pid_t> children;
  for (const auto &each : table)
    children.emplace(each.second.parent, each.first);
  std::set<pid_t> found;
  std::vector<pid_t> toVisit = {run.guard};
  for (const auto &each : table)
    if (each.first != run.guard && ((run.program > 0 && each.second.session == run.program) ||
                                    (byMark && run.mark != 0 && holdsMark(each.first))))
      toVisit.push_back(each.first);
  while (!toVisit.empty()) {
    pid_t process = toVisit.back();
    toVisit.pop_back();
    if (process != run.guard && !found.insert(process).second)
      continue;
    for (auto child = children.equal_range(process); child.first != child.second; ++child.first)
      toVisit.push_back(child.first->second);
  }
  return {found.begin(), found.end()};
}

bool hasEnded(const ProcEntry &process) { return process.state == 'Z' || process.state == 'X'; }

// Whether nothing of the run is left: where the guard is their subreaper, every process of the run
// is below it, and it has no child, ended or not. It then need not read the processes of the
// machine.
bool nothingLeft() {
  siginfo_t info{};
  return run.mark == 0 && waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 &&
         errno == ECHILD;
}

// The processes of the run that have not ended, each with its command line; on Linux only.
std::map<pid_t, std::string> descendants() {
  std::map<pid_t, std::string> named;
  if (nothingLeft())
    return named;
  std::map<pid_t, ProcEntry> table = processes();
  for (pid_t process : ofTheRun(table, true)) {
    if (hasEnded(table[process]))
      continue;
    // The arguments end in NULs, and a path may hold blanks: the program's name is the first
    // argument without its folders.
    std::string line = readProc("/proc/" + std::to_string(process) + "/cmdline");
    while (!line.empty() && line.back() == '\0')
      line.pop_back();
    std::size_t folders = line.rfind('/', line.find('\0'));
    if (folders != std::string::npos)
      line.erase(0, folders + 1);
    std::replace(line.begin(), line.end(), '\0', ' ');
    named[process] = line;
  }
  return named;
}

// What the guard measures of the run: the processor time of all of it, and whether any of it
// runs, can run, or is held up by the machine or from outside (a page to read in, a stop): not
// waiting by its own choice.
struct Measured {
  double processorSeconds;
  bool busy;
  long processes; // that have not ended
};

// The processor time of the processes that the guard waited for.
double reapedSeconds() {
  rusage reaped{};
  getrusage(RUSAGE_CHILDREN, &reaped);
  return static_cast<double>(reaped.ru_utime.tv_sec + reaped.ru_stime.tv_sec) +
         static_cast<double>(reaped.ru_utime.tv_usec + reaped.ru_stime.tv_usec) / 1e6;
}

Measured measure() {
  double seconds = reapedSeconds();
#ifdef __linux__
  static const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::map<pid_t, ProcEntry> table = processes();
  bool busy = false;
  long running = 0;
  for (pid_t process : ofTheRun(table, false)) {
    const ProcEntry &each = table[process];
    seconds += each.ticks / ticksPerSecond;
    busy = busy || std::strchr("RDTtW", each.state) != nullptr;
    running += !hasEnded(each);
  }
  return {seconds, busy, running};
#else
  return {seconds, false, 0};
#endif
}

void signalAll(int signal) {
  std::map<pid_t, std::string> all = descendants();
  kill(-run.program, signal);
  kill(run.program, signal);
  for (const auto &each : all)
    kill(each.first, signal);
}

// In the program's process: its group, its standard streams, and the command.
[[noreturn]] void startProgram(const std::vector<std::string> &command, const std::string &input,
                               const std::string *stdoutFile, bool stdoutClosed, int out, int err,
                               int told, const char *toldName, const BoxEntry *box, pid_t guard,
                               const sigset_t &mask, double processorLimit, int mark) {
  // A session of its own: no terminal to write to, and its own process group, which a signal to
  // the group of CTest and the checker does not reach.
  setsid();
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != guard)
    _exit(127);
#endif
  (void)guard;
  // Each process's own limit of processor time, a second past the run's: where the guard can read
  // the processor time of the run, it ends the run first.
  rlim_t seconds = static_cast<rlim_t>(std::ceil(processorLimit)) + 1;
  rlimit processor{};
  if (getrlimit(RLIMIT_CPU, &processor) == 0 &&
      (processor.rlim_max == RLIM_INFINITY || processor.rlim_max > seconds + 1)) {
    processor = {seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &processor);
  }
  for (int each = 1; each < NSIG; ++each)
    if (each != SIGKILL && each != SIGSTOP)
      std::signal(each, SIG_DFL);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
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
    dup2(out, 1);
  }
  dup2(err, 2);
  const char *failed = nullptr;
  if (box && !box->enter(failed)) {
    std::fprintf(stderr, "checker: %s: %s\n", failed, std::strerror(errno));
    _exit(127);
  }
  int kept = 3; // the first descriptor closed
  if (told >= 0) {
    dup2(told, 3);
    setenv(toldName, "3", 1);
    kept = 4;
  }
  // The run's pipe at the last of the first 64 descriptors, where a program's own rarely go.
  const int markAt = 63;
  if (mark != markAt)
    dup2(mark, markAt);
  for (int descriptor = kept; descriptor < markAt; ++descriptor)
    close(descriptor);
  std::vector<char *> arguments;
  for (const std::string &argument : command)
    arguments.push_back(const_cast<char *>(argument.c_str()));
  arguments.push_back(nullptr);
  execvp(arguments[0], arguments.data());
  std::fprintf(stderr, "checker: cannot run %s: %s\n", arguments[0], std::strerror(errno));
  _exit(127);
}

int childEnded[2] = {-1, -1}; // the guard's own pipe, written to on SIGCHLD, to wake it at once

extern "C" void wakeGuard(int) {
  int saved = errno;
  if (write(childEnded[1], "", 1) < 0) {
  }
  errno = saved;
}

// Ends every process below the guard, however many it starts while it is being ended, and
// reaps them; the program's process group too, where the system cannot tell what is below.
void endAll(pid_t program, int news, bool &reported) {
  for (;;) {
    // What is below is named before anything here ends: without a subreaper, the children of a
    // process that ends leave the guard's tree.
    std::map<pid_t, std::string> left = descendants();
    kill(-program, SIGKILL);
    kill(program, SIGKILL);
    for (const auto &each : left)
      kill(each.first, SIGKILL);
    int status;
    rusage usage{};
    pid_t ended;
    while ((ended = wait4(-1, &status, left.empty() ? 0 : WNOHANG, &usage)) > 0)
      if (ended == program && !reported) {
        // The checker gave up on the run before it ended.
        Exit exit{status, usage.ru_maxrss, 0, 0, 0, true, Ending::wall};
        reported = write(news, &exit, sizeof exit) == sizeof exit;
      }
    if (left.empty() && ended < 0)
      return;
    usleep(1000);
  }
}

// The guard: starts the program, keeps the limits of its run, tells the checker its process and
// how it ended, and once the checker's pipe closes, ends all that is left and then itself.
[[noreturn]] void guard(const std::vector<std::string> &command, const std::string &input,
                        const std::string *stdoutFile, bool stdoutClosed, int out, int err,
                        int told, const char *toldName, const BoxEntry *box, int lifelineEnd,
                        int news, const sigset_t &mask, int graceMilliseconds, const Limits &limits,
                        bool asSubreaper) {
  // A process group of its own, which a SIGKILL or SIGSTOP to the group of CTest and the checker
  // does not reach: the guard outlives them to end the run. A Ctrl-C reaches the checker, and
  // the program may signal its parent; the guard stays to end what the program started,
  // whatever it is sent but SIGKILL and SIGSTOP.
  setpgid(0, 0);
  for (int each = 1; each < NSIG; ++each)
    if (each != SIGKILL && each != SIGSTOP && each != SIGCHLD)
      std::signal(each, SIG_IGN);
#ifdef __linux__
  int noSubreaper = !asSubreaper ? EPERM : prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 ? 0 : errno;
#else
  (void)asSubreaper;
  int noSubreaper = ENOSYS;
#endif
  int mark[2];
  if (pipe(childEnded) != 0 || pipe(mark) != 0)
    _exit(1);
  fcntl(childEnded[0], F_SETFL, O_NONBLOCK);
  fcntl(childEnded[1], F_SETFL, O_NONBLOCK);
  fcntl(mark[0], F_SETFD, FD_CLOEXEC);
  std::signal(SIGCHLD, wakeGuard);
  pid_t self = getpid();
  struct stat markStatus {};
  fstat(mark[0], &markStatus);
  run = {self, 0, noSubreaper != 0 ? markStatus.st_ino : 0};
  auto began = Clock::now();
  pid_t program = fork();
  if (program == 0)
    startProgram(command, input, stdoutFile, stdoutClosed, out, err, told, toldName, box, self,
                 mask, limits.processor, mark[1]);
  run.program = program;
  close(mark[1]);
  // Only the program writes to the checker's pipes, which then close when it and what it started
  // have ended; and nothing keeps CTest waiting on the guard.
  int nowhere = open("/dev/null", O_RDWR);
  for (int descriptor : {0, 1, 2})
    dup2(nowhere, descriptor);
  for (int descriptor : {out, err, told, nowhere})
    if (descriptor > 2)
      close(descriptor);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  bool reported = false;
  Started started{program, noSubreaper};
  if (write(news, &started, sizeof started) != sizeof started || program < 0)
    _exit(1);
  // The run is measured a twentieth of its limit of processor time apart, between 5 and 100 ms.
  const auto step = std::chrono::duration<double>(std::clamp(limits.processor / 20, 0.005, 0.1));
  double waited = 0;
  Measured last = {0, true, 1}; // the program, which has just started
  auto lastMeasured = began;
  bool limited = false;
  Ending::Limit reached = Ending::processor;
  auto killAt = Clock::time_point::max();
  for (;;) {
    pollfd polled[2] = {{lifelineEnd, POLLIN, 0}, {childEnded[0], POLLIN, 0}};
    int ready = poll(
        polled, 2,
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(step).count()) + 1);
    char drained[64];
    while (read(childEnded[0], drained, sizeof drained) > 0) {
    }
    int status;
    rusage usage{};
    pid_t ended;
    while ((ended = wait4(-1, &status, WNOHANG, &usage)) > 0)
      if (ended == program && !reported) {
        // What the program left running, named before anything here ends it, after a moment in
        // which what was already ending can end: a guard below whose checker was killed.
        auto now = Clock::now();
        Exit exit{status,
                  usage.ru_maxrss,
                  std::max(last.processorSeconds,
                           nothingLeft() ? reapedSeconds() : measure().processorSeconds),
                  waited,
                  std::chrono::duration<double>(now - began).count(),
                  limited,
                  reached};
        std::map<pid_t, std::string> left = descendants();
        for (int pause = 0; !left.empty() && pause < graceMilliseconds; pause += 10) {
          usleep(10000);
          left = descendants();
        }
        std::string names;
        for (const auto &each : left)
          names += each.second + '\n';
        reported = write(news, &exit, sizeof exit) == sizeof exit &&
                   write(news, names.data(), names.size()) == static_cast<ssize_t>(names.size());
        close(news);
        news = -1;
      }
    if (ready > 0 && (polled[0].revents & (POLLIN | POLLHUP | POLLERR)))
      break; // the checker is done with the run, or has ended
    if (reported)
      continue;
    // The limits: the first reached asks the program and all it started to end, and a second
    // later they are ended.
    auto now = Clock::now();
    if (now - lastMeasured >= step) {
      Measured measured = measure();
      if (!measured.busy && !last.busy)
        waited += std::chrono::duration<double>(now - lastMeasured).count();
      last = measured;
      lastMeasured = now;
      if (!limited) {
        limited = true;
        if (last.processorSeconds >= limits.processor)
          reached = Ending::processor;
        else if (limits.processes > 0 && last.processes >= limits.processes)
          reached = Ending::processes;
        else if (waited >= limits.waiting)
          reached = Ending::waiting;
        else if (now - began >= std::chrono::duration<double>(limits.wall))
          reached = Ending::wall;
        else
          limited = false;
        if (limited) {
          signalAll(SIGTERM);
          killAt = now + std::chrono::seconds(1);
        }
      }
    }
    if (now >= killAt) {
      signalAll(SIGKILL);
      killAt = now + std::chrono::milliseconds(100);
    }
  }
  endAll(program, news, reported);
  _exit(0);
}

} // namespace

// A Ctrl-C, a SIGTERM or a hang-up that ends the checker ends all that the program started first.
void endWithTheChecker(const std::string &note) {
  if (note.size() < sizeof endedNote)
    std::strcpy(endedNote, note.c_str());
  for (int each : endingSignals)
    std::signal(each, endRunAndDie);
  std::signal(SIGPIPE, SIG_IGN);
}

Ending run(const std::vector<std::string> &command, const std::string &input, const Limits &limits,
           const std::string *stdoutFile, bool stdoutClosed, Sink &out, Sink &err, const Told *told,
           double grace, const BoxEntry *box, bool asSubreaper) {
  Ending ending;
  int outPipe[2] = {-1, -1}, errPipe[2], lifelinePipe[2], newsPipe[2], toldPipe[2] = {-1, -1};
  if ((!stdoutFile && !stdoutClosed && pipe(outPipe) != 0) || pipe(errPipe) != 0 ||
      pipe(lifelinePipe) != 0 || pipe(newsPipe) != 0 || (told && pipe(toldPipe) != 0)) {
    std::perror("checker: pipe");
    return ending;
  }
  for (int descriptor : {outPipe[0], errPipe[0], lifelinePipe[1], newsPipe[0], toldPipe[0]})
    if (descriptor >= 0)
      fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  sigset_t ending_, before;
  sigemptyset(&ending_);
  for (int each : endingSignals)
    sigaddset(&ending_, each);
  sigprocmask(SIG_BLOCK, &ending_, &before);
  pid_t guardId = fork();
  if (guardId < 0) {
    std::perror("checker: fork");
    return ending;
  }
  if (guardId == 0) {
    for (int descriptor : {outPipe[0], errPipe[0], lifelinePipe[1], newsPipe[0], toldPipe[0]})
      if (descriptor >= 0)
        close(descriptor);
    guard(command, input, stdoutFile, stdoutClosed, outPipe[1], errPipe[1], toldPipe[1],
          told ? told->name : nullptr, box, lifelinePipe[0], newsPipe[1], before,
          static_cast<int>(grace * 1000), limits, asSubreaper);
  }
  lifeline = lifelinePipe[1];
  guardProcess = guardId;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  for (int descriptor : {outPipe[1], errPipe[1], lifelinePipe[0], newsPipe[1], toldPipe[1]})
    if (descriptor >= 0)
      close(descriptor);
  Started started{-1, 0};
  if (read(newsPipe[0], &started, sizeof started) != sizeof started)
    started.program = -1;
  pid_t program = started.program;
#ifndef __linux__
  // Where /proc cannot tell the processes of a run, only the program's group is ended.
  if (started.noSubreaper != 0)
    ending.unseen = std::string("the guard of the run cannot be the subreaper of the program here "
                                "(") +
                    std::strerror(started.noSubreaper) +
                    "), and nothing tells the processes that the program starts, so one that "
                    "leaves its process group is not seen once its parent ends";
#endif

  struct Watched {
    int descriptor;
    Sink *sink;
  } watched[] = {
      {outPipe[0], &out}, {errPipe[0], &err}, {toldPipe[0], told ? &told->sink : nullptr}};
  // The guard keeps the limits; the checker gives up on a guard that does not tell of the end
  // well after them, as one that the program stopped.
  auto giveUpAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(limits.wall + 10));
  bool reaped = false;
  Exit exit{};
  std::string leftNames;
  static char buffer[1 << 16];
  while (program > 0) {
    pollfd polled[4];
    Watched *polledStream[4];
    nfds_t polledCount = 0;
    for (Watched &each : watched)
      if (each.descriptor >= 0) {
        polledStream[polledCount] = &each;
        polled[polledCount++] = {each.descriptor, POLLIN, 0};
      }
    nfds_t streams = polledCount;
    if (!reaped)
      polled[polledCount++] = {newsPipe[0], POLLIN, 0};
    if ((streams == 0 && reaped) || Clock::now() >= giveUpAt)
      break; // the guard ends what is left; what the pipes still hold is read below
    if (poll(polled, polledCount, 50) < 0 && errno != EINTR)
      break;
    if (!reaped && polled[polledCount - 1].revents) {
      reaped = read(newsPipe[0], &exit, sizeof exit) == sizeof exit;
      if (!reaped)
        break; // the guard ended without telling
      // What the program left running gets a moment to finish its output, no more.
      giveUpAt = std::min(giveUpAt, Clock::now() + std::chrono::milliseconds(250));
    }
    for (nfds_t i = 0; i < streams; ++i) {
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
  // The guard ends whatever the program left running, and then itself.
  lifeline = -1;
  close(lifelinePipe[1]);
  waitpid(guardId, nullptr, 0);
  guardProcess = 0;
  if (!reaped)
    reaped = read(newsPipe[0], &exit, sizeof exit) == sizeof exit;
  ssize_t got;
  while ((got = read(newsPipe[0], buffer, sizeof buffer)) > 0)
    leftNames.append(buffer, static_cast<std::size_t>(got));
  close(newsPipe[0]);
  // What the pipes still hold, without waiting on a writer that nothing here could end (where the
  // system cannot tell what the program started).
  for (Watched &each : watched) {
    if (each.descriptor < 0)
      continue;
    fcntl(each.descriptor, F_SETFL, O_NONBLOCK);
    while ((got = read(each.descriptor, buffer, sizeof buffer)) > 0)
      each.sink->take(buffer, static_cast<std::size_t>(got));
    close(each.descriptor);
  }
  if (program <= 0)
    return ending;
  if (!reaped) {
    ending.how = Ending::guardLost;
    return ending;
  }
#ifdef __APPLE__
  ending.maxResidentKiB = exit.maxResidentKiB / 1024;
#else
  ending.maxResidentKiB = exit.maxResidentKiB;
#endif
  ending.processorSeconds = exit.processorSeconds;
  ending.waitedSeconds = exit.waitedSeconds;
  ending.wallSeconds = exit.wallSeconds;
  if (exit.limited) {
    ending.how = Ending::timedOut;
    ending.limit = exit.limit;
  } else if (WIFSIGNALED(exit.status)) {
    endedBySignal(ending, WTERMSIG(exit.status));
  } else {
    ending.how = Ending::exited;
    ending.status = WEXITSTATUS(exit.status);
  }
  if (ending.how != Ending::timedOut)
    for (std::size_t at = 0, end; (end = leftNames.find('\n', at)) != std::string::npos;
         at = end + 1)
      ending.left.push_back(leftNames.substr(at, end - at));
  return ending;
}
