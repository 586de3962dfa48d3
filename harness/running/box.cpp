// The box of a grading (see box.h), on POSIX systems; its cgroups on Linux. On Windows there is
// none: a grading there runs each program in a job object.
#include "box.h"
#include "files.h"

#ifdef _WIN32
std::vector<std::string> boxed(const Box &, const std::vector<std::string> &command) {
  return command;
}
BoxEntry::BoxEntry(const Box &) : user(-1), group(-1), processesNow(0) {}
BoxEntry::~BoxEntry() = default;
bool BoxEntry::enter(const char *&) const { return true; }
std::vector<std::string> makeCgroups(const std::string &, const BoxLimits &) { return {}; }
void removeCgroups(const std::vector<std::string> &) {}
std::vector<std::string> makeCgroupsBelow(const std::vector<std::string> &, const std::string &,
                                          const BoxLimits &) {
  return {};
}
BoxEvents eventsOf(const std::vector<std::string> &) { return {}; }
int lockUser(long) { return -1; }
bool takeFreeUser(Box &) { return true; }
#else

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The machine's folders that a box reads, as they are: the system's programs, libraries and
// settings. A folder that is a link, as /bin is on most systems now, stays one.
const char *const systemFolders[] = {"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                     "/lib64", "/libx32", "/etc",  "/opt"};
// What a box must not read of them, even as root: the passwords' hashes and the keys of the
// machine.
const char *const hiddenFiles[] = {"/etc/shadow", "/etc/shadow-", "/etc/gshadow", "/etc/gshadow-",
                                   "/etc/sudoers"};
const char *const hiddenFolders[] = {"/etc/ssh", "/etc/sudoers.d", "/etc/ssl/private"};

std::string bytes(unsigned long long count) { return std::to_string(count); }

// The number, written into text, without the C library's formatting, which a child of a process
// with threads may not use.
void writeNumber(long value, char *text) {
  char digits[24];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = 0; i < length; ++i)
    text[i] = digits[length - 1 - i];
  text[length] = '\n';
  text[length + 1] = '\0';
}

// Sets the limit, both its soft and hard values, or, for the processor time, the soft one and the
// hard some seconds later: the soft one ends a process by SIGXCPU, which tells why, the hard one by
// SIGKILL, which does not. clang++'s crash handler takes a second of its own before SIGXCPU ends
// it.
bool setLimit(int resource, rlim_t value) {
  constexpr rlim_t crashHandlerSeconds = 10;
  rlimit limit{value, resource == RLIMIT_CPU ? value + crashHandlerSeconds : value};
  rlimit now{};
  if (getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY && now.rlim_max < value)
    limit = {now.rlim_max, now.rlim_max};
  return setrlimit(resource, &limit) == 0;
}

// How many processes the user runs now, as /proc tells; 0 where it cannot.
long processesOf(uid_t user) {
  long count = 0;
  std::error_code error;
  for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
    struct stat status {};
    if (std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])) &&
        stat(entry.path().c_str(), &status) == 0 && status.st_uid == user)
      ++count;
  }
  return count;
}

bool writeFile(const fs::path &path, const std::string &text) {
  std::ofstream file(path);
  file << text;
  file.close();
  return static_cast<bool>(file);
}

// The count that a cgroup's file of events gives a key, as "max 3" or "oom_kill 1".
long eventCount(const fs::path &file, const std::string &key) {
  std::istringstream lines(readWhole(file));
  std::string name;
  long count;
  while (lines >> name >> count)
    if (name == key)
      return count;
  return 0;
}

} // namespace

int lockUser(long user) {
  // In root's own file: the process holds it open, and its programs do not inherit it.
  std::string lock = "/tmp/grade-run-" + std::to_string(user) + ".lock";
  int file = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (file >= 0 && flock(file, LOCK_EX | LOCK_NB) == 0)
    return file;
  if (file >= 0)
    close(file);
  return -1;
}

bool takeFreeUser(Box &box) {
  if (box.lastUser <= box.user)
    return true;
  for (int round = 0; round < 6000; ++round) {
    for (long user = box.user; user <= box.lastUser; ++user)
      if (lockUser(user) >= 0) {
        box.user = user;
        box.lastUser = user;
        return true;
      }
    usleep(10000);
  }
  return false;
}

