// The rows that each system's bulk download reads as: a download of each, made here in a folder of
// its own under the temporary folder, with the rows it must read as, each row with its claim. A zip
// is made and unpacked by the tar of the CMake given, and the shell runs it; the symbolic links
// need a system that makes them without asking: POSIX systems.
//   downloads_test CMAKE
#include "downloads.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A row as the test reads it: its paths within the download, or within the folder that a zip was
// unpacked in, as "(unzipped)/...".
struct Row {
  std::string student, id;
  bool late;
  std::string system, entry, source, notGraded;
};

struct Claim {
  std::string claim;
  Row row;
};

// A download, made by make in an empty folder, and the rows it must read as, in their order.
struct Download {
  std::string name;
  void (*make)(const fs::path &folder);
  std::vector<Claim> rows;
  bool unzipFails = false;
};

const std::string program = "int main() {}\n";

void write(const fs::path &file, const std::string &text = program) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

void link(const fs::path &link, const std::string &target) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

std::string shellQuoted(const fs::path &path) {
  std::string text = "'";
  for (char c : path.string())
    text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The CMake that makes and unpacks zips, as the command line gives it.
std::string cmakeProgram = "cmake";

bool runIn(const fs::path &folder, const std::string &command) {
  std::string line = "cd " + shellQuoted(folder) + " && " + command + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

// Makes the zip of the names, as they are written from the folder, names with ../ too.
void zip(const fs::path &zip, const fs::path &from, const std::vector<std::string> &names) {
  fs::create_directories(zip.parent_path());
  std::string command =
      shellQuoted(cmakeProgram) + " -E tar cf " + shellQuoted(zip) + " --format=zip";
  for (const std::string &name : names)
    command += " " + shellQuoted(name);
  if (!runIn(from, command))
    std::cout << "cannot make " << zip.string() << std::endl;
}

void canvas(const fs::path &folder) {
  write(folder / "smithjane_12345_678901_main.cpp", "// first\n");
  write(folder / "smithjane_12345_678950_main-2.cpp", "// third\n");
  write(folder / "smithjane_12345_678999_main-10.cpp", "// eleventh\n");
  write(folder / "smithjane_12345_678902_report.pdf", "%PDF");
  write(folder / "doejohn_LATE_22222_700001_main.cpp");
  write(folder / "kimpark_33333_700010_main.cpp");
  write(folder / "kimpark_LATE_33333_700011_main-1.cpp");
  write(folder / "parkkim_44444_700003_main.cpp.txt");
  write(folder / "wuli_55555_700004_report.pdf", "%PDF");
  write(folder / "grades.csv", "name,score\n");
  write(folder / ".DS_Store", "");
  // A student's zip of a folder, which has a main.cpp in it.
  fs::path work = folder.parent_path() / "work";
  write(work / "project" / "main.cpp");
  write(work / "project" / "notes.txt", "notes\n");
  zip(folder / "leeann_66666_700005_guess.zip", work, {"project"});
  // A zip whose file would land beside the folder that it is unpacked in, and one with a link.
  write(work / "outside.cpp");
  zip(folder / "evilbob_77777_700006_main.zip", work / "project", {"../outside.cpp"});
  link(work / "linked" / "main.cpp", "/etc/passwd");
  zip(folder / "linky_88888_700007_main.zip", work / "linked", {"main.cpp"});
  write(folder / "broken_99999_700008_main.zip", "not a zip at all");
}

void canvasUnzipFails(const fs::path &folder) {
  fs::path work = folder.parent_path() / "work";
  write(work / "main.cpp");
  zip(folder / "leeann_66666_700005_guess.zip", work, {"main.cpp"});
}

void moodle(const fs::path &folder) {
  write(folder / "Jane Smith_101_assignsubmission_file_" / "main.cpp");
  write(folder / "Jane Smith_102_assignsubmission_file_" / "src" / "guess.cpp");
  fs::path work = folder.parent_path() / "work";
  write(work / "main.cpp");
  zip(folder / "Ann Lee_103_assignsubmission_file_" / "work.zip", work, {"main.cpp"});
  write(folder / "Bo Chen_104_assignsubmission_file_main.cpp");
  write(folder / "Bo Chen_104_assignsubmission_file_report.pdf", "%PDF");
  write(folder / "Bo Chen_204_assignsubmission_file_guess.cpp");
  write(folder / "Cy Dee_105_assignsubmission_onlinetext_onlinetext.html", "<p>hi</p>");
}

void blackboard(const fs::path &folder) {
  // An attempt: its receipt, as Windows writes one, and its files.
  auto attempt = [&](const std::string &prefix, const std::string &nameLine,
                     const std::vector<std::string> &files) {
    write(folder / (prefix + ".txt"), nameLine + "\r\nAssignment: Lab 1\r\nFiles:\r\n");
    for (const std::string &file : files)
      write(folder / (prefix + "_" + file), file == "notes.txt" ? "notes\n" : program);
  };
  attempt("Lab_1_jsmith_attempt_2024-03-01-10-00-00", "Name: Jane Smith (jsmith)", {"main.cpp"});
  attempt("Lab_1_jsmith_attempt_2024-03-02-09-00-00", "Name: Jane Smith (jsmith)", {"main.cpp"});
  attempt("Lab_1_bwong_attempt_2024-03-01-11-00-00", "\xEF\xBB\xBFName: Bo Wong (bwong)",
          {"guess.cpp", "notes.txt"});
  attempt("Lab_1_cdoe_attempt_2024-03-01-08-00-00", "Name: Cy Doe (cdoe)", {"main.cpp"});
  attempt("Lab_1_cdoe_attempt_2024-03-03-08-00-00", "Name: Cy Doe (cdoe)", {});
  attempt("Lab_1_al_x_attempt_2024-03-01-12-00-00", "Name: Al Xu (al_x)", {"main.cpp"});
  attempt("Lab_1_noname_attempt_2024-03-01-13-00-00", "Date Submitted: 1 March", {"main.cpp"});
  write(folder / "Lab_1_dnew_attempt_2024-03-01-12-00-00_main.cpp");
}

void blackboardWithoutReceipts(const fs::path &folder) {
  write(folder / "Lab_1_jsmith_attempt_2024-03-01-10-00-00_main.cpp");
}

void gradescope(const fs::path &folder) {
  write(folder / "submission_metadata.yml", "---\n"
                                            "submission_1001:\n"
                                            "  :submitters:\n"
                                            "  - :name: Jane Smith\n"
                                            "    :sid: '111'\n"
                                            "    :email: jane@example.edu\n"
                                            "  :assignment:\n"
                                            "    :name: Lab 1\n"
                                            "  :created_at: 2024-03-01 10:00:00.000000000 -08:00\n"
                                            "  :score: 10.0\n"
                                            "submission_1002:\n"
                                            "  :submitters:\n"
                                            "    - :name: Bo Chen\n"
                                            "      :sid: ''\n"
                                            "      :email: bo@example.edu\n"
                                            "    - :name: \"Ann O'Neil\"\n"
                                            "      :sid: '333'\n"
                                            "      :email: ann@example.edu\n"
                                            "  :created_at: 2024-03-01 11:00:00.000000000 -08:00\n"
                                            "  :score:\n"
                                            "submission_1003:\n"
                                            "  :submitters:\n"
                                            "  - :name: Cy Doe\n"
                                            "    :sid: '444'\n");
  write(folder / "submission_1001" / "main.cpp");
  write(folder / "submission_1002" / "src" / "guess.cpp");
  write(folder / "submission_1005" / "main.cpp");
}

void classroom(const fs::path &folder) {
  for (const char *user : {"alice", "alan", "al-smith"})
    write(folder / (std::string("guess-trials-") + user) / ".git" / "HEAD", "ref\n");
  write(folder / "guess-trials-alice" / "main.cpp");
  write(folder / "guess-trials-alan" / ".git" / "hooks" / "check.cpp");
  write(folder / "guess-trials-alan" / "README.md", "# Guess\n");
  write(folder / "guess-trials-al-smith" / "src" / "main.cpp");
}

void loneClone(const fs::path &folder) {
  write(folder / "lab-1-zed" / ".git" / "HEAD", "ref\n");
  write(folder / "lab-1-zed" / "main.cpp");
}

void plain(const fs::path &folder) {
  write(folder / "alice_main.cpp");
  write(folder / "bob" / "main.cpp");
  fs::create_directories(folder / "carl_hw");
  write(folder / "dana" / "report.pdf", "%PDF");
  write(folder / "dana" / "notes.txt", "notes\n");
  for (const char *name : {"a.cpp", "b.cpp", "c.cpp"})
    write(folder / "eve" / name);
  link(folder / "finn" / "main.cpp", "../bob/main.cpp");
  write(folder / "gail" / "guess.cpp");
  write(folder / "gail" / "main.cpp");
  write(folder / "gail" / "old" / "main.cpp");
  write(folder / "hank" / ".backup" / "main.cpp");
  write(folder / "hank" / "src" / "guess.cpp");
  write(folder / "ivy" / "v1" / "main.cpp");
  write(folder / "ivy" / "v2" / "main.cpp");
  link(folder / "jo", "bob");
  write(folder / "kim" / "nested" / "deeper" / "main.cpp");
  write(folder / "notes.txt", "notes\n");
  write(folder / ".DS_Store", "");
}

void nothing(const fs::path &) {}

const std::string ownOnly = ": only a student's own file is graded";

const Download downloads[] = {
    {"Canvas",
     canvas,
     {
         {"a file named as a zip that is not one is refused",
          {"broken", "99999", false, "Canvas", "broken_99999_700008_main.zip", "",
           "main.zip is a zip that could not be unpacked: its list of files cannot be read"}},
         {"a late file is late",
          {"doejohn", "22222", true, "Canvas", "doejohn_LATE_22222_700001_main.cpp",
           "doejohn_LATE_22222_700001_main.cpp", ""}},
         {"a zip whose file would land outside its folder is refused, and never unpacked",
          {"evilbob", "77777", false, "Canvas", "evilbob_77777_700006_main.zip", "",
           "main.zip is a zip that holds ../outside.cpp, which would land outside its folder"}},
         {"a file that Canvas does not name is a row that says so",
          {"grades", "", false, "Canvas", "grades.csv", "",
           "is not named as Canvas names a submission"}},
         {"a file sent again late makes the student late",
          {"kimpark", "33333", true, "Canvas", "kimpark_LATE_33333_700011_main-1.cpp",
           "kimpark_LATE_33333_700011_main-1.cpp", ""}},
         {"a student's zip is unpacked, and its folder's main.cpp taken",
          {"leeann", "66666", false, "Canvas", "leeann_66666_700005_guess.zip",
           "(unzipped)/project/main.cpp", ""}},
         {"a zip that holds a symbolic link is refused",
          {"linky", "88888", false, "Canvas", "linky_88888_700007_main.zip", "",
           "main.zip is a zip that holds main.cpp, a symbolic link" + ownOnly}},
         {"a C++ file to which Canvas added .txt is taken",
          {"parkkim", "44444", false, "Canvas", "parkkim_44444_700003_main.cpp.txt",
           "parkkim_44444_700003_main.cpp.txt", ""}},
         {"of a file sent again and again, the last is taken, by its -N as a number, in one row",
          {"smithjane", "12345", false, "Canvas", "smithjane_12345_678999_main-10.cpp",
           "smithjane_12345_678999_main-10.cpp", ""}},
         {"a student who sent no C++ file is a row that says what they sent",
          {"wuli", "55555", false, "Canvas", "wuli_55555_700004_report.pdf", "",
           "holds no .cpp file, only report.pdf"}},
     }},
    {"Canvas, where the zip cannot be unpacked",
     canvasUnzipFails,
     {{"a zip that cannot be unpacked is said so",
       {"leeann", "66666", false, "Canvas", "leeann_66666_700005_guess.zip", "",
        "guess.zip is a zip that could not be unpacked"}}},
     true},
    {"Moodle",
     moodle,
     {
         {"a zip in a student's folder is unpacked",
          {"Ann Lee", "103", false, "Moodle", "Ann Lee_103_assignsubmission_file_",
           "(unzipped)/main.cpp", ""}},
         {"files without folders are one row a student, with the .cpp file taken",
          {"Bo Chen", "104", false, "Moodle", "Bo Chen_104_assignsubmission_file_main.cpp",
           "Bo Chen_104_assignsubmission_file_main.cpp", ""}},
         {"two students of one name, without folders, are two rows, by their ids",
          {"Bo Chen", "204", false, "Moodle", "Bo Chen_204_assignsubmission_file_guess.cpp",
           "Bo Chen_204_assignsubmission_file_guess.cpp", ""}},
         {"an online text is a row that says it holds no .cpp file",
          {"Cy Dee", "105", false, "Moodle",
           "Cy Dee_105_assignsubmission_onlinetext_onlinetext.html", "",
           "holds no .cpp file, only onlinetext.html"}},
         {"two students of one name are two rows, by their ids: the first",
          {"Jane Smith", "101", false, "Moodle", "Jane Smith_101_assignsubmission_file_",
           "Jane Smith_101_assignsubmission_file_/main.cpp", ""}},
         {"two students of one name are two rows, by their ids: the second",
          {"Jane Smith", "102", false, "Moodle", "Jane Smith_102_assignsubmission_file_",
           "Jane Smith_102_assignsubmission_file_/src/guess.cpp", ""}},
     }},
    {"Blackboard",
     blackboard,
     {
         {"a username with a _ is the receipt's",
          {"Al Xu", "al_x", false, "Blackboard", "Lab_1_al_x_attempt_2024-03-01-12-00-00_main.cpp",
           "Lab_1_al_x_attempt_2024-03-01-12-00-00_main.cpp", ""}},
         {"the student is the receipt's name, after a BOM, and the attempt's only .cpp file is "
          "taken",
          {"Bo Wong", "bwong", false, "Blackboard",
           "Lab_1_bwong_attempt_2024-03-01-11-00-00_guess.cpp",
           "Lab_1_bwong_attempt_2024-03-01-11-00-00_guess.cpp", ""}},
         {"a latest attempt with no file is said so, not an earlier one taken",
          {"Cy Doe", "cdoe", false, "Blackboard", "Lab_1_cdoe_attempt_2024-03-03-08-00-00.txt", "",
           "its latest attempt, of 2024-03-03-08-00-00, has no file beside its receipt"}},
         {"of two attempts, the latest is taken",
          {"Jane Smith", "jsmith", false, "Blackboard",
           "Lab_1_jsmith_attempt_2024-03-02-09-00-00_main.cpp",
           "Lab_1_jsmith_attempt_2024-03-02-09-00-00_main.cpp", ""}},
         {"a file without a receipt is its username's",
          {"dnew", "dnew", false, "Blackboard", "Lab_1_dnew_attempt_2024-03-01-12-00-00_main.cpp",
           "Lab_1_dnew_attempt_2024-03-01-12-00-00_main.cpp", ""}},
         {"a receipt without a name gives the username",
          {"noname", "noname", false, "Blackboard",
           "Lab_1_noname_attempt_2024-03-01-13-00-00_main.cpp",
           "Lab_1_noname_attempt_2024-03-01-13-00-00_main.cpp", ""}},
     }},
    {"Blackboard without receipts",
     blackboardWithoutReceipts,
     {{"a file of an attempt is its username's, not the assignment's, without a receipt",
       {"jsmith", "jsmith", false, "Blackboard",
        "Lab_1_jsmith_attempt_2024-03-01-10-00-00_main.cpp",
        "Lab_1_jsmith_attempt_2024-03-01-10-00-00_main.cpp", ""}}}},
    {"Gradescope",
     gradescope,
     {
         {"a group is one row, its names joined, its ids the sid or else the email",
          {"Bo Chen and Ann O'Neil", "bo@example.edu;333", false, "Gradescope", "submission_1002",
           "submission_1002/src/guess.cpp", ""}},
         {"a submission of the metadata without its folder is said so",
          {"Cy Doe", "444", false, "Gradescope", "submission_1003", "",
           "is in submission_metadata.yml, but its folder is not in the download"}},
         {"a submitter is named by :submitters: alone, not by another :name:",
          {"Jane Smith", "111", false, "Gradescope", "submission_1001", "submission_1001/main.cpp",
           ""}},
         {"a folder that the metadata does not name keeps its own name",
          {"submission_1005", "", false, "Gradescope", "submission_1005",
           "submission_1005/main.cpp", ""}},
     }},
    {"GitHub Classroom",
     classroom,
     {
         {"a user name may hold a -, and a clone's main.cpp may be in a folder of it",
          {"al-smith", "al-smith", false, "GitHub Classroom", "guess-trials-al-smith",
           "guess-trials-al-smith/src/main.cpp", ""}},
         {"the .git folder is not searched",
          {"alan", "alan", false, "GitHub Classroom", "guess-trials-alan", "",
           "holds no .cpp file, only README.md"}},
         {"the user name follows the prefix that all the clones share, cut at its last -",
          {"alice", "alice", false, "GitHub Classroom", "guess-trials-alice",
           "guess-trials-alice/main.cpp", ""}},
     }},
    {"a lone GitHub Classroom clone",
     loneClone,
     {{"a lone clone keeps its whole name",
       {"lab-1-zed", "lab-1-zed", false, "GitHub Classroom", "lab-1-zed", "lab-1-zed/main.cpp",
        ""}}}},
    {"a plain folder",
     plain,
     {
         {"a .cpp file is its student's, up to the first _",
          {"alice", "", false, "", "alice_main.cpp", "alice_main.cpp", ""}},
         {"a folder's main.cpp is taken", {"bob", "", false, "", "bob", "bob/main.cpp", ""}},
         {"an empty folder is said so", {"carl", "", false, "", "carl_hw", "", "is empty"}},
         {"a folder with no .cpp file says what it holds",
          {"dana", "", false, "", "dana", "", "holds no .cpp file, only notes.txt and report.pdf"}},
         {"three .cpp files and no main.cpp are named",
          {"eve", "", false, "", "eve", "",
           "holds 3 .cpp files and no main.cpp: a.cpp, b.cpp, c.cpp"}},
         {"a main.cpp that is a symbolic link is refused, with where it points",
          {"finn", "", false, "", "finn", "",
           "main.cpp is a symbolic link, to ../bob/main.cpp" + ownOnly}},
         {"the shallowest main.cpp is taken before another .cpp file",
          {"gail", "", false, "", "gail", "gail/main.cpp", ""}},
         {"a hidden folder is not searched",
          {"hank", "", false, "", "hank", "hank/src/guess.cpp", ""}},
         {"two main.cpp files at one depth are named, and neither is taken",
          {"ivy", "", false, "", "ivy", "",
           "holds 2 main.cpp files at one depth: v1/main.cpp, v2/main.cpp"}},
         {"a submission's folder that is a symbolic link is refused",
          {"jo", "", false, "", "jo", "", "is a symbolic link, to bob" + ownOnly}},
         {"a main.cpp deep in folders is found",
          {"kim", "", false, "", "kim", "kim/nested/deeper/main.cpp", ""}},
         {"a file that is not a submission is a row that says so",
          {"notes", "", false, "", "notes.txt", "", "is not a .cpp file, a zip or a folder"}},
     }},
    {"an empty folder", nothing, {}},
};

std::string relative(const fs::path &path, const fs::path &download, const fs::path &scratch) {
  if (path.empty())
    return "";
  std::string inside = path.lexically_relative(download).generic_string();
  if (inside.rfind("..", 0) != 0)
    return inside;
  std::string unzipped = path.lexically_relative(scratch).generic_string();
  return "(unzipped)" + unzipped.substr(std::min(unzipped.find('/'), unzipped.size()));
}

std::string shown(const Row &row) {
  return "  student \"" + row.student + "\", id \"" + row.id + "\"" + (row.late ? ", late" : "") +
         ", system \"" + row.system + "\"\n    entry \"" + row.entry + "\", source \"" +
         row.source + "\"\n    not graded \"" + row.notGraded + "\"\n";
}

bool same(const Row &a, const Row &b) {
  return a.student == b.student && a.id == b.id && a.late == b.late && a.system == b.system &&
         a.entry == b.entry && a.source == b.source && a.notGraded == b.notGraded;
}

bool unzipWithCmake(const fs::path &zip, const fs::path &into) {
  return runIn(into, shellQuoted(cmakeProgram) + " -E tar xf " + shellQuoted(fs::absolute(zip)));
}

// Reads the download, and says each claim that its rows do not hold.
int failuresOf(const Download &download, const fs::path &folder) {
  fs::path files = folder / "download", scratch = folder / "scratch";
  fs::create_directories(files);
  download.make(files);
  std::vector<Entry> entries = entriesIn(
      files, scratch,
      download.unzipFails ? Unzip([](auto &, auto &) { return false; }) : Unzip(unzipWithCmake));
  std::vector<Row> rows;
  for (const Entry &each : entries)
    rows.push_back({each.student, each.id, each.late, each.system,
                    relative(each.entry, files, scratch), relative(each.source, files, scratch),
                    each.notGraded});
  // Each claim against the row of its student and id, and then the rows' order and count.
  int failures = 0;
  std::vector<Row> unclaimed = rows;
  for (const Claim &claimed : download.rows) {
    auto row = std::find_if(unclaimed.begin(), unclaimed.end(), [&](const Row &each) {
      return each.student == claimed.row.student && each.id == claimed.row.id;
    });
    if (row != unclaimed.end() && same(*row, claimed.row)) {
      unclaimed.erase(row);
      continue;
    }
    ++failures;
    std::cout << "not so: " << claimed.claim << " (" << download.name << ")\n  the row should be\n"
              << shown(claimed.row)
              << (row != unclaimed.end() ? "  but is\n" + shown(*row) : "  but there is none\n");
  }
  for (const Row &row : unclaimed) {
    ++failures;
    std::cout << "not so: " << download.name << " reads as " << download.rows.size()
              << " rows, with no more; one more is\n"
              << shown(row);
  }
  std::vector<std::string> order, claimedOrder;
  for (const Row &row : rows)
    order.push_back(row.student + "/" + row.id);
  for (const Claim &claimed : download.rows)
    claimedOrder.push_back(claimed.row.student + "/" + claimed.row.id);
  if (failures == 0 && order != claimedOrder) {
    ++failures;
    std::cout << "not so: the rows of " << download.name << " are in order of student then id\n";
  }
  std::error_code error;
  if (fs::exists(scratch / "outside.cpp", error) || fs::exists(folder / "outside.cpp", error)) {
    ++failures;
    std::cout << "not so: a zip whose file would land outside its folder is never unpacked ("
              << download.name << ")\n";
  }
  return failures;
}

// sourceIn on its own, as Gradescope's autograder takes its one submission's folder.
int sourceFailures(const fs::path &folder) {
  struct Case {
    std::string claim;
    fs::path folder, file;
    std::string whyNot;
  };
  fs::path submission = folder / "submission", linked = folder / "linked";
  write(submission / "helper.cpp");
  write(submission / "sub" / "main.cpp");
  link(linked, "submission");
  int failures = 0;
  for (const Case &each : {
           Case{"a submission's main.cpp is taken before its other .cpp file", submission,
                submission / "sub" / "main.cpp", ""},
           Case{"a submission's folder that is a symbolic link is refused", linked, "",
                "is a symbolic link, to submission" + ownOnly},
       }) {
    std::string whyNot;
    fs::path found = sourceIn(each.folder, whyNot);
    if (found == each.file && whyNot == each.whyNot)
      continue;
    ++failures;
    std::cout << "not so: " << each.claim << "\n  it takes \"" << found.string() << "\", saying \""
              << whyNot << "\"\n";
  }
  return failures;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cout << "usage: downloads_test CMAKE" << std::endl;
    return 2;
  }
  cmakeProgram = argv[1];
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("downloads_test-" + std::to_string(random()));
  std::error_code error;
  fs::create_directories(root, error);
  if (error) {
    std::cout << "cannot make " << root.string() << ": " << error.message() << std::endl;
    return 1;
  }
  int failures = sourceFailures(root / "sources");
  int made = 0;
  for (const Download &download : downloads)
    failures += failuresOf(download, root / std::to_string(++made));
  fs::remove_all(root, error);
  if (failures == 0)
    std::cout << "every download reads as its class" << std::endl;
  return failures == 0 ? 0 : 1;
}
