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
#include "grade_config.h"

#include "best_search.h"
#include "box.h"
#include "command_line.h"
#include "count_rules.h"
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
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The configuration that every grading build is configured and built with: the one that the
// tests are run with in the README.
constexpr const char *configuration = "RelWithDebInfo";
// How long a build and the run of the tests may take, in seconds, a submission: far longer than
// either takes, so that only a compiler or a test that hangs reaches it.
constexpr int buildLimit = 600, testsLimit = 600;

struct Submission {
  std::string student;
  fs::path entry;  // the file or folder, as the student handed it in
  fs::path source; // its main.cpp; empty where it has none
};

struct Graded {
  // ungraded: the grading itself failed (not the submission), twice; its cause is firstReason.
  enum Kind { right, wrong, unsearched, unbuilt, ungraded } kind = unbuilt;
  std::vector<int> points;                       // a step
  std::vector<std::vector<std::string>> reasons; // none where the step earned its points
  std::vector<std::size_t> testCounts;
  std::optional<Spread> measured; // over 1..1024, where the search is right
  std::string firstReason;
  double seconds = 0;

  int total() const {
    int sum = 0;
    for (int each : points)
      sum += each;
    return sum;
  }
};

int maximum() {
  int sum = 0;
  for (const GradedStep &step : gradedSteps)
    sum += step.points;
  return sum;
}

double average(const Spread &spread) {
  return static_cast<double>(spread.guesses()) / static_cast<double>(spread.callCount());
}
double bestAverage(const Spread &spread) {
  return static_cast<double>(bestTotal(spread.secrets)) / static_cast<double>(spread.secrets);
}

// Near the best: what the build asks of a search, where it asks (MAX_TIMES_BEST), else a tenth
// more than the best, which a halving search keeps and a search by thirds that takes a quarter
// more does not.
double nearFactor() { return maxTimesBest[0] != '\0' ? std::atof(maxTimesBest) : 1.1; }

std::string fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

// How many columns a text of UTF-8 takes: one a character.
std::size_t columns(const std::string &text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}
std::string padded(const std::string &text, std::size_t width, bool right = false) {
  std::string blanks(width > columns(text) ? width - columns(text) : 0, ' ');
  return right ? blanks + text : text + blanks;
}
// The text cut to width columns, with "..." where it was cut.
std::string cut(const std::string &text, std::size_t width) {
  if (columns(text) <= width)
    return text;
  std::string kept;
  std::size_t used = 0;
  for (char c : text) {
    bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts && ++used > width - 3)
      break;
    kept += c;
  }
  return kept + "...";
}

std::string readAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The student of a download's name: up to its first _, as Canvas and Moodle name them.
std::string studentOf(const std::string &name) {
  std::size_t underscore = name.find('_');
  return underscore == 0 || underscore == std::string::npos ? name : name.substr(0, underscore);
}

std::vector<Submission> submissionsIn(const fs::path &folder) {
  std::vector<Submission> found;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().u8string();
    if (name.empty() || name[0] == '.')
      continue;
    if (entry.is_directory()) {
      fs::path source = entry.path() / "main.cpp";
      found.push_back({studentOf(name), entry.path(), fs::is_regular_file(source) ? source : ""});
    } else if (entry.is_regular_file() && entry.path().extension() == ".cpp") {
      found.push_back({studentOf(entry.path().stem().u8string()), entry.path(), entry.path()});
    }
  }
  std::sort(found.begin(), found.end(), [](const Submission &a, const Submission &b) {
    return a.entry.filename().u8string() < b.entry.filename().u8string();
  });
  return found;
}

// A worker: its folder, with its copy of the project, the submission's main.cpp in it, its build
// and a folder for what its processes leave for a moment; where grade runs as root, the users of
// its boxes, who build and who run the programs of the tests, of a group of their own; and the
// cgroups of its boxes, where grade may make them.
struct Worker {
  fs::path folder, source, build, temporary;
  long builder = -1, runner = -1, group = -1;
  std::vector<std::string> buildCgroups, testCgroups;
};

