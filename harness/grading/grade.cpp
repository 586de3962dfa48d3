// Grades a class with these tests and their graded steps (graded_steps.cmake): each submission's
// main.cpp, and nothing else of it, in a build of the tests of its own, one a worker, where only
// what holds main.cpp is built again for the next one. Its build, and every program of its tests,
// run in boxes (box.h): in bubblewrap's namespaces where they work, as users of the worker's own
// where grade runs as root, within the limits that its options set. Without bubblewrap, and not
// as root, it grades only where --no-sandbox asks it to, since the code would run as the teacher.
//   grade SUBMISSIONS [OPTION...]
//       a .cpp file a student (named as a download names it: the student up to the first _), or a
//       folder a student with a main.cpp in it; prints a row a student and the class at a glance,
//       and writes the rows to the CSV file
//   grade --gradescope ROOT [OPTION...]
//       grades the one submission in ROOT/submission and writes ROOT/results/results.json in
//       Gradescope's form
#include "box.h"
#include "class_files.h"
#include "command_line.h"
#include "count_rules.h"
#include "downloads.h"
#include "files.h"
#include "grading.h"
#include "pattern.h"
#include "processes.h"
#include "summary.h"
#include "test_list.h"
#include "words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#endif
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The configuration that every grading build is configured and built with: the one that the
// tests are run with in the README.
constexpr const char *configuration = "RelWithDebInfo";
// How long the run of the tests may take, in seconds, a submission: far longer than it takes, so
// that only a test that hangs reaches it.
constexpr int testsLimit = 600;

