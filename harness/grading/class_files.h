// What a grading writes and prints of a class: the CSV that a gradebook imports, updated row by row
// as each submission is graded, and never losing the rows of others; each student's whole report;
// the page of the class; Gradescope's results.json; and the table and the class at a glance on a
// screen of 100 columns.
#pragma once

#include "grading.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The CSV of a class: its rows as a gradebook imports them, a row a submission, its columns by
// name. Grading into it puts the rows of the submissions graded in place of theirs, and keeps
// every other; each write is whole or not at all.
class Gradebook {
public:
  explicit Gradebook(std::filesystem::path file);

  // Reads the rows already there, where the file is; where it cannot be read or written, why.
  std::string open();
  // The fingerprint that a row of the entry was graded with, where the row graded it.
  std::string gradedAs(const Entry &entry) const;
  void put(const Row &row);
  // Writes every row, beside the file first and then in its place; where it cannot, why.
  std::string write() const;

  const std::filesystem::path &file() const { return path; }
  // The rows as fields by column, in their order: for the page of the class.
  std::vector<std::map<std::string, std::string>> rows() const;

private:
  std::filesystem::path path;
  std::vector<std::string> keys; // the rows' submissions, in their order
  std::map<std::string, std::map<std::string, std::string>> fields;
};

// The columns of the CSV, in their order.
std::vector<std::string> columnsOfCsv();

// The fields of a row of the CSV, by column.
std::map<std::string, std::string> fieldsOf(const Row &row);

// Writes the student's whole report: the row, each step's reasons, the build's log and the
// tests' output; where it cannot, why.
std::string writeReport(const std::filesystem::path &file, const Row &row);

// Writes Gradescope's results.json for the row.
std::string writeResults(const std::filesystem::path &file, const Row &row);

// Writes the page of the class: the rows of the gradebook, each reason in full where this
// grading graded it.
std::string writePage(const std::filesystem::path &file, const std::string &title,
                      const Gradebook &gradebook, const std::vector<Row> &graded);

// The table of the rows graded, and the class at a glance, for a screen of 100 columns.
void printTable(const std::vector<Row> &rows);
std::string classLine(const std::vector<Row> &rows);
void printClass(const std::vector<Row> &rows);
