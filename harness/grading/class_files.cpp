// What a grading writes and prints of a class (see class_files.h).
#include "class_files.h"

#include "class_page.h"
#include "count_rules.h"
#include "files.h"
#include "words.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The most of a log that a report keeps, its start: a flood of output would fill the disk.
constexpr std::size_t reportLogKept = 1 << 20;

// A field of the CSV as RFC 4180 writes it: in quotes where it holds a comma, a quote or a line
// break, each quote doubled.
std::string csvField(const std::string &text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The records of a CSV, each its fields, as RFC 4180 reads them.
std::vector<std::vector<std::string>> csvRecords(const std::string &text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      if (any || !field.empty()) {
        record.push_back(field);
        records.push_back(record);
      }
      record.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) {
    record.push_back(field);
    records.push_back(record);
  }
  return records;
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

// Each step's reasons, or that it did not run, where the build failed first.
std::vector<std::string> stepReasons(const Graded &graded, std::size_t step) {
  if (step != buildStep && graded.points[buildStep] == 0 && graded.reasons[step].empty())
    return {"Not run: " +
            (graded.graded() ? std::string("the build failed, so no test of it could")
                             : graded.firstReason) +
            "."};
  return graded.reasons[step];
}

} // namespace

int Graded::total() const {
  int sum = 0;
  for (int each : points)
    sum += each;
  return sum;
}

int maximum() {
  int sum = 0;
  for (const GradedStep &step : gradedSteps)
    sum += step.points;
  return sum;
}

double average(const Spread &spread) {
  return static_cast<double>(spread.guesses()) / static_cast<double>(spread.callCount());
}
double bestAverage() { return static_cast<double>(bestTotal(1024)) / 1024; }

double nearFactor() { return maxTimesBest[0] != '\0' ? std::atof(maxTimesBest) : 1.1; }

const char *resultWords(Graded::Kind kind) {
  switch (kind) {
  case Graded::right:
    return "right";
  case Graded::wrong:
    return "wrong";
  case Graded::unsearched:
    return "no search yet";
  case Graded::unbuilt:
    return "does not build";
  default:
    return "not graded";
  }
}

std::string reasonOf(const Graded &graded) {
  return (graded.graded() ? "" : "not graded: ") + graded.firstReason;
}

std::vector<std::string> columnsOfCsv() {
  std::vector<std::string> names = {"student", "id", "late", "submission"};
  for (const GradedStep &step : gradedSteps)
    names.push_back(step.name);
  names.insert(names.end(), {"total", "out of", "average guesses over 1..1024", "times the best",
                             "result", "reason", "report", "fingerprint"});
  return names;
}

std::map<std::string, std::string> fieldsOf(const Row &row) {
  const Graded &graded = row.graded;
  std::map<std::string, std::string> fields = {
      {"student", row.entry.student},
      {"id", row.entry.id},
      {"late", row.entry.late ? "late" : ""},
      {"submission", row.entry.entry.filename().u8string()},
      {"total", graded.graded() ? std::to_string(graded.total()) : ""},
      {"out of", std::to_string(maximum())},
      {"result", resultWords(graded.kind)},
      {"reason", reasonOf(graded)},
      {"report", row.report},
      {"fingerprint", row.fingerprint}};
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
    fields[gradedSteps[step].name] = graded.graded() ? std::to_string(graded.points[step]) : "";
  if (graded.measured) {
    fields["average guesses over 1..1024"] = fixedDecimals(average(*graded.measured), 2);
    fields["times the best"] = fixedDecimals(average(*graded.measured) / bestAverage(), 2);
  }
  return fields;
}

Gradebook::Gradebook(fs::path file) : path(std::move(file)) {}

