// The notes of the runs (see notes.h).
#include "notes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// Keeps one small file for each note of a test, whose extension alone tells its kind. The table
// below is indexed by the value of Note, so its order must be that of the enum; writing, removing
// and reading back go through it. A Notes without a folder or a test touches no file.
const char *const extensions[] = {".started",  ".failed",     ".skipped",
                                  ".searched", ".unsearched", ".measured"};

} // namespace

std::string extension(Note kind) { return extensions[static_cast<int>(kind)]; }

std::optional<Note> noteOf(const std::string &extension) {
  for (int kind = 0; kind < static_cast<int>(std::size(extensions)); ++kind)
    if (extension == extensions[kind])
      return static_cast<Note>(kind);
  return std::nullopt;
}

std::string Notes::path(Note kind) const {
  return folder.empty() || test.empty() ? "" : folder + "/" + test + extension(kind);
}

void Notes::write(Note kind, const std::string &text) const {
  if (folder.empty() || test.empty())
    return;
  // A folder that cannot be made shows below, when the file in it fails to open.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::ofstream note(path(kind), std::ios::binary);
  note << text << "\n";
  // Closing flushes the text, so the check that follows also sees a full disk.
  note.close();
  if (!note)
    std::cerr << "checker: cannot write the note " << path(kind)
              << ", so the summary after the tests cannot say how this test went" << std::endl;
}

void Notes::remove(Note kind) const {
  if (!folder.empty() && !test.empty())
    std::remove(path(kind).c_str());
}
