// Grades a class with these tests and their graded steps (graded_steps.cmake): each submission's
// main.cpp, and nothing else of it, in a build of the tests of its own, one a worker, where only
// what holds main.cpp is built again for the next one. Where bubblewrap runs, the programs of the
// tests run in its sandbox (sandbox.h); elsewhere, where grade runs as root, as the user nobody.
// --no-bwrap leaves bubblewrap out where it runs.
//   grade SUBMISSIONS [-j N] [--csv FILE] [--no-bwrap]
//       a .cpp file a student (named as a download names it: the student up to the first _), or a
//       folder a student with a main.cpp in it; prints a row a student and the class at a glance,
//       and writes the rows to FILE (grades.csv)
//   grade --gradescope ROOT
//       grades the one submission in ROOT/submission and writes ROOT/results/results.json in
//       Gradescope's form
#include "grade_config.h"

#include "best_search.h"
#include "count_rules.h"
#include "pattern.h"
#include "processes.h"
#include "sandbox.h"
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
#include <pwd.h>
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

// How a command that grade ran went: its status, or that it could not start or reached its limit.
struct Ran {
  enum How { ended, notStarted, timedOut } how = notStarted;
  int status = 0;
  bool succeeded() const { return how == ended && status == 0; }
};

// Runs the command to its end, or to the limit in seconds.
Ran runToEnd(const std::vector<std::string> &command, const fs::path &log, int limit) {
  std::optional<Process> process = start(command, log);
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
      {"Cannot allocate memory", "the machine is out of memory"},
      {"virtual memory exhausted", "the machine is out of memory"},
  };
  for (const auto &mark : marks)
    if (log.find(mark.first) != std::string::npos)
      return std::string(mark.second);
  return std::nullopt;
}

// Whether the sandbox runs here; where not, why not.
std::string noSandbox(const fs::path &scratch) {
  if (bwrapProgram[0] == '\0')
    return "bubblewrap (bwrap) is not installed";
  fs::path cmake = fs::path(cmakeCommand).parent_path();
  Ran ran = runToEnd(sandboxed(bwrapProgram, {cmake.string()}, {cmakeCommand, "-E", "true"}),
                     scratch / "sandbox.log", 30);
  if (ran.succeeded())
    return "";
  std::string said = readAll(scratch / "sandbox.log");
  said = said.substr(0, said.find('\n'));
  return std::string(bwrapProgram) + " cannot make its sandbox here" +
         (said.empty() ? "" : " (" + said + ")");
}

// A worker's copy of the project, with the submission's main.cpp in it, and its build.
struct Worker {
  fs::path source, build;
};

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