std::string Gradebook::open() {
  std::error_code error;
  if (fs::exists(path, error)) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
      return "cannot read " + path.u8string();
    std::vector<std::vector<std::string>> records = csvRecords(readWhole(path));
    if (!records.empty()) {
      const std::vector<std::string> &names = records.front();
      auto submission = std::find(names.begin(), names.end(), "submission");
      if (submission == names.end())
        return path.u8string() + " is no CSV of grade's: it has no column 'submission', so its "
                                 "rows cannot be kept";
      for (std::size_t i = 1; i < records.size(); ++i) {
        std::map<std::string, std::string> row;
        for (std::size_t column = 0; column < names.size() && column < records[i].size(); ++column)
          row[names[column]] = records[i][column];
        const std::string &key = row["submission"];
        if (!fields.count(key))
          keys.push_back(key);
        fields[key] = row;
      }
    }
  }
  // Said before the grading starts: a file beside it, written and taken away.
  fs::path trial = path;
  trial += ".new";
  std::ofstream(trial, std::ios::binary) << "";
  bool writable = fs::exists(trial, error);
  fs::remove(trial, error);
  if (!writable)
    return "cannot write " + path.u8string() + ", nor a file beside it";
  return "";
}

std::string Gradebook::gradedAs(const Entry &entry) const {
  auto row = fields.find(entry.entry.filename().u8string());
  if (row == fields.end() || row->second.count("result") == 0 ||
      row->second.at("result") == resultWords(Graded::ungraded))
    return "";
  auto fingerprint = row->second.find("fingerprint");
  return fingerprint == row->second.end() ? "" : fingerprint->second;
}

void Gradebook::put(const Row &row) {
  std::map<std::string, std::string> put = fieldsOf(row);
  if (!fields.count(put["submission"]))
    keys.push_back(put["submission"]);
  fields[put["submission"]] = put;
}

std::string Gradebook::write() const {
  std::vector<std::string> names = columnsOfCsv();
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i ? "," : "") + csvField(names[i]);
  text += "\r\n";
  for (const std::string &key : keys) {
    const std::map<std::string, std::string> &row = fields.at(key);
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto field = row.find(names[i]);
      text += (i ? "," : "") + csvField(field == row.end() ? "" : field->second);
    }
    text += "\r\n";
  }
  return writeWhole(path, text);
}

std::vector<std::map<std::string, std::string>> Gradebook::rows() const {
  std::vector<std::map<std::string, std::string>> all;
  for (const std::string &key : keys)
    all.push_back(fields.at(key));
  return all;
}

std::string writeReport(const fs::path &file, const Row &row) {
  const Graded &graded = row.graded;
  std::string text = row.entry.student + (row.entry.id.empty() ? "" : " (" + row.entry.id + ")") +
                     (row.entry.late ? ", late" : "") + ": " +
                     row.entry.entry.filename().u8string() + "\n";
  text += graded.graded() ? std::to_string(graded.total()) + " of " + std::to_string(maximum()) +
                                " points, " + resultWords(graded.kind) + "\n"
                          : "not graded: " + graded.firstReason + "\n";
  if (graded.graded())
    for (std::size_t step = 0; step < std::size(gradedSteps); ++step) {
      text += "\n" + std::to_string(step + 1) + ". " + gradedSteps[step].name + ": " +
              std::to_string(graded.points[step]) + " of " +
              std::to_string(gradedSteps[step].points) + "\n";
      for (const std::string &line : stepReasons(graded, step))
        text += "  " + line + "\n";
    }
  if (graded.measured)
    text += "\n" + joined(besideBest(*graded.measured));
  for (const auto &log : {std::pair<const char *, const std::string *>{"build", &graded.buildLog},
                          {"tests", &graded.testsLog}}) {
    if (log.second->empty())
      continue;
    text +=
        "\nThe " + std::string(log.first) + "'s log" +
        (log.second->size() > reportLogKept ? ", its first " + std::to_string(reportLogKept) +
                                                  " bytes of " + std::to_string(log.second->size())
                                            : "") +
        ":\n" + log.second->substr(0, reportLogKept);
    if (text.back() != '\n')
      text += '\n';
  }
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  return writeWhole(file, text);
}

// The whole output of each failed test of the step, after its name.
std::string wholeFailures(const Graded &graded, std::size_t step) {
  std::string text;
  if (step < graded.failures.size())
    for (const auto &[test, output] : graded.failures[step])
      text += "\n" + test + ":\n" + output;
  return text;
}