std::vector<std::string> boxed(const Box &box, const std::vector<std::string> &command) {
  if (box.bwrap.empty())
    return command;
  std::vector<std::string> words = {box.bwrap};
  if (box.network.empty())
    words.push_back("--unshare-all");
  else // all but the network, whose namespace the box joins
    words.insert(words.end(), {"--unshare-user-try", "--unshare-ipc", "--unshare-pid",
                               "--unshare-uts", "--unshare-cgroup-try"});
  words.insert(words.end(), {"--die-with-parent", "--new-session"});
  std::error_code error;
  for (const char *folder : systemFolders) {
    if (fs::is_symlink(folder, error))
      words.insert(words.end(), {"--symlink", fs::read_symlink(folder, error).string(), folder});
    else if (fs::is_directory(folder, error))
      words.insert(words.end(), {"--ro-bind", folder, folder});
  }
  for (const char *file : hiddenFiles)
    if (fs::exists(file, error))
      words.insert(words.end(), {"--ro-bind", "/dev/null", file});
  for (const char *folder : hiddenFolders)
    if (fs::is_directory(folder, error))
      words.insert(words.end(), {"--tmpfs", folder});
  words.insert(words.end(), {"--proc", "/proc", "--dev", "/dev"});
  // Its memory for files: /tmp and /dev/shm, each within the scratch's size.
  for (const char *scratch : {"/tmp", "/dev/shm"})
    words.insert(words.end(),
                 {"--size", bytes(box.limits.scratchBytes), "--perms", "1777", "--tmpfs", scratch});
  for (const std::string &folder : box.shown)
    words.insert(words.end(), {"--ro-bind", folder, folder});
  for (const std::string &folder : box.written)
    words.insert(words.end(), {"--bind", folder, folder});
  words.insert(words.end(), {"--chdir", box.workingFolder.empty() ? "/tmp" : box.workingFolder,
                             "--setenv", "TMPDIR", "/tmp", "--setenv", "HOME", "/tmp", "--"});
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

BoxEntry::BoxEntry(const Box &box)
    : user(box.user), group(box.group), limits(box.limits),
      processesNow(box.user < 0 ? processesOf(geteuid()) : 0) {
  for (const std::string &cgroup : box.cgroups)
    joined.push_back((fs::path(cgroup) / "cgroup.procs").string());
  if (!box.network.empty())
    network = open(box.network.c_str(), O_RDONLY | O_CLOEXEC);
}

BoxEntry::~BoxEntry() {
  if (network >= 0)
    close(network);
}

bool BoxEntry::enter(const char *&failed) const {
  char pid[32];
  writeNumber(static_cast<long>(getpid()), pid);
  for (const std::string &procs : joined) {
    int file = open(procs.c_str(), O_WRONLY | O_CLOEXEC);
    bool wrote = file >= 0 && write(file, pid, std::strlen(pid)) > 0;
    if (file >= 0)
      close(file);
    if (!wrote) {
      failed = "cannot join a cgroup of the box";
      return false;
    }
  }
#ifdef __linux__
  if (network >= 0 && setns(network, CLONE_NEWNET) != 0) {
    failed = "cannot join the network namespace of the box";
    return false;
  }
#endif
  // The processes of the box's own user, or, where the grader runs as none other, of the grader's
  // user beyond those it ran a moment ago, and a few that it may have started since: the run's
  // guard, which counts the run's own, ends it when they reach the box's limit.
  constexpr long startedSince = 32;
  rlim_t processes =
      static_cast<rlim_t>(limits.processes + (processesNow > 0 ? processesNow + startedSince : 0));
  if (!setLimit(RLIMIT_NPROC, processes) || !setLimit(RLIMIT_AS, limits.memoryBytes) ||
      !setLimit(RLIMIT_FSIZE, limits.writtenBytes) || !setLimit(RLIMIT_CORE, 0) ||
      (limits.processorSeconds > 0 &&
       !setLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.processorSeconds)))) {
    failed = "cannot set the limits of the box";
    return false;
  }
  if (user >= 0) {
    gid_t groups[] = {static_cast<gid_t>(group)};
    if (setgroups(1, groups) != 0 || setgid(static_cast<gid_t>(group)) != 0 ||
        setuid(static_cast<uid_t>(user)) != 0) {
      failed = "cannot become the user of the box";
      return false;
    }
  }
  return true;
}