// Grades the submission in the worker once: builds it, runs the graded steps' tests and reads what
// they noted. Where the grading itself failed, it says so as an ungraded grade.
Graded gradeOnce(const Submission &submission, const Worker &worker, int jobs) {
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
  fs::path logs = worker.build.parent_path();
  Ran built = runToEnd({cmakeCommand, "--build", worker.build.string(), "--config", configuration,
                        "--target", "graded", "-j", std::to_string(jobs)},
                       logs / "build.log", buildLimit);
  if (built.how == Ran::notStarted)
    return finish("the build could not start", Graded::ungraded);
  if (built.how == Ran::timedOut)
    return finish("the build did not end within " + std::to_string(buildLimit) + " s");
  if (built.status != 0) {
    std::string log = readAll(logs / "build.log");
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
Graded grade(const Submission &submission, const Worker &worker, int jobs) {
  Graded graded = gradeOnce(submission, worker, jobs);
  if (graded.kind == Graded::ungraded && !endAsked())
    graded = gradeOnce(submission, worker, jobs);
  if (graded.kind == Graded::ungraded)
    graded.points.assign(graded.points.size(), 0);
  return graded;
}

// Copies the project for a worker, with its shipped main.cpp, and configures its build as this one
// is, wanting a search in every test of the guesser.
std::optional<Process> setUp(const Worker &worker, const std::string &sandbox,
                             const std::string &user) {
  std::error_code error;
  fs::create_directories(worker.source, error);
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
  std::vector<std::string> configure = {cmakeCommand,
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
                                        std::string("-DTIME_LIMIT_SCALE=") + timeLimitScale,
                                        "-DSANDBOX=" + sandbox,
                                        "-DRUN_AS=" + user};
  if (generatorPlatform[0] != '\0')
    configure.insert(configure.end(), {"-A", generatorPlatform});
  if (generatorToolset[0] != '\0')
    configure.insert(configure.end(), {"-T", generatorToolset});
  if (makeProgram[0] != '\0')
    configure.push_back(std::string("-DCMAKE_MAKE_PROGRAM=") + makeProgram);
  return start(configure, worker.build.parent_path() / "configure.log");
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

// The usage, on standard error with why and status 2, or asked for (why empty).
[[noreturn]] void usage(const std::string &why) {
  std::ostream &out = why.empty() ? std::cout : std::cerr;
  if (!why.empty())
    out << "grade: " << why << "\n";
  out << "usage: grade SUBMISSIONS [-j N] [--csv FILE] [--no-bwrap]\n"
         "       grade --gradescope ROOT\n";
  std::exit(why.empty() ? 0 : 2);
}

// The user that the programs of the tests run as where there is no sandbox: nobody, where grade
// runs as root and may run them as another; else none.
std::string otherUser() {
#ifdef _WIN32
  return "";
#else
  return geteuid() == 0 && getpwnam("nobody") ? "nobody" : "";
#endif
}

// A folder of its own for the workers, which goes with the grading; the user nobody must reach
// what is built in it.
fs::path scratchFolder() {
  std::random_device random;
  for (;;) {
    fs::path folder =
        fs::temp_directory_path() / ("grade-" + std::to_string(random() % 1000000000));
    std::error_code error;
    if (fs::create_directory(folder, error)) {
      fs::permissions(folder,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec,
                      error);
      return folder;
    }
    if (error)
      throw fs::filesystem_error("cannot make a scratch folder", folder, error);
  }
}

struct Options {
  fs::path submissions, csv = "grades.csv", gradescope;
  int jobs = 4;
  bool noBwrap = false;
};

Options parse(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc)
        usage(word + " wants a value");
      return argv[++i];
    };
    if (word == "--help") {
      usage("");
    } else if (word == "-j") {
      std::string jobs = value();
      char *end = nullptr;
      long parsed = std::strtol(jobs.c_str(), &end, 10);
      if (jobs.empty() || *end != '\0' || parsed < 1 || parsed > 64)
        usage("-j wants a whole number of workers from 1 to 64; it is '" + jobs + "'");
      options.jobs = static_cast<int>(parsed);
    } else if (word == "--csv") {
      options.csv = fs::u8path(value());
    } else if (word == "--no-bwrap") {
      options.noBwrap = true;
    } else if (word == "--gradescope") {
      options.gradescope = fs::u8path(value());
    } else if (!word.empty() && word[0] == '-') {
      usage("unknown option " + word);
    } else if (options.submissions.empty()) {
      options.submissions = fs::u8path(word);
    } else {
      usage("one folder of submissions, not two");
    }
  }
  if (options.submissions.empty() == options.gradescope.empty())
    usage(options.gradescope.empty() ? "no folder of submissions" : "--gradescope takes no folder");
  fs::path folder = options.gradescope.empty() ? options.submissions : options.gradescope;
  if (!fs::is_directory(folder))
    usage(folder.u8string() + " is not a folder");
  return options;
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
  // What the builds and the tests leave for a moment, as a compiler does, goes with the grading.
  fs::path temporary = scratch / "tmp";
  std::error_code made;
  fs::create_directory(temporary, made);
  fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit, made);
#ifdef _WIN32
  _putenv_s("TMP", temporary.string().c_str());
  _putenv_s("TEMP", temporary.string().c_str());
#else
  setenv("TMPDIR", temporary.c_str(), 1);
#endif
  std::string unsandboxed = options.noBwrap ? "--no-bwrap" : noSandbox(scratch);
  std::string user = unsandboxed.empty() ? "" : otherUser();
  std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(options.jobs), submissions.size());
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  int jobs = static_cast<int>(std::max<std::size_t>(1, cores / workers));
  std::cout << "Grading " << plural(submissions.size(), "submission", "submissions") << " of "
            << (gradescope ? options.gradescope : options.submissions).u8string() << ", " << workers
            << " at a time, "
            << (unsandboxed.empty() ? "each in a sandbox of bubblewrap's"
                : !user.empty()
                    ? "without a sandbox (" + unsandboxed + "): the programs of the tests run as " +
                          user + ", who can neither change the tests nor signal their processes"
                    : "without a sandbox: " + unsandboxed +
                          "; what a submission runs can reach all that you can")
            << "." << std::endl;

  std::vector<Worker> pool;
  std::vector<std::optional<Process>> configuring;
  for (std::size_t i = 0; i < workers; ++i) {
    fs::path folder = scratch / std::to_string(i + 1);
    pool.push_back({folder / "source", folder / "build"});
    configuring.push_back(setUp(pool.back(), unsandboxed.empty() ? bwrapProgram : "", user));
  }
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
                << readAll(pool[i].build.parent_path() / "configure.log") << std::endl;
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
          grades[mine] = grade(submissions[mine], worker, jobs);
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
  std::error_code error;
  fs::remove_all(scratch, error);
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