// How a grading boxes what it runs (box.h), alike for every worker.
struct Boxing {
  std::string bwrap; // where bubblewrap makes boxes here
  BoxLimits limits;
  long compileSeconds;
  std::vector<std::string> tools; // the folders of the build's tools that the system's are not
};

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
  std::string said = readAll(log);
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
      log.find("out of memory allocating") != std::string::npos ||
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
      {"No space left on device", "the disk is full"},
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
    if (lower.find("error") == std::string::npos)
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

std::vector<std::string> failedTests(const fs::path &log) {
  std::vector<std::string> failed;
  std::istringstream lines(readAll(log));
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
  std::error_code error;
  for (int round = 0; round < 3; ++round)
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
      struct stat status {};
      long process = std::atol(entry.path().filename().c_str());
      if (process > 0 && stat(entry.path().c_str(), &status) == 0 &&
          (static_cast<long>(status.st_uid) == worker.builder ||
           static_cast<long>(status.st_uid) == worker.runner))
        kill(static_cast<pid_t>(process), SIGKILL);
    }
  for (const char *shared : {"/tmp", "/var/tmp", "/dev/shm"})
    for (const fs::directory_entry &entry : fs::directory_iterator(shared, error)) {
      struct stat status {};
      if (lstat(entry.path().c_str(), &status) == 0 &&
          (static_cast<long>(status.st_uid) == worker.builder ||
           static_cast<long>(status.st_uid) == worker.runner))
        fs::remove_all(entry.path(), error);
    }
}
#endif