// The cgroup of this process in the hierarchy of the controller given ("" for the one hierarchy
// of cgroups v2), as /proc/self/cgroup names it: under it, the limits of a cgroup that holds the
// grader hold its boxes too.
fs::path ownCgroup(const std::string &controller) {
  std::istringstream lines(readWhole("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos)
      continue;
    std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    if (controller.empty() ? controllers == ",,"
                           : controllers.find("," + controller + ",") != std::string::npos)
      return fs::path(line.substr(second + 1)).relative_path();
  }
  return "";
}

std::vector<std::string> makeCgroups(const std::string &name, const BoxLimits &limits) {
  std::vector<std::string> made;
#ifdef __linux__
  if (geteuid() != 0)
    return made;
  std::error_code error;
  const fs::path root = "/sys/fs/cgroup";
  if (fs::exists(root / "cgroup.controllers", error)) {
    // One hierarchy: the box's cgroup below the grader's own where that gives its children the
    // controllers of pids and memory, else below the root.
    fs::path parent = root / ownCgroup("");
    std::string controllers = readWhole(parent / "cgroup.subtree_control");
    if (controllers.find("pids") == std::string::npos ||
        controllers.find("memory") == std::string::npos) {
      parent = root;
      controllers = readWhole(root / "cgroup.subtree_control");
    }
    fs::path folder = parent / name;
    if (controllers.find("pids") != std::string::npos &&
        controllers.find("memory") != std::string::npos && fs::create_directory(folder, error) &&
        writeFile(folder / "pids.max", std::to_string(limits.processes)) &&
        writeFile(folder / "memory.max", bytes(limits.memoryBytes)) &&
        writeFile(folder / "memory.swap.max", "0")) {
      made.push_back(folder.string());
      // For the cgroups of its runs, where it may give them (makeCgroupsBelow).
      writeFile(folder / "cgroup.subtree_control", "+pids +memory");
    } else
      fs::remove(folder, error);
    return made;
  }
  // A hierarchy a controller, each box's cgroup below the grader's own.
  fs::path pids = root / "pids" / ownCgroup("pids") / name,
           memory = root / "memory" / ownCgroup("memory") / name;
  bool both = fs::create_directory(pids, error) && fs::create_directory(memory, error) &&
              writeFile(pids / "pids.max", std::to_string(limits.processes)) &&
              writeFile(memory / "memory.limit_in_bytes", bytes(limits.memoryBytes));
  if (both)
    return {pids.string(), memory.string()};
  fs::remove(pids, error);
  fs::remove(memory, error);
#else
  (void)name;
  (void)limits;
#endif
  return made;
}

void removeCgroups(const std::vector<std::string> &cgroups) {
  for (const std::string &cgroup : cgroups) {
    // What is left in it is ended first: a cgroup with processes cannot be removed.
    for (int tries = 0; tries < 50 && fs::exists(cgroup); ++tries) {
      std::istringstream processes(readWhole(fs::path(cgroup) / "cgroup.procs"));
      for (long process; processes >> process;)
        kill(static_cast<pid_t>(process), SIGKILL);
      if (rmdir(cgroup.c_str()) == 0)
        break;
      usleep(20000);
    }
  }
}

std::vector<std::string> makeCgroupsBelow(const std::vector<std::string> &boxCgroups,
                                          const std::string &name, const BoxLimits &limits) {
  std::vector<std::string> made;
  std::error_code error;
  for (const std::string &box : boxCgroups) {
    fs::path folder = fs::path(box) / name;
    bool limited = fs::create_directory(folder, error);
    if (limited)
      made.push_back(folder.string());
    if (limited && fs::exists(folder / "pids.max", error))
      limited = writeFile(folder / "pids.max", std::to_string(limits.processes));
    if (limited && fs::exists(folder / "memory.max", error))
      limited = writeFile(folder / "memory.max", bytes(limits.memoryBytes)) &&
                writeFile(folder / "memory.swap.max", "0");
    else if (limited && fs::exists(folder / "memory.limit_in_bytes", error))
      limited = writeFile(folder / "memory.limit_in_bytes", bytes(limits.memoryBytes));
    if (!limited) {
      removeCgroups(made);
      return {};
    }
  }
  return made;
}

BoxEvents eventsOf(const std::vector<std::string> &cgroups) {
  BoxEvents events;
  for (const std::string &cgroup : cgroups) {
    fs::path folder = cgroup;
    events.processesReached += eventCount(folder / "pids.events", "max");
    events.memoryReached += eventCount(folder / "memory.events", "oom_kill") +
                            eventCount(folder / "memory.oom_control", "oom_kill");
  }
  return events;
}
#endif