std::string writeResults(const fs::path &file, const Row &row) {
  const Graded &graded = row.graded;
  std::string output;
  if (graded.kind == Graded::unsearched) {
    output = "The guesser " + std::string(noSearchYet) + ", so its counts are not judged.\n";
  } else if (graded.kind != Graded::right) {
    output = "Points were lost:\n";
    for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
      for (const std::string &line : stepReasons(graded, step))
        output += "  " + std::string(gradedSteps[step].name) + ": " + line + "\n";
  }
  if (graded.measured)
    output += (output.empty() ? "" : "\n") + joined(besideBest(*graded.measured));
  std::ostringstream out;
  out << "{\n  \"score\": " << graded.total()
      << ",\n  \"execution_time\": " << static_cast<long>(graded.seconds + 0.5)
      << ",\n  \"output\": " << json(output)
      << ",\n  \"output_format\": \"text\",\n  \"stdout_visibility\": \"hidden\",\n  \"tests\": [";
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step) {
    bool passed = graded.points[step] == gradedSteps[step].points;
    out << (step ? "," : "") << "\n    {\"number\": \"" << step + 1
        << "\", \"name\": " << json(gradedSteps[step].name)
        << ", \"score\": " << graded.points[step] << ", \"max_score\": " << gradedSteps[step].points
        << ", \"status\": \"" << (passed ? "passed" : "failed")
        << "\", \"visibility\": " << json(gradedSteps[step].visibility) << ", \"output\": "
        << json(!passed ? joined(stepReasons(graded, step)) + wholeFailures(graded, step)
                : step == buildStep
                    ? std::string("main.cpp builds.\n")
                    : plural(graded.testCounts[step], "test", "tests") + " passed.\n")
        << "}";
  }
  out << "\n  ]";
  if (graded.kind == Graded::right)
    out << ",\n  \"leaderboard\": [\n    {\"name\": \"Average guesses over 1..1024\", \"value\": "
        << fixedDecimals(average(*graded.measured), 4) << ", \"order\": \"asc\"}\n  ]";
  out << "\n}\n";
  return writeWhole(file, out.str());
}

std::string writePage(const fs::path &file, const std::string &title, const Gradebook &gradebook,
                      const std::vector<Row> &graded) {
  ClassPage page;
  page.title = title;
  for (const GradedStep &step : gradedSteps)
    page.steps.push_back({step.name, step.points});
  page.bestAverage = bestAverage();
  page.classLine = classLine(graded);
  for (const std::map<std::string, std::string> &fields : gradebook.rows()) {
    auto field = [&](const std::string &name) {
      auto found = fields.find(name);
      return found == fields.end() ? std::string() : found->second;
    };
    PageRow row;
    row.student = field("student");
    row.id = field("id");
    row.late = field("late") == "late";
    row.result = field("result");
    row.report = field("report");
    if (!field("total").empty()) {
      for (const GradedStep &step : gradedSteps)
        row.points.push_back(std::atoi(field(step.name).c_str()));
      row.total = std::atoi(field("total").c_str());
    }
    if (!field("average guesses over 1..1024").empty()) {
      row.average = std::atof(field("average guesses over 1..1024").c_str());
      row.timesBest = std::atof(field("times the best").c_str());
    }
    // The reasons in full where this grading graded the row; else the first, as the CSV keeps.
    auto now = std::find_if(graded.begin(), graded.end(), [&](const Row &each) {
      return each.entry.entry.filename().u8string() == field("submission");
    });
    if (now != graded.end() && now->graded.graded()) {
      for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
        for (const std::string &line : stepReasons(now->graded, step))
          row.reasons.push_back(std::string(gradedSteps[step].name) + ": " + line);
    } else if (!field("reason").empty()) {
      row.reasons.push_back(field("reason"));
    }
    page.rows.push_back(row);
  }
  return writeWhole(file, classPage(page));
}

// The student's name as the table shows it: with the id where another row has the same name.
std::string shownName(const std::vector<Row> &rows, const Row &row) {
  bool shared = std::count_if(rows.begin(), rows.end(), [&](const Row &other) {
                  return other.entry.student == row.entry.student;
                }) > 1;
  return shared && !row.entry.id.empty() ? row.entry.student + " (" + row.entry.id + ")"
                                         : row.entry.student;
}