// What tells whether a submission was graded already as it is now: the FNV-1a hash of its file
// and of the grading's settings.
std::string fingerprintOf(const fs::path &source, const std::string &settings) {
  std::ifstream in(source, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsigned long long hash = 14695981039346656037ULL;
  for (char c : text + "|" + settings)
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char shown[20];
  std::snprintf(shown, sizeof shown, "%016llx", hash);
  return shown;
}

// A worker: its folder, with its copy of the project, the submission's main.cpp in it, its build
// and a folder for what its processes leave for a moment; where grade runs as root, the users of
// its boxes, who build and who run the programs of the tests, of a group of their own; and the
// cgroups of its boxes, where grade may make them.
struct Worker {
  fs::path folder, source, build, temporary;
  // Its builder, who writes the build, and its runners, who run the programs of the tests, a run
  // each, from runner to lastRunner: each user's processes have a limit of their own.
  long builder = -1, runner = -1, lastRunner = -1, group = -1;
  int testJobs = 1; // how many of its tests run at once
  // The process that holds the empty network namespace of its tests' runs, where grade made one.
  long networkHolder = -1;
  std::vector<std::string> buildCgroups, testCgroups;
};

// How a grading boxes what it runs (box.h), alike for every worker.
struct Boxing {
  std::string bwrap; // where bubblewrap makes boxes here
  BoxLimits limits;
  long compileSeconds;
  std::vector<std::string> tools; // the folders of the build's tools that the system's are not
};

// How long a build may wait, in seconds: its few compiles, each within its processor time, ten
// times over, so that only a compiler that hangs, not one that computes, reaches it.
long buildWaitLimit(const Boxing &boxing) { return 10 * boxing.compileSeconds; }

// The box in which a worker builds: it reads the project and the tools, writes its build alone,
// and each of its processes has a limit of processor time too.
Box buildBox(const Worker &worker, const Boxing &boxing) {
  Box box;
  box.bwrap = boxing.bwrap;
  box.shown = boxing.tools;
  box.shown.push_back(worker.source.string());
  box.written = {worker.build.string(), worker.temporary.string()};
  box.workingFolder = worker.build.string();
  box.user = worker.builder;
  box.group = worker.group;
  box.cgroups = worker.buildCgroups;
  box.limits = boxing.limits;
  box.limits.processorSeconds = boxing.compileSeconds;
  return box;
}

// The command as it runs in the worker's box of its build: in bubblewrap's namespaces, or, where
// there are none, with the worker's own folder for what it leaves for a moment.
std::vector<std::string> inBuildBox(const Worker &worker, const Boxing &boxing,
                                    const std::vector<std::string> &command) {
  if (!boxing.bwrap.empty())
    return boxed(buildBox(worker, boxing), command);
  std::vector<std::string> words = {cmakeCommand, "-E", "env",
                                    "TMPDIR=" + worker.temporary.string()};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

// The folders of the tools of a build that lie outside the system's, which a box shows: each
// tool's prefix, the folder above the one that holds it; and a compiler launcher that the
// environment gives CMake, as ccache is.
std::vector<std::string> toolFolders() {
  std::vector<std::string> folders;
  const char *given = std::getenv("CMAKE_CXX_COMPILER_LAUNCHER");
  std::string launcher = given ? std::string(given).substr(0, std::string(given).find(';')) : "";
  for (const std::string &tool : {std::string(cmakeCommand), std::string(ctestCommand),
                                  std::string(compiler), std::string(makeProgram), launcher}) {
    if (tool.empty())
      continue;
    std::error_code error;
    fs::path path = fs::weakly_canonical(tool, error);
    if (path.empty() || error)
      continue;
    fs::path prefix = path.parent_path().parent_path();
    bool system = false;
    for (const char *folder : {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/opt", "/etc"})
      system = system || path.string().rfind(std::string(folder) + "/", 0) == 0;
    if (!system && std::find(folders.begin(), folders.end(), prefix.string()) == folders.end())
      folders.push_back(prefix.string());
  }
  return folders;
}

#ifndef _WIN32
// The first of count user and group ids from 61000 on that no user or group of the machine has,
// and no other grading: each takes its ids by a lock on a file an id, which holds until it ends.
long claimIds(std::size_t count) {
  for (long first = 61000;; first += static_cast<long>(count)) {
    std::vector<int> locks;
    for (long id = first; id < first + static_cast<long>(count); ++id) {
      if (getpwuid(static_cast<uid_t>(id)) || getgrgid(static_cast<gid_t>(id)))
        break;
      std::string lock = "/tmp/grade-id-" + std::to_string(id) + ".lock";
      int file = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (file < 0 || flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (file >= 0)
          close(file);
        break;
      }
      locks.push_back(file);
    }
    if (locks.size() == count)
      return first; // the files stay open, and locked, until grade ends
    for (int file : locks)
      close(file);
  }
}
#endif

#ifdef __linux__
// A child that holds an empty network namespace, for the runs of a worker's tests to join: one that
// bubblewrap makes for each run costs more than a short run, most of all with many runs at once.
// It ends with grade. -1 where the system refuses one.
long holdEmptyNetwork() {
  int ready[2];
  if (pipe(ready) != 0)
    return -1;
  pid_t holder = fork();
  if (holder == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char made = unshare(CLONE_NEWNET) == 0 ? 1 : 0;
    if (write(ready[1], &made, 1) != 1 || !made)
      _exit(1);
    for (;;)
      pause();
  }
  close(ready[1]);
  char made = 0;
  bool told = holder > 0 && read(ready[0], &made, 1) == 1;
  close(ready[0]);
  if (told && made)
    return holder;
  if (holder > 0) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
  return -1;
}
#endif

// Whether a box runs here for the worker; where not, why not.
std::string noBox(const Worker &worker, const Boxing &boxing) {
  if (bwrapProgram[0] == '\0')
    return "bubblewrap (bwrap) is not installed";
  BoxEntry entry(buildBox(worker, boxing));
  fs::path log = worker.folder / "box.log";
  std::optional<Process> process =
      start(boxed(buildBox(worker, boxing), {cmakeCommand, "-E", "true"}), log, &entry);
  std::optional<int> status;
  for (int waited = 0; process && !(status = ended(*process)) && waited < 1500; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (process && !status)
    stop(*process);
  if (status == 0)
    return "";
  std::string said = readWhole(log);
  said = said.substr(0, said.find('\n'));
  return std::string(bwrapProgram) + " cannot make its box here" +
         (said.empty() ? "" : " (" + said + ")");
}

// How a command that grade ran went: its status, or that it could not start or reached its limit.
struct Ran {
  enum How { ended, notStarted, timedOut } how = notStarted;
  int status = 0;
  bool succeeded() const { return how == ended && status == 0; }
};

// Runs the command to its end, or to the limit in seconds, in the box given where there is one.
Ran runToEnd(const std::vector<std::string> &command, const fs::path &log, int limit,
             const BoxEntry *box = nullptr) {
  std::optional<Process> process = start(command, log, box);
  if (!process)
    return {};
  auto deadline = Clock::now() + std::chrono::seconds(limit);
  for (;;) {
    if (std::optional<int> status = ended(*process))
      return {Ran::ended, *status};
    if (Clock::now() >= deadline || endAsked()) {
      stop(*process);
      return {Ran::timedOut, 0};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Where a build failed at a limit of its box, the submission's own fault, which limit, in words;
// else nothing. The cgroups' counts are those that the build raised.
std::optional<std::string> buildLimitIn(const std::string &log, const BoxEvents &raised,
                                        const Boxing &boxing) {
  std::string memory = std::to_string(boxing.limits.memoryBytes >> 20) + " MiB of memory";
  if (log.find("CPU time limit exceeded") != std::string::npos)
    return "a compile of the build took more than " + std::to_string(boxing.compileSeconds) +
           " s of processor time, the most that it may";
  if (log.find("File size limit exceeded") != std::string::npos ||
      log.find("File too large") != std::string::npos)
    return "the build wrote a file of more than " +
           std::to_string(boxing.limits.writtenBytes >> 20) + " MiB, the most that it may";
  if (raised.processesReached > 0)
    return "the build made more than " + std::to_string(boxing.limits.processes) +
           " processes, the most that it may";
  if (raised.memoryReached > 0 || log.find("virtual memory exhausted") != std::string::npos ||
      log.find("out of memory allocating") != std::string::npos ||  // g++
      log.find("LLVM ERROR: out of memory") != std::string::npos || // clang++
      log.find("Cannot allocate memory") != std::string::npos)
    return "a compile of the build took more than " + memory + ", the most that it may";
  return std::nullopt;
}

// Where a build failed for a fault of the grading's, not of the submission: a compiler or a step
// of the build killed by a signal, as the system kills it when memory runs out, or the disk full;
// in words, else nothing.
std::optional<std::string> gradingFaultIn(const std::string &log) {
  static const std::pair<const char *, const char *> marks[] = {
      {"signal terminated program", "the compiler was killed by a signal"}, // g++
      {"due to signal", "the compiler was killed by a signal"},             // clang++
      {"unable to execute command", "the compiler could not be run"},       // clang++
      {"Error 137", "a step of the build was killed by SIGKILL"},           // make: 128 + 9
      {"Error 143", "a step of the build was killed by SIGTERM"},           // make: 128 + 15
      {"\nKilled\n", "a step of the build was killed by SIGKILL"},          // the shell, in Ninja
      {"\nTerminated\n", "a step of the build was killed by SIGTERM"},
      {"No space left on device", "the disk is full"},
      // Where grade runs as a teacher, the processes of the teacher's own count in its limit too.
      {"Resource temporarily unavailable", "the build could not start its processes"},
  };
  for (const auto &mark : marks)
    if (log.find(mark.first) != std::string::npos)
      return std::string(mark.second);
  return std::nullopt;
}

// The first line of a failed build that says an error, from main.cpp on where it names it; a
// CMake error with the line that says it.
std::string buildError(const std::string &log) {
  std::istringstream lines(log);
  std::string line, found;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!found.empty()) {
      if (line.find_first_not_of(' ') != std::string::npos) {
        found += ": " + line.substr(line.find_first_not_of(' '));
        break;
      }
      continue;
    }
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    // "error:" of a compiler or an assembler, "Error" of CMake or make, never a word of the
    // source that a warning quotes.
    if (lower.find("error:") == std::string::npos && line.find("Error") == std::string::npos)
      continue;
    // main.cpp by its name alone, whichever copy of it the compiler names, and by whatever path.
    std::size_t named = line.find("main.cpp:");
    std::size_t folders = named == std::string::npos ? named : line.find_last_of("/\\ ", named);
    if (folders != std::string::npos && named > 0 && line[named - 1] != ' ')
      line.erase(0, folders + 1);
    if (line.rfind("CMake Error", 0) != 0)
      return line;
    found = line;
  }
  return found.empty() ? "the build failed" : found;
}

// The tests of each step, in CTest's order, by its pattern.
std::vector<std::vector<std::string>> testsOfSteps(const Listed &listed) {
  std::vector<std::vector<std::string>> tests;
  for (const GradedStep &step : gradedSteps) {
    tests.emplace_back();
    if (step.tests[0] != '\0')
      for (const std::string &test : listed.order)
        if (searches(step.tests, test))
          tests.back().push_back(test);
  }
  return tests;
}

// Each failed test's whole output in CTest's log of --output-on-failure: the lines after its line
// "N/M Test #K: <name> ....***Failed", up to the blank line that ends them.
std::map<std::string, std::string> failureOutputs(const std::string &log) {
  std::map<std::string, std::string> outputs;
  std::istringstream lines(log);
  std::string line, test;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::size_t mark = line.find(" Test #"), colon = line.find(": ", mark);
    if (mark != std::string::npos && colon != std::string::npos &&
        line.find("***", colon) != std::string::npos) {
      test = line.substr(colon + 2, line.find(' ', colon + 2) - colon - 2);
      outputs[test];
    } else if (line.empty()) {
      test.clear();
    } else if (!test.empty()) {
      outputs[test] += line + "\n";
    }
  }
  return outputs;
}

std::vector<std::string> failedTests(const fs::path &log) {
  std::vector<std::string> failed;
  std::istringstream lines(readWhole(log));
  std::string line;
  while (std::getline(lines, line))
    if (line.find(':') != std::string::npos)
      failed.push_back(line.substr(line.find(':') + 1));
  return failed;
}

#ifndef _WIN32
// What a worker's users left once a submission is graded: their processes, and where they run
// without bubblewrap's namespaces, their files in the machine's folders for them.
void clearAfter(const Worker &worker) {
  if (worker.builder < 0)
    return;
  // Only the users that no run has now: the worker's runs have ended, but another grading's may
  // have taken one of its users since, as GitHub Classroom's steps take theirs by the same lock.
  std::vector<int> locks;
  std::vector<long> users;
  for (long user = worker.builder; user <= worker.lastRunner; ++user) {
    int lock = lockUser(user);
    if (lock >= 0)
      locks.push_back(lock), users.push_back(user);
  }
  auto cleared = [&](long id) { return std::find(users.begin(), users.end(), id) != users.end(); };
  std::error_code error;
  for (int round = 0; round < 3; ++round)
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
      struct stat status {};
      long process = std::atol(entry.path().filename().c_str());
      if (process > 0 && stat(entry.path().c_str(), &status) == 0 &&
          cleared(static_cast<long>(status.st_uid)))
        kill(static_cast<pid_t>(process), SIGKILL);
    }
  for (const char *shared : {"/tmp", "/var/tmp", "/dev/shm"})
    for (const fs::directory_entry &entry : fs::directory_iterator(shared, error)) {
      struct stat status {};
      if (lstat(entry.path().c_str(), &status) == 0 && cleared(static_cast<long>(status.st_uid)))
        fs::remove_all(entry.path(), error);
    }
  for (int lock : locks)
    close(lock);
}
#endif

// Grades the submission in the worker once: builds it, runs the graded steps' tests and reads what
// they noted. Where the grading itself failed, it says so as an ungraded grade.
Graded gradeOnce(const Entry &submission, const Worker &worker, const Boxing &boxing, int jobs) {
  auto began = Clock::now();
  Graded graded;
  graded.points.assign(std::size(gradedSteps), 0);
  graded.reasons.assign(std::size(gradedSteps), {});
  auto finish = [&](const std::string &reason, Graded::Kind kind = Graded::unbuilt) {
    graded.kind = kind;
    graded.firstReason = reason;
    graded.reasons[buildStep] = {reason};
    graded.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    return graded;
  };
  std::error_code error;
  fs::path program = worker.source / "main.cpp";
  // Later than the last one in any case, so that every build tool sees the change, and no later
  // than now, where one was graded in the same moment, by more than make tells apart.
  auto previous = fs::last_write_time(program, error);
  fs::copy_file(submission.source, program, fs::copy_options::overwrite_existing, error);
  // Readable by the builder whatever the file's own modes: a zip may hold it as its owner's alone.
  if (!error)
    fs::permissions(program,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    error);
  if (error)
    return finish("cannot copy " + submission.source.u8string() + ": " + error.message(),
                  Graded::ungraded);
  auto now = fs::file_time_type::clock::now();
  fs::last_write_time(program, std::max(now, previous + std::chrono::milliseconds(10)), error);
  fs::path logs = worker.folder;
  BoxEvents buildBefore = eventsOf(worker.buildCgroups);
  BoxEntry entry(buildBox(worker, boxing));
  Ran built =
      runToEnd(inBuildBox(worker, boxing,
                          {cmakeCommand, "--build", worker.build.string(), "--config",
                           configuration, "--target", "graded", "-j", std::to_string(jobs)}),
               logs / "build.log", static_cast<int>(buildWaitLimit(boxing)), &entry);
  if (built.how == Ran::notStarted)
    return finish("the build could not start", Graded::ungraded);
  // Each compile keeps to its processor time, so a build that does not end waits for the machine.
  if (built.how == Ran::timedOut)
    return finish("the build waited " + std::to_string(buildWaitLimit(boxing)) +
                      " s without ending, though each compile stops at " +
                      std::to_string(boxing.compileSeconds) + " s of processor time",
                  Graded::ungraded);
  if (built.status != 0) {
    std::string log = readWhole(logs / "build.log");
    graded.buildLog = log;
    BoxEvents buildAfter = eventsOf(worker.buildCgroups);
    BoxEvents raised{buildAfter.processesReached - buildBefore.processesReached,
                     buildAfter.memoryReached - buildBefore.memoryReached};
    if (std::optional<std::string> limit = buildLimitIn(log, raised, boxing))
      return finish(*limit);
    if (std::optional<std::string> fault = gradingFaultIn(log))
      return finish(*fault + " as the submission was built", Graded::ungraded);
    return finish(buildError(log));
  }
  graded.points[buildStep] = gradedSteps[buildStep].points;

  // The tests of the steps by their names, in one group: CTest's patterns take few groups.
  Listed listed = listedTests((worker.build / "CTestTestfile.cmake").string());
  std::vector<std::vector<std::string>> stepTests = testsOfSteps(listed);
  for (const std::vector<std::string> &tests : stepTests)
    graded.testCounts.push_back(tests.size());
  std::string selected;
  for (const std::vector<std::string> &tests : stepTests)
    for (const std::string &test : tests) {
      selected += selected.empty() ? "^(" : "|";
      for (char c : test)
        selected += c == '.' ? std::string("[.]") : std::string(1, c);
    }
  selected += ")$";
  fs::path failedLog = worker.build / "Testing" / "Temporary" / "LastTestsFailed.log";
  fs::remove(failedLog, error);
  BoxEvents testsBefore = eventsOf(worker.testCgroups);
  Ran tested =
      runToEnd({ctestCommand, "--test-dir", worker.build.string(), "-C", configuration, "-R",
                selected, "-j", std::to_string(worker.testJobs), "--output-on-failure"},
               logs / "tests.log", testsLimit);
  // Each test keeps its own limits, so a run of them that does not end is the grading's fault.
  if (tested.how == Ran::notStarted)
    return finish("ctest could not start", Graded::ungraded);
  if (tested.how == Ran::timedOut)
    return finish("the tests did not end within " + std::to_string(testsLimit) + " s",
                  Graded::ungraded);
  RunNotes notes = readRunNotes((worker.build / "tests" / "results" / "notes").string());
  // A run that the machine ended, or a checker ended from outside before it said how its run
  // went, judged nothing of the submission.
  std::vector<std::string> ended = endedFromOutside(notes);
  if (!ended.empty())
    return finish("the run of " + ended.front() + " was ended from outside", Graded::ungraded);
  if (!notes.unjudged.empty())
    return finish("the machine was too busy to run " + *notes.unjudged.begin() +
                      ", which could not be judged",
                  Graded::ungraded);
  std::vector<std::string> failed = failedTests(failedLog);
  if (!failed.empty())
    graded.testsLog = readWhole(logs / "tests.log");
  std::map<std::string, std::string> outputs = failureOutputs(graded.testsLog);
  graded.failures.assign(std::size(gradedSteps), {});
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step) {
    if (step == buildStep)
      continue;
    RunNotes ofStep;
    Listed listedOfStep;
    for (const std::string &test : stepTests[step]) {
      listedOfStep.order.push_back(test);
      if (listed.timeLimit.count(test))
        listedOfStep.timeLimit[test] = listed.timeLimit[test];
      bool failedHere = std::find(failed.begin(), failed.end(), test) != failed.end();
      if (!failedHere)
        continue;
      graded.failures[step].push_back({test, outputs[test]});
      auto note = notes.failed.find(test);
      ofStep.failed[test] = note != notes.failed.end()
                                ? note->second
                                : std::make_pair(std::string("failed"), std::string("failed"));
    }
    graded.reasons[step] = stepTests[step].empty()
                               ? std::vector<std::string>{"no test of this step is here"}
                               : whyFailed(ofStep, listedOfStep, false, 20);
    if (graded.reasons[step].empty())
      graded.points[step] = gradedSteps[step].points;
  }
  // The first failed test of the first step that lost points, in CTest's order.
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
    if (step != buildStep && !graded.reasons[step].empty()) {
      graded.firstReason = gradedSteps[step].name + std::string(": no test of this step is here");
      for (const std::string &test : stepTests[step])
        if (std::find(failed.begin(), failed.end(), test) != failed.end()) {
          auto note = notes.failed.find(test);
          graded.firstReason =
              test + ": " + (note != notes.failed.end() ? note->second.first : "failed");
          break;
        }
      break;
    }
  // A limit of the boxes of its programs that they reached is said first: the submission's own
  // fault, and the cause of what failed.
  BoxEvents testsAfter = eventsOf(worker.testCgroups);
  std::string reached;
  if (testsAfter.processesReached > testsBefore.processesReached)
    reached = "its programs made more than " + std::to_string(boxing.limits.processes) +
              " processes, the most that they may";
  else if (testsAfter.memoryReached > testsBefore.memoryReached)
    reached = "its programs took more than " + std::to_string(boxing.limits.memoryBytes >> 20) +
              " MiB of memory, the most that they may";
  if (!reached.empty() && !graded.firstReason.empty())
    graded.firstReason = reached + "; " + graded.firstReason;
  // Its counts over 1..1024, and the report beside the best, for a right search alone: a wrong
  // one's average means nothing.
  if (graded.total() == maximum() && notes.searched && notes.measured) {
    graded.kind = Graded::right;
    graded.measured = notes.measured;
  } else if (notes.unsearched && !notes.searched) {
    graded.kind = Graded::unsearched;
    if (graded.firstReason.empty())
      graded.firstReason = "the guesser " + std::string(noSearchYet);
  } else {
    graded.kind = Graded::wrong;
  }
  graded.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  return graded;
}

// Grades the submission, and once more where the grading itself failed: a fault of the machine
// or of a tool of the grading is never the student's.
Graded grade(const Entry &submission, const Worker &worker, const Boxing &boxing, int jobs) {
  Graded graded = gradeOnce(submission, worker, boxing, jobs);
#ifndef _WIN32
  clearAfter(worker);
#endif
  if (graded.kind == Graded::ungraded && !endAsked()) {
    graded = gradeOnce(submission, worker, boxing, jobs);
#ifndef _WIN32
    clearAfter(worker);
#endif
  }
  if (graded.kind == Graded::ungraded)
    graded.points.assign(graded.points.size(), 0);
  return graded;
}

// Copies the project for a worker, with its shipped main.cpp, and configures its build as this one
// is, wanting a search in every test of the guesser.
std::optional<Process> setUp(const Worker &worker, const Boxing &boxing,
                             const std::string &timeLimit) {
  std::error_code error;
  for (const fs::path &folder : {worker.source, worker.build, worker.temporary})
    fs::create_directories(folder, error);
  // What the configuration reads: the build files, the tests, and what they hold alike.
  for (const char *part : projectParts)
    if (!error && fs::exists(fs::path(projectSource) / part))
      fs::copy(fs::path(projectSource) / part, worker.source / part, fs::copy_options::recursive,
               error);
  if (error) {
    std::cerr << "grade: cannot copy the project to " << worker.source.u8string() << ": "
              << error.message() << std::endl;
    return std::nullopt;
  }
#ifndef _WIN32
  // The worker's folder is its users' alone: its builder's, who writes the build, and its
  // runner's, of the same group, who reads it; another worker's can neither read nor write it.
  if (worker.builder >= 0) {
    for (const fs::path &folder : {worker.folder, worker.build, worker.temporary})
      if (chown(folder.c_str(), static_cast<uid_t>(worker.builder),
                static_cast<gid_t>(worker.group)) != 0)
        error = std::error_code(errno, std::generic_category());
    fs::permissions(worker.folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, error);
    fs::permissions(worker.temporary,
                    fs::perms::owner_all | fs::perms::group_all | fs::perms::sticky_bit, error);
  }
#endif
  std::string testUser = worker.runner < 0 ? ""
                                           : std::to_string(worker.runner) + "-" +
                                                 std::to_string(worker.lastRunner) + ":" +
                                                 std::to_string(worker.group);
  std::string testCgroups;
  for (const std::string &cgroup : worker.testCgroups)
    testCgroups += (testCgroups.empty() ? "" : ";") + cgroup;
  std::vector<std::string> configure = {
      cmakeCommand,
      "-S",
      worker.source.string(),
      "-B",
      worker.build.string(),
      "-G",
      generator,
      "-DREQUIRE_SEARCH=ON",
      std::string("-DCMAKE_BUILD_TYPE=") + configuration,
      std::string("-DCMAKE_CXX_COMPILER=") + compiler,
      std::string("-DMAX_TIMES_BEST=") + maxTimesBest,
      "-DTIME_LIMIT=" + timeLimit,
      "-DBOX_BWRAP=" + boxing.bwrap,
      "-DBOX_USER=" + testUser,
      "-DBOX_CGROUPS=" + testCgroups,
      "-DBOX_NETWORK=" + (worker.networkHolder > 0
                              ? "/proc/" + std::to_string(worker.networkHolder) + "/ns/net"
                              : std::string()),
      "-DBOX_PROCESSES=" + std::to_string(boxing.limits.processes),
      "-DBOX_MEMORY=" + std::to_string(boxing.limits.memoryBytes >> 20),
      "-DBOX_SCRATCH=" + std::to_string(boxing.limits.scratchBytes >> 20),
      "-DBOX_WRITTEN=" + std::to_string(boxing.limits.writtenBytes >> 20)};
  if (generatorPlatform[0] != '\0')
    configure.insert(configure.end(), {"-A", generatorPlatform});
  if (generatorToolset[0] != '\0')
    configure.insert(configure.end(), {"-T", generatorToolset});
  if (makeProgram[0] != '\0')
    configure.push_back(std::string("-DCMAKE_MAKE_PROGRAM=") + makeProgram);
  BoxEntry entry(buildBox(worker, boxing));
  return start(inBuildBox(worker, boxing, configure), worker.folder / "configure.log", &entry);
}

struct Options {
  fs::path submissions, csv = "grades.csv", gradescope;
  std::string timeLimit = ::timeLimit; // of each run, in seconds of processor time
  long jobs = 4;
  bool noSandbox = false, resume = false;
  BoxLimits limits;         // of every box, a build's and a test's
  long compileSeconds = 60; // of each process of a build
};

[[noreturn]] void usage(const std::string &why);
void fail(const std::string &why) { usage(why); }

// clang-format off
const Option<Options> optionRows[] = {
    {"--help", nullptr, "this usage", [](Options &, const std::string &) { usage(""); }},
    {"-j", "N", "how many submissions to grade at a time, as root",
     [](Options &o, const std::string &v) { o.jobs = wholeNumber("-j", v, 1, 64, fail); }},
    {"--csv", "FILE", "where the rows of the class go",
     [](Options &o, const std::string &v) { o.csv = fs::u8path(v); }},
    {"--gradescope", "ROOT", "grade the one submission of Gradescope's folder ROOT instead",
     [](Options &o, const std::string &v) { o.gradescope = fs::u8path(v); }},
    {"--time-limit", "SECONDS", "the processor time of each run of the tests",
     [](Options &o, const std::string &v) {
       char *end = nullptr;
       double seconds = std::strtod(v.c_str(), &end);
       if (v.empty() || *end != '\0' || !(seconds > 0) || seconds > 3600)
         fail("--time-limit wants a number of seconds above 0, as 5 or 12.5; it is '" + v + "'");
       o.timeLimit = v;
     }},
    {"--resume", nullptr, "grade only what the CSV holds no grade of yet, as it is now",
     [](Options &o, const std::string &) { o.resume = true; }},
    {"--no-sandbox", nullptr, "grade without bubblewrap's namespaces, even where they work",
     [](Options &o, const std::string &) { o.noSandbox = true; }},
    {"--processes", "N", "the most processes of a box at once",
     [](Options &o, const std::string &v) {
       o.limits.processes = wholeNumber("--processes", v, 16, 1 << 20, fail);
     }},
    {"--memory", "MIB", "the most memory of each program and compiler, and of a box",
     [](Options &o, const std::string &v) {
       o.limits.memoryBytes =
           static_cast<unsigned long long>(wholeNumber("--memory", v, 64, 1 << 20, fail)) << 20;
     }},
    {"--scratch", "MIB", "the size of a box's /tmp, which is memory",
     [](Options &o, const std::string &v) {
       o.limits.scratchBytes =
           static_cast<unsigned long long>(wholeNumber("--scratch", v, 1, 1 << 20, fail)) << 20;
     }},
    {"--written", "MIB", "the largest file that a box writes",
     [](Options &o, const std::string &v) {
       o.limits.writtenBytes =
           static_cast<unsigned long long>(wholeNumber("--written", v, 16, 1 << 20, fail)) << 20;
     }},
    {"--compile-seconds", "S",
     "the processor time of each compile, and a tenth of the build's wait",
     [](Options &o, const std::string &v) {
       o.compileSeconds = wholeNumber("--compile-seconds", v, 1, 86400, fail);
     }},
};
// clang-format on

// The usage, on standard error with why and status 2, or asked for (why empty); with the
// settings' defaults, from the options as they start.
[[noreturn]] void usage(const std::string &why) {
  std::ostream &out = why.empty() ? std::cout : std::cerr;
  if (!why.empty())
    out << "grade: " << why << "\n";
  Options defaults;
  out << "usage: grade SUBMISSIONS [OPTION...]\n"
         "       grade --gradescope ROOT [OPTION...]\n"
         "options:\n"
      << optionLines(optionRows) << "defaults: -j " << defaults.jobs << ", --time-limit "
      << defaults.timeLimit << ", --csv " << defaults.csv.u8string() << ", --processes "
      << defaults.limits.processes << ", --memory " << (defaults.limits.memoryBytes >> 20)
      << ", --scratch " << (defaults.limits.scratchBytes >> 20) << ", --written "
      << (defaults.limits.writtenBytes >> 20) << ", --compile-seconds " << defaults.compileSeconds
      << "\n";
  std::exit(why.empty() ? 0 : 2);
}

Options parse(int argc, char **argv) {
  Options options;
  std::vector<std::string> folders = readCommandLine(argc, argv, optionRows, options, fail);
  if (folders.size() > 1)
    usage("one folder of submissions, not " + std::to_string(folders.size()));
  if (!folders.empty())
    options.submissions = fs::u8path(folders.front());
  if (options.submissions.empty() == options.gradescope.empty())
    usage(options.gradescope.empty() ? "no folder of submissions" : "--gradescope takes no folder");
  fs::path folder = options.gradescope.empty() ? options.submissions : options.gradescope;
  if (!fs::is_directory(folder))
    usage(folder.u8string() + " is not a folder");
  return options;
}

// A folder of its own for the workers, which goes with the grading: where grade runs as root,
// each worker's folder is its users' alone, and the others may only pass through this one.
fs::path scratchFolder() {
  std::random_device random;
  for (;;) {
    fs::path folder =
        fs::temp_directory_path() / ("grade-" + std::to_string(random() % 1000000000));
    std::error_code error;
    if (fs::create_directory(folder, error)) {
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                      error);
      return folder;
    }
    if (error)
      throw fs::filesystem_error("cannot make a scratch folder", folder, error);
  }
}

} // namespace

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  bool gradescope = !options.gradescope.empty();
  endOnSignals();
  fs::path scratch = scratchFolder();
  // What grade's own commands leave for a moment goes with the grading.
  fs::path temporary = scratch / "tmp";
  std::error_code made;
  fs::create_directory(temporary, made);
#ifdef _WIN32
  _putenv_s("TMP", temporary.string().c_str());
  _putenv_s("TEMP", temporary.string().c_str());
  bool root = false;
  bool sharedProcesses = false; // a job object limits each run's processes
#else
  setenv("TMPDIR", temporary.c_str(), 1);
  bool root = geteuid() == 0;
  bool sharedProcesses = !root; // by the limit of processes of the one user
#endif

  // The class, a row an entry of the download; Gradescope's one submission by the same rule of
  // which file is graded.
  std::vector<Row> rows;
  if (gradescope) {
    Entry entry{"submission", "", false, "Gradescope", options.gradescope / "submission", "", ""};
    entry.source = sourceIn(entry.entry, entry.notGraded);
    rows.push_back({entry, {}, "", ""});
  } else {
    Unzip unzip = [&](const fs::path &zip, const fs::path &into) {
      return runToEnd({cmakeCommand, "-E", "chdir", into.string(), cmakeCommand, "-E", "tar", "xf",
                       fs::absolute(zip).string()},
                      scratch / "unzip.log", 60)
          .succeeded();
    };
    for (const Entry &entry : entriesIn(options.submissions, scratch / "unzipped", unzip))
      rows.push_back({entry, {}, "", ""});
  }
  if (rows.empty()) {
    std::cout << "No submissions in " << options.submissions.u8string() << std::endl;
    std::error_code error;
    fs::remove_all(scratch, error);
    return 0;
  }
  // The CSV, whose other rows are kept, a report a student beside it, and the page of the class:
  // each said before the grading starts where it cannot be written.
  Gradebook gradebook(options.csv);
  fs::path reports = options.csv.parent_path() / (options.csv.stem().u8string() + "-reports");
  fs::path page = options.csv.parent_path() / (options.csv.stem().u8string() + ".html");
  if (!gradescope) {
    std::string unwritable = gradebook.open();
    std::error_code error;
    fs::create_directories(reports, error);
    if (unwritable.empty() && error)
      unwritable = "cannot make the folder of reports " + reports.u8string();
    if (!unwritable.empty()) {
      std::cerr << "grade: " << unwritable << "; nothing is graded" << std::endl;
      fs::remove_all(scratch, error);
      return 1;
    }
  }
  std::string settings = options.timeLimit + "|" + maxTimesBest;
  std::vector<std::size_t> toGrade;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Row &row = rows[i];
    row.graded.points.assign(std::size(gradedSteps), 0);
    row.graded.reasons.assign(std::size(gradedSteps), {});
    row.report = (fs::path(reports.filename()) / (row.entry.entry.filename().u8string() + ".txt"))
                     .generic_u8string();
    if (row.entry.source.empty()) {
      row.graded.kind = Graded::missing;
      row.graded.firstReason = row.entry.notGraded;
      continue;
    }
    row.fingerprint = fingerprintOf(row.entry.source, settings);
    // Graded already, with the same file and settings, where the grading goes on from there.
    if (options.resume && gradebook.gradedAs(row.entry) == row.fingerprint)
      row.graded.kind = Graded::ungraded, row.report.clear(), row.fingerprint = "resumed";
    else
      toGrade.push_back(i);
  }
  // Each row is on disk as soon as it is graded: the CSV, whole at each write, and its report.
  std::mutex writing;
  auto keep = [&](const Row &row) {
    if (gradescope)
      return;
    std::lock_guard<std::mutex> lock(writing);
    std::string failed = writeReport(options.csv.parent_path() / row.report, row);
    gradebook.put(row);
    if (failed.empty())
      failed = gradebook.write();
    if (!failed.empty())
      std::cerr << "grade: " << failed << std::endl;
  };
  for (const Row &row : rows)
    if (row.graded.kind == Graded::missing)
      keep(row);

  // Boxes of one user share its limit of processes, which one submission's fork bomb would take
  // from the others: without users of its own, grade grades one at a time.
  std::size_t workers =
      std::min<std::size_t>(sharedProcesses ? 1 : static_cast<std::size_t>(options.jobs),
                            std::max<std::size_t>(1, toGrade.size()));
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Twice the cores, since the programs of the tests wait on each other's pipes as much as they
  // run, and their verdicts hold at any load.
  int jobs = static_cast<int>(std::max<std::size_t>(1, 2 * cores / workers));

  // Each worker in a folder of its own; as root, with users and cgroups of its own.
  Boxing boxing{"", options.limits, options.compileSeconds, toolFolders()};
  std::vector<Worker> pool;