// Grades the submission in the worker once: builds it, runs the graded steps' tests and reads what
// they noted. Where the grading itself failed, it says so as an ungraded grade.
Graded gradeOnce(const Submission &submission, const Worker &worker, const Boxing &boxing,
                 int jobs) {
  auto began = Clock::now();
  Graded graded;
  graded.points.assign(std::size(gradedSteps), 0);
  graded.reasons.assign(std::size(gradedSteps), {});
  auto finish = [&](const std::string &reason, Graded::Kind kind = Graded::unbuilt) {
    graded.kind = kind;
    graded.firstReason = reason;
    graded.reasons[0] = {reason};
    graded.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    return graded;
  };
  if (submission.source.empty())
    return finish("no main.cpp in " + submission.entry.filename().u8string());
  std::error_code error;
  fs::path program = worker.source / "main.cpp";
  // Later than the last one in any case, so that every build tool sees the change.
  auto previous = fs::last_write_time(program, error);
  fs::copy_file(submission.source, program, fs::copy_options::overwrite_existing, error);
  if (error)
    return finish("cannot copy " + submission.source.u8string() + ": " + error.message(),
                  Graded::ungraded);
  auto now = fs::file_time_type::clock::now();
  fs::last_write_time(program, std::max(now, previous + std::chrono::seconds(1)), error);
  fs::path logs = worker.folder;
  BoxEvents buildBefore = eventsOf(worker.buildCgroups);
  BoxEntry entry(buildBox(worker, boxing));
  Ran built =
      runToEnd(inBuildBox(worker, boxing,
                          {cmakeCommand, "--build", worker.build.string(), "--config",
                           configuration, "--target", "graded", "-j", std::to_string(jobs)}),
               logs / "build.log", buildLimit, &entry);
  if (built.how == Ran::notStarted)
    return finish("the build could not start", Graded::ungraded);
  if (built.how == Ran::timedOut)
    return finish("the build did not end within " + std::to_string(buildLimit) + " s");
  if (built.status != 0) {
    std::string log = readAll(logs / "build.log");
    BoxEvents buildAfter = eventsOf(worker.buildCgroups);
    BoxEvents raised{buildAfter.processesReached - buildBefore.processesReached,
                     buildAfter.memoryReached - buildBefore.memoryReached};
    if (std::optional<std::string> limit = buildLimitIn(log, raised, boxing))
      return finish(*limit);
    if (std::optional<std::string> fault = gradingFaultIn(log))
      return finish(*fault + " as the submission was built", Graded::ungraded);
    return finish(buildError(log));
  }
  graded.points[0] = gradedSteps[0].points;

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
  Ran tested = runToEnd({ctestCommand, "--test-dir", worker.build.string(), "-C", configuration,
                         "-R", selected, "-j", std::to_string(jobs)},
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
  for (const std::string &test : notes.started)
    if (!notes.failed.count(test) && !notes.skippedTests.count(test))
      return finish("the run of " + test + " was ended from outside", Graded::ungraded);
  if (!notes.unjudged.empty())
    return finish("the machine was too busy to run " + *notes.unjudged.begin() +
                      ", which could not be judged",
                  Graded::ungraded);
  std::vector<std::string> failed = failedTests(failedLog);
  for (std::size_t step = 1; step < std::size(gradedSteps); ++step) {
    RunNotes ofStep;
    Listed listedOfStep;
    for (const std::string &test : stepTests[step]) {
      listedOfStep.order.push_back(test);
      if (listed.timeLimit.count(test))
        listedOfStep.timeLimit[test] = listed.timeLimit[test];
      bool failedHere = std::find(failed.begin(), failed.end(), test) != failed.end();
      if (!failedHere)
        continue;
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
  for (std::size_t step = 1; step < std::size(gradedSteps); ++step)
    if (!graded.reasons[step].empty()) {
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
Graded grade(const Submission &submission, const Worker &worker, const Boxing &boxing, int jobs) {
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
  for (const char *part : {"CMakeLists.txt", "main.cpp", "README.md", "tests", ".github"})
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
  std::string testUser =
      worker.runner < 0 ? "" : std::to_string(worker.runner) + ":" + std::to_string(worker.group);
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

std::string csvField(const std::string &text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

const char *kindWords(Graded::Kind kind) {
  switch (kind) {
  case Graded::right:
    return "right";
  case Graded::wrong:
    return "wrong";
  case Graded::unsearched:
    return "no search yet";
  case Graded::ungraded:
    return "not graded";
  default:
    return "does not build";
  }
}

// A grade's points, as its row shows them: none where it was not graded.
std::string pointsText(const Graded &graded, int points) {
  return graded.kind == Graded::ungraded ? "" : std::to_string(points);
}
// The first reason as a row gives it.
std::string reasonText(const Graded &graded) {
  return (graded.kind == Graded::ungraded ? "not graded: " : "") + graded.firstReason;
}

void writeCsv(const fs::path &file, const std::vector<Submission> &submissions,
              const std::vector<Graded> &grades) {
  std::ofstream csv(file, std::ios::binary);
  csv << "student,submission";
  for (const GradedStep &step : gradedSteps)
    csv << "," << csvField(step.name);
  csv << ",total,out of,average guesses over 1..1024,times the best,result,first reason\r\n";
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    const Graded &graded = grades[i];
    csv << csvField(submissions[i].student) << ","
        << csvField(submissions[i].entry.filename().u8string());
    for (int points : graded.points)
      csv << "," << pointsText(graded, points);
    csv << "," << pointsText(graded, graded.total()) << "," << maximum() << ",";
    if (graded.measured)
      csv << fixed(average(*graded.measured), 2) << ","
          << fixed(average(*graded.measured) / bestAverage(*graded.measured), 2);
    else
      csv << ",";
    csv << "," << kindWords(graded.kind) << "," << csvField(reasonText(graded)) << "\r\n";
  }
  if (!csv)
    std::cerr << "grade: cannot write " << file.u8string() << std::endl;
}

void printTable(const std::vector<Submission> &submissions, const std::vector<Graded> &grades) {
  std::size_t nameWidth = 7;
  for (const Submission &submission : submissions)
    nameWidth = std::max(nameWidth, std::min<std::size_t>(columns(submission.student), 24));
  std::cout << "\nSteps:";
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
    std::cout << (step ? "," : "") << " " << step + 1 << " " << gradedSteps[step].name << " ("
              << gradedSteps[step].points << ")";
  std::cout << "\n\n" << padded("student", nameWidth);
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
    std::cout << padded(std::to_string(step + 1), 4, true);
  std::cout << "  total  average  x best  first reason where points were lost\n";
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    const Graded &graded = grades[i];
    std::cout << padded(cut(submissions[i].student, 24), nameWidth);
    for (int points : graded.points)
      std::cout << padded(graded.kind == Graded::ungraded ? "-" : pointsText(graded, points), 4,
                          true);
    std::cout << padded(graded.kind == Graded::ungraded ? "-" : pointsText(graded, graded.total()),
                        7, true);
    if (graded.measured)
      std::cout << padded(fixed(average(*graded.measured), 2), 9, true)
                << padded(fixed(average(*graded.measured) / bestAverage(*graded.measured), 2), 8,
                          true);
    else
      std::cout << padded("", 17);
    std::cout << "  " << cut(reasonText(graded), 70) << "\n";
  }
}

// The class at a glance: how many are right and near the best, and the right searches' averages
// as bars beside the best's.
void printClass(const std::vector<Submission> &submissions, const std::vector<Graded> &grades) {
  int counts[5] = {0, 0, 0, 0, 0}, near = 0;
  std::optional<double> best;
  for (const Graded &graded : grades) {
    ++counts[graded.kind];
    if (graded.kind == Graded::right) {
      best = bestAverage(*graded.measured);
      near += average(*graded.measured) <= nearFactor() * *best + 1e-9;
    }
  }
  std::cout << "\nThe class at a glance: " << counts[Graded::right] << " right, " << near
            << " of them near the best (at most " << streamed(nearFactor())
            << " times its average); " << counts[Graded::wrong] << " wrong; "
            << counts[Graded::unsearched] << " with no search yet; " << counts[Graded::unbuilt]
            << " that " << (counts[Graded::unbuilt] == 1 ? "does" : "do") << " not build"
            << (counts[Graded::ungraded] > 0
                    ? "; " + std::to_string(counts[Graded::ungraded]) + " not graded"
                    : std::string())
            << ".\n";
  if (!best)
    return;
  std::size_t nameWidth = 11;
  for (std::size_t i = 0; i < submissions.size(); ++i)
    if (grades[i].kind == Graded::right)
      nameWidth = std::max(nameWidth, std::min<std::size_t>(columns(submissions[i].student), 24));
  // The best's bar takes 20 columns, and none more than 50: a search that is far from the best
  // still leaves the others' bars apart.
  auto bar = [&](const std::string &name, double value) {
    double length = value / *best * 20 + 0.5;
    std::cout << "  " << padded(cut(name, 24), nameWidth) << padded(fixed(value, 2), 7, true) << " "
              << std::string(static_cast<std::size_t>(std::min(length, 50.0)), '#')
              << (length > 50 ? "..." : "") << "\n";
  };
  std::cout << "Average guesses over 1..1024 of the right searches, beside the best search's:\n";
  bar("best search", *best);
  for (std::size_t i = 0; i < submissions.size(); ++i)
    if (grades[i].kind == Graded::right)
      bar(submissions[i].student, average(*grades[i].measured));
}

std::string json(const std::string &text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A byte that is not part of a character of UTF-8 becomes U+FFFD.
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t j = 1; whole && j < length; ++j)
      whole = (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80;
    if (!whole) {
      quoted += "\\ufffd";
    } else if (length > 1) {
      quoted += text.substr(i, length);
      i += length - 1;
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

// Gradescope's results.json: a test a step, the report beside the best, and the average on the
// leaderboard, where the search is right.
void writeResults(const fs::path &file, const Graded &graded) {
  std::ofstream out(file, std::ios::binary);
  std::string output;
  if (graded.kind == Graded::unsearched)
    output = "The guesser " + std::string(noSearchYet) + ", so its counts are not judged.\n";
  else if (graded.kind != Graded::right)
    output = "Points were lost, first in " + graded.firstReason + "\n";
  if (graded.measured)
    output += (output.empty() ? "" : "\n") + joined(besideBest(*graded.measured));
  out << "{\n  \"score\": " << graded.total()
      << ",\n  \"execution_time\": " << static_cast<long>(graded.seconds + 0.5)
      << ",\n  \"output\": " << json(output) << ",\n  \"output_format\": \"text\",\n  \"tests\": [";
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step) {
    bool passed = graded.points[step] == gradedSteps[step].points;
    out << (step ? "," : "") << "\n    {\"number\": \"" << step + 1
        << "\", \"name\": " << json(gradedSteps[step].name)
        << ", \"score\": " << graded.points[step] << ", \"max_score\": " << gradedSteps[step].points
        << ", \"status\": \"" << (passed ? "passed" : "failed") << "\", \"output\": "
        << json(!passed     ? joined(graded.reasons[step])
                : step == 0 ? std::string("main.cpp builds.\n")
                            : plural(graded.testCounts[step], "test", "tests") + " passed.\n")
        << "}";
  }
  out << "\n  ]";
  if (graded.kind == Graded::right)
    out << ",\n  \"leaderboard\": [\n    {\"name\": \"Average guesses over 1..1024\", \"value\": "
        << fixed(average(*graded.measured), 4) << ", \"order\": \"asc\"}\n  ]";
  out << "\n}\n";
  if (!out)
    std::cerr << "grade: cannot write " << file.u8string() << std::endl;
}

struct Options {
  fs::path submissions, csv = "grades.csv", gradescope;
  std::string timeLimit = ::timeLimit; // of each run, in seconds of processor time
  long jobs = 4;
  bool noSandbox = false;
  BoxLimits limits;         // of every box, a build's and a test's
  long compileSeconds = 60; // of each process of a build
};

[[noreturn]] void usage(const std::string &why);
void fail(const std::string &why) { usage(why); }

// clang-format off
const Option<Options> optionRows[] = {
    {"--help", nullptr, "this usage", [](Options &, const std::string &) { usage(""); }},
    {"-j", "N", "how many submissions to grade at a time",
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
    {"--compile-seconds", "S", "the most processor time of each process of a build",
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
      << defaults.timeLimit << ", --csv "
      << defaults.csv.u8string() << ", --processes " << defaults.limits.processes << ", --memory "
      << (defaults.limits.memoryBytes >> 20) << ", --scratch "
      << (defaults.limits.scratchBytes >> 20) << ", --written "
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

// The one submission of Gradescope's folder: its main.cpp, or its only .cpp file.
Submission gradescopeSubmission(const fs::path &root) {
  fs::path folder = root / "submission";
  Submission submission{"submission", folder, ""};
  std::vector<fs::path> sources;
  std::error_code error;
  for (auto each = fs::recursive_directory_iterator(folder, error);
       each != fs::recursive_directory_iterator(); each.increment(error))
    if (each->is_regular_file() && each->path().extension() == ".cpp")
      sources.push_back(each->path());
  auto main = std::find_if(sources.begin(), sources.end(),
                           [](const fs::path &path) { return path.filename() == "main.cpp"; });
  if (main != sources.end())
    submission.source = *main;
  else if (sources.size() == 1)
    submission.source = sources.front();
  return submission;
}

} // namespace

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  bool gradescope = !options.gradescope.empty();
  std::vector<Submission> submissions =
      gradescope ? std::vector<Submission>{gradescopeSubmission(options.gradescope)}
                 : submissionsIn(options.submissions);
  if (submissions.empty()) {
    std::cout << "No submissions in " << options.submissions.u8string()
              << ": a .cpp file a student, or a folder a student with a main.cpp" << std::endl;
    return 0;
  }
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
#else
  setenv("TMPDIR", temporary.c_str(), 1);
  bool root = geteuid() == 0;
#endif
  std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(options.jobs), submissions.size());
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  int jobs = static_cast<int>(std::max<std::size_t>(1, cores / workers));

  // Each worker in a folder of its own; as root, with users and cgroups of its own.
  Boxing boxing{"", options.limits, options.compileSeconds, toolFolders()};
  std::vector<Worker> pool;
#ifndef _WIN32
  long firstId = root ? claimIds(2 * workers) : -1;
#endif
  for (std::size_t i = 0; i < workers; ++i) {
    fs::path folder = scratch / std::to_string(i + 1);
    Worker worker{folder, folder / "source", folder / "build", folder / "tmp", -1, -1, -1, {}, {}};
#ifndef _WIN32
    if (root) {
      worker.builder = worker.group = firstId + 2 * static_cast<long>(i);
      worker.runner = worker.builder + 1;
      std::string name = "grade-" + std::to_string(getpid()) + "-" + std::to_string(i + 1);
      worker.buildCgroups = makeCgroups(name + "-build", options.limits);
      worker.testCgroups = makeCgroups(name + "-tests", options.limits);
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
  std::cout << "Grading " << plural(submissions.size(), "submission", "submissions") << " of "
            << (gradescope ? options.gradescope : options.submissions).u8string() << ", " << workers
            << " at a time, each in a box"
            << (unboxed.empty() ? " of bubblewrap's namespaces"
                                : " without namespaces (" + unboxed + ")")
            << (root ? ", as users of its own (" + std::to_string(pool.front().builder) + " to " +
                           std::to_string(pool.back().runner) + ")"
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
                << readAll(pool[i].folder / "configure.log") << std::endl;
    configured = configured && status == 0;
  }
  std::vector<Graded> grades(submissions.size());
  if (configured) {
    // Each worker takes the next submission as it is done with one.
    std::size_t next = 0;
    std::vector<std::thread> threads;
    std::mutex taking;
    for (const Worker &worker : pool)
      threads.emplace_back([&, worker] {
        for (;;) {
          std::size_t mine;
          {
            std::lock_guard<std::mutex> lock(taking);
            if (next == submissions.size() || endAsked())
              return;
            mine = next++;
          }
          grades[mine] = grade(submissions[mine], worker, boxing, jobs);
          std::lock_guard<std::mutex> lock(taking);
          if (endAsked())
            return;
          std::cerr << "  " << submissions[mine].entry.filename().u8string() << ": "
                    << grades[mine].total() << " of " << maximum() << " ("
                    << fixed(grades[mine].seconds, 1) << " s)" << std::endl;
        }
      });
    for (std::thread &thread : threads)
      thread.join();
  }
  cleanUp();
  std::error_code error;
  if (endAsked()) {
    std::cerr << "grade: ended before the grading was done, as asked; nothing is written"
              << std::endl;
    return 130;
  }
  if (!configured)
    return 1;
  // A fault of the grading gives no score: Gradescope shows the teacher the autograder's failure.
  if (gradescope && grades.front().kind == Graded::ungraded) {
    std::cerr << "grade: the submission was not graded, for a fault of the grading and not of the "
                 "submission: "
              << grades.front().firstReason << "; grade it again" << std::endl;
    return 3;
  }
  if (gradescope) {
    fs::create_directories(options.gradescope / "results", error);
    writeResults(options.gradescope / "results" / "results.json", grades.front());
    std::cout << "Graded: " << grades.front().total() << " of " << maximum() << std::endl;
    return 0;
  }
  printTable(submissions, grades);
  printClass(submissions, grades);
  writeCsv(options.csv, submissions, grades);
  std::cout << "\nThe grades are in " << options.csv.u8string() << "." << std::endl;
  std::string again;
  for (std::size_t i = 0; i < submissions.size(); ++i)
    if (grades[i].kind == Graded::ungraded)
      again += (again.empty() ? "" : ", ") + submissions[i].entry.filename().u8string();
  if (again.empty())
    return 0;
  std::cout << "Not graded, for faults of the grading and not of theirs (see their rows): " << again
            << ". Grade them again." << std::endl;
  return 3;
}