void printTable(const std::vector<Row> &rows) {
  constexpr std::size_t screen = 100, mostName = 18;
  std::size_t nameWidth = 7;
  for (const Row &row : rows)
    nameWidth = std::max(nameWidth, std::min(textColumns(shownName(rows, row)), mostName));
  // The steps by their numbers, on as many lines of the screen as they take.
  std::string line = "Steps:";
  std::cout << "\n";
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step) {
    std::string each = " " + std::to_string(step + 1) + " " + gradedSteps[step].name + " (" +
                       std::to_string(gradedSteps[step].points) + ")" +
                       (step + 1 < std::size(gradedSteps) ? "," : "");
    if (textColumns(line + each) > screen) {
      std::cout << line << "\n";
      line = "      ";
    }
    line += each;
  }
  std::cout << line;
  std::cout << "\n\n" << padded("student", nameWidth);
  for (std::size_t step = 0; step < std::size(gradedSteps); ++step)
    std::cout << padded(std::to_string(step + 1), 4, true);
  std::cout << "  total  avg  xbest  first reason where points were lost\n";
  std::size_t used = nameWidth + 4 * std::size(gradedSteps) + 7 + 5 + 7 + 2;
  std::size_t reasonWidth = screen > used + 10 ? screen - used : 10;
  for (const Row &row : rows) {
    const Graded &graded = row.graded;
    std::cout << padded(cutTo(shownName(rows, row), nameWidth), nameWidth);
    for (int points : graded.points)
      std::cout << padded(graded.graded() ? std::to_string(points) : "-", 4, true);
    std::cout << padded(graded.graded() ? std::to_string(graded.total()) : "-", 7, true);
    if (graded.measured)
      std::cout << padded(fixedDecimals(average(*graded.measured), 1), 5, true)
                << padded(fixedDecimals(average(*graded.measured) / bestAverage(), 2), 7, true);
    else
      std::cout << padded("", 12);
    std::cout << "  " << cutTo(reasonOf(graded), reasonWidth) << "\n";
  }
}

std::string classLine(const std::vector<Row> &rows) {
  int counts[6] = {0, 0, 0, 0, 0, 0}, near = 0;
  for (const Row &row : rows) {
    ++counts[row.graded.kind];
    if (row.graded.kind == Graded::right)
      near += average(*row.graded.measured) <= nearFactor() * bestAverage() + 1e-9;
  }
  std::string line = "The class at a glance: " + std::to_string(counts[Graded::right]) +
                     " right, " + std::to_string(near) + " of them near the best (at most " +
                     streamed(nearFactor()) + " times its average); " +
                     std::to_string(counts[Graded::wrong]) + " wrong; " +
                     std::to_string(counts[Graded::unsearched]) + " with no search yet; " +
                     std::to_string(counts[Graded::unbuilt]) + " that " +
                     (counts[Graded::unbuilt] == 1 ? "does" : "do") + " not build";
  if (counts[Graded::missing] > 0)
    line += "; " + std::to_string(counts[Graded::missing]) + " with nothing to grade";
  if (counts[Graded::ungraded] > 0)
    line += "; " + std::to_string(counts[Graded::ungraded]) + " not graded";
  return line + ".";
}

void printClass(const std::vector<Row> &rows) {
  std::cout << "\n" << classLine(rows) << "\n";
  bool any = std::any_of(rows.begin(), rows.end(),
                         [](const Row &row) { return row.graded.kind == Graded::right; });
  if (!any)
    return;
  std::size_t nameWidth = 11;
  for (const Row &row : rows)
    if (row.graded.kind == Graded::right)
      nameWidth = std::max(nameWidth, std::min<std::size_t>(textColumns(shownName(rows, row)), 24));
  // The best's bar takes 20 columns, and none more than 50: a search that is far from the best
  // still leaves the others' bars apart.
  auto bar = [&](const std::string &name, double value) {
    double length = value / bestAverage() * 20 + 0.5;
    std::cout << "  " << padded(cutTo(name, 24), nameWidth)
              << padded(fixedDecimals(value, 2), 7, true) << " "
              << std::string(static_cast<std::size_t>(std::min(length, 50.0)), '#')
              << (length > 50 ? "..." : "") << "\n";
  };
  std::cout << "Average guesses over 1..1024 of the right searches, beside the best search's:\n";
  bar("best search", bestAverage());
  for (const Row &row : rows)
    if (row.graded.kind == Graded::right)
      bar(shownName(rows, row), average(*row.graded.measured));
}
