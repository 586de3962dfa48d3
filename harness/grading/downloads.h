// The rows of a class from a teacher's bulk download: Canvas's, Moodle's, Blackboard's,
// Gradescope's export, GitHub Classroom's clones, or a plain folder of a .cpp file or a folder a
// student. Each system is known by the shape of its download, and each names the student its own
// way; every entry of the download becomes a row, with the one C++ file to grade or the words for
// why there is none. Nothing that is a symbolic link is followed, and a zip is unpacked only where
// none of its entries would land outside its folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// One row of the class: a student and what they handed in.
struct Entry {
  std::string student; // the system's full name where it has one, else its user name
  std::string id;      // the system's own id for the student, where the download holds one
  bool late = false;   // the download marks it late (Canvas's LATE_)
  std::string system;  // "Canvas", "Moodle", "Blackboard", "Gradescope", "GitHub Classroom" or ""
  std::filesystem::path entry;  // the file or folder as downloaded, for the messages
  std::filesystem::path source; // the one C++ file to grade; empty where there is none
  std::string notGraded;        // where source is empty: why, in words for the teacher
};

// Unpacks the zip into the folder, which is empty; whether it could.
using Unzip =
    std::function<bool(const std::filesystem::path &zip, const std::filesystem::path &into)>;

// The rows of a download folder, one for every entry in it, sorted by student then id. A zip that
// a student uploaded is unpacked with unzip into a folder of its own under scratch.
std::vector<Entry> entriesIn(const std::filesystem::path &folder,
                             const std::filesystem::path &scratch, const Unzip &unzip);

// The one C++ file of a submission's folder: its main.cpp where it has one (the shallowest), else
// its only .cpp file; where neither, nothing, and why not in whyNot.
std::filesystem::path sourceIn(const std::filesystem::path &folder, std::string &whyNot);