#ifndef _WIN32
  // A builder, and a runner for each test that runs at once.
  long idsOfWorker = 1 + jobs;
  long firstId = root ? claimIds(workers * static_cast<std::size_t>(idsOfWorker)) : -1;
#endif
  for (std::size_t i = 0; i < workers; ++i) {
    fs::path folder = scratch / std::to_string(i + 1);
    Worker worker;
    worker.folder = folder;
    worker.source = folder / "source";
    worker.build = folder / "build";
    worker.temporary = folder / "tmp";
    // One at a time where the tests' programs run as one user, whose processes' limit they share.
    worker.testJobs = sharedProcesses ? 1 : jobs;
#ifndef _WIN32
    if (root) {
      worker.builder = worker.group = firstId + idsOfWorker * static_cast<long>(i);
      worker.runner = worker.builder + 1;
      worker.lastRunner = worker.builder + idsOfWorker - 1;
#ifdef __linux__
      worker.networkHolder = holdEmptyNetwork();
#endif
      std::string name = "grade-" + std::to_string(getpid()) + "-" + std::to_string(i + 1);
      worker.buildCgroups = makeCgroups(name + "-build", options.limits);
      // Each run of a test in cgroups of its own below these, which hold all of the worker's.
      BoxLimits ofAllRuns = options.limits;
      ofAllRuns.processes *= jobs;
      ofAllRuns.memoryBytes *= static_cast<unsigned long long>(jobs);
      worker.testCgroups = makeCgroups(name + "-tests", ofAllRuns);
    }
#endif
    fs::create_directories(worker.temporary, made);
    pool.push_back(worker);
  }
  std::string unboxed = options.noSandbox ? "--no-sandbox" : noBox(pool.front(), boxing);
  if (unboxed.empty())
    boxing.bwrap = bwrapProgram;
  auto cleanUp = [&] {
    for (const Worker &worker : pool) {
      removeCgroups(worker.buildCgroups);
      removeCgroups(worker.testCgroups);
#ifndef _WIN32
      if (worker.networkHolder > 0) {
        kill(static_cast<pid_t>(worker.networkHolder), SIGKILL);
        waitpid(static_cast<pid_t>(worker.networkHolder), nullptr, 0);
      }
#endif
    }
    std::error_code error;
    fs::remove_all(scratch, error);
  };
  // Without bubblewrap and as anyone but root, a submission's code would run as the teacher.
  if (!unboxed.empty() && !root && !options.noSandbox) {
    std::cerr << "grade: " << unboxed
              << ", and grade does not run as root: a submission's code would run as you, and "
                 "could read and change all that you can. Install bubblewrap (apt install "
                 "bubblewrap), run grade as root, or give --no-sandbox to grade without a box."
              << std::endl;
    cleanUp();
    return 1;
  }
  std::string cgrouped = pool.front().buildCgroups.empty()
                             ? ""
                             : ", its processes and memory counted in cgroups of its own";
  std::cout << "Grading " << plural(toGrade.size(), "submission", "submissions") << " of "
            << (gradescope ? options.gradescope : options.submissions).u8string() << ", " << workers
            << " at a time"
            << (sharedProcesses && options.jobs > 1
                    ? " (not " + std::to_string(options.jobs) +
                          ": its boxes would share your user's limit of processes)"
                    : "")
            << ", each in a box"
            << (unboxed.empty() ? " of bubblewrap's namespaces"
                                : " without namespaces (" + unboxed + ")")
            << (root ? ", as users of its own (" + std::to_string(pool.front().builder) + " to " +
                           std::to_string(pool.back().lastRunner) + ")"
                     : "")
            << cgrouped
            << (!unboxed.empty() && !root
                    ? ": what a submission runs can read and change all that you can"
                : !unboxed.empty() ? ": what a submission runs can read the machine and use its "
                                     "network, but neither write the tests nor reach another box"
                                   : "")
            << "." << std::endl;

  std::vector<std::optional<Process>> configuring;
  for (const Worker &worker : pool)
    configuring.push_back(setUp(worker, boxing, options.timeLimit));
  bool configured = true;
  for (std::size_t i = 0; i < workers; ++i) {
    std::optional<int> status;
    while (configuring[i] && !(status = ended(*configuring[i])))
      if (endAsked())
        stop(*configuring[i]);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (status != 0 && configured)
      std::cerr << "grade: the build of the tests cannot be configured; its log:\n"
                << readWhole(pool[i].folder / "configure.log") << std::endl;
    configured = configured && status == 0;
  }

  // Each worker takes the next submission as it is done with one.
  if (configured) {
    std::size_t next = 0;
    std::vector<std::thread> threads;
    std::mutex taking;
    for (const Worker &worker : pool)
      threads.emplace_back([&, worker] {
        for (;;) {
          std::size_t mine;
          {
            std::lock_guard<std::mutex> lock(taking);
            if (next == toGrade.size() || endAsked())
              return;
            mine = toGrade[next++];
          }
          rows[mine].graded = grade(rows[mine].entry, worker, boxing, jobs);
          if (endAsked())
            return;
          keep(rows[mine]);
          std::lock_guard<std::mutex> lock(taking);
          std::cerr << "  " << rows[mine].entry.entry.filename().u8string() << ": "
                    << rows[mine].graded.total() << " of " << maximum() << " ("
                    << fixedDecimals(rows[mine].graded.seconds, 1) << " s)" << std::endl;
        }
      });
    for (std::thread &thread : threads)
      thread.join();
  }
  cleanUp();
  if (endAsked()) {
    std::cerr << "grade: ended before the grading was done, as asked; the rows graded so far are "
                 "in "
              << options.csv.u8string() << ", and --resume goes on from there" << std::endl;
    return 130;
  }
  if (!configured)
    return 1;
  // A fault of the grading gives no score: Gradescope shows the teacher the autograder's failure.
  if (gradescope) {
    const Row &row = rows.front();
    if (!row.graded.graded() && row.graded.kind == Graded::ungraded) {
      std::cerr << "grade: the submission was not graded, for a fault of the grading and not of "
                   "the submission: "
                << row.graded.firstReason << "; grade it again" << std::endl;
      return 3;
    }
    std::error_code error;
    fs::create_directories(options.gradescope / "results", error);
    std::string failed = writeResults(options.gradescope / "results" / "results.json", row);
    if (!failed.empty()) {
      std::cerr << "grade: " << failed << std::endl;
      return 1;
    }
    std::cout << "Graded: " << row.graded.total() << " of " << maximum() << std::endl;
    return 0;
  }
  std::vector<Row> graded;
  for (std::size_t i : toGrade)
    graded.push_back(rows[i]);
  for (const Row &row : rows)
    if (row.graded.kind == Graded::missing)
      graded.push_back(row);
  std::sort(graded.begin(), graded.end(), [](const Row &a, const Row &b) {
    return std::make_pair(a.entry.student, a.entry.id) <
           std::make_pair(b.entry.student, b.entry.id);
  });
  printTable(graded);
  printClass(graded);
  std::string failed =
      writePage(page, options.submissions.filename().u8string(), gradebook, graded);
  if (!failed.empty())
    std::cerr << "grade: " << failed << std::endl;
  std::size_t resumed = rows.size() - graded.size();
  std::cout << "\nThe grades are in " << options.csv.u8string() << ", each student's report in "
            << reports.u8string() << ", and the class's page in " << page.u8string() << "."
            << (resumed > 0 ? " " + plural(resumed, "submission was", "submissions were") +
                                  " graded already, and kept as they were."
                            : "")
            << std::endl;
  std::string again;
  for (const Row &row : graded)
    if (row.graded.kind == Graded::ungraded)
      again += (again.empty() ? "" : ", ") + row.entry.entry.filename().u8string();
  if (again.empty())
    return 0;
  std::cout << "Not graded, for faults of the grading and not of theirs (see their rows): " << again
            << ". Grade them again." << std::endl;
  return 3;
}
