// The box in which a grading runs a submission's code, its build and every program of its tests,
// as contest judges build theirs: where bubblewrap runs, namespaces of its own, in which it has no
// network, sees no process but its own, and sees of the machine only the system's programs and
// libraries and the folders that it is shown (not /home, /root or the grader's files), with a
// /tmp of its own in memory of a bounded size; where the grader runs as root, a user of its own,
// who can neither read nor signal another box; and limits on its processes, the memory and
// processor time of each, and the size of each file it writes, by rlimits, and on the processes and
// memory of all of it, where the grader may make cgroups. POSIX systems only: on Windows a job
// object holds a run (run_windows.cpp).
#pragma once

#include <string>
#include <vector>

// The limits of a box, each a setting of the grading (grade's options).
struct BoxLimits {
  long processes = 256;                           // at once
  unsigned long long memoryBytes = 1ULL << 30;    // of each process, and of the box where counted
  unsigned long long scratchBytes = 256ULL << 20; // its /tmp, which is memory
  unsigned long long writtenBytes = 512ULL << 20; // of each file that it writes
  long processorSeconds = 0;                      // of each process; none where 0
};

struct Box {
  std::string bwrap;                // bubblewrap's program; none where empty: no namespaces
  std::vector<std::string> shown;   // folders that it reads
  std::vector<std::string> written; // folders that it writes
  std::string workingFolder;        // where it starts; /tmp where empty
  long user = -1, group = -1;       // whom it runs as, where the grader is root; else itself
  long lastUser = -1;               // of users from user on, of which a run takes a free one
  std::vector<std::string> cgroups; // the cgroups' folders that it joins, where there are some
  // An empty network namespace that its runs share (/proc/<pid>/ns/net of the process that holds
  // it), where the grader made one, since a namespace made a run costs more than a short run;
  // else bubblewrap makes one for each run.
  std::string network;
  BoxLimits limits;
};

// Takes the user for a run, for as long as the descriptor returned stays open; -1 where another run
// has it.
int lockUser(long user);

// Where the box has users to choose from, takes one that no other run has, for as long as this
// process lives: since each user's processes have a limit of their own, one run that reaches it
// does not keep another from starting its own. Waits for one where all are taken; false where
// none was free for a minute.
bool takeFreeUser(Box &box);

// The command that runs command in the box's namespaces, with bubblewrap, or as it is where the box
// has none.
std::vector<std::string> boxed(const Box &box, const std::vector<std::string> &command);

// What a child that was just forked takes on, before it runs the boxed command: the box's cgroups,
// its limits and its user, made ready before the fork, since a child of a process with threads
// may only make plain calls.
class BoxEntry {
public:
  explicit BoxEntry(const Box &box);
  ~BoxEntry();
  BoxEntry(const BoxEntry &) = delete;
  BoxEntry &operator=(const BoxEntry &) = delete;
  // In the child: false, with errno set, where a step failed; each step that fails says which.
  bool enter(const char *&failed) const;

private:
  int network = -1;                // the box's network namespace, where it has one to join
  std::vector<std::string> joined; // cgroup.procs of each cgroup
  long user, group;
  BoxLimits limits;
  long processesNow; // of the grader's own user, where it runs as none other
};

// The cgroups of a box, made where the grader may (as root, with the pids and memory controllers),
// with the box's limits on the processes and memory of all that joins them, under a folder named
// for it; none where it may not. removeCgroups() takes them away once nothing is in them.
std::vector<std::string> makeCgroups(const std::string &name, const BoxLimits &limits);
void removeCgroups(const std::vector<std::string> &cgroups);
// The cgroups of one run of a box, named name, below those of the box (made by makeCgroups()),
// each with the limit of its controller; none where they cannot be made.
std::vector<std::string> makeCgroupsBelow(const std::vector<std::string> &boxCgroups,
                                          const std::string &name, const BoxLimits &limits);

// What the cgroups of a box counted since they were made: how often its processes reached their
// limit, and how often the system ended a process of it for its memory.
struct BoxEvents {
  long processesReached = 0, memoryReached = 0;
};
BoxEvents eventsOf(const std::vector<std::string> &cgroups);
