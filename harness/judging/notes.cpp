// The notes of the runs (see notes.h).
#include "notes.h"

#include "summary.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

const char *const extensions[] = {".started",    ".failed",   ".skipped", ".searched",
                                  ".unsearched", ".measured", ".unjudged"};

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
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::ofstream note(path(kind), std::ios::binary);
  note << text << "\n";
  note.close();
  if (!note)
    std::cerr << "checker: cannot write the note " << path(kind)
              << ", so the summary after the tests cannot say how this test went" << std::endl;
}

void Notes::remove(Note kind) const {
  if (!folder.empty() && !test.empty())
    std::remove(path(kind).c_str());
}

RunNotes readRunNotes(const std::string &folder) {
  RunNotes notes;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    std::filesystem::path path = entry.path();
    std::optional<Note> kind = noteOf(path.extension().string());
    std::string test = path.stem().string();
    std::ifstream in(path, std::ios::binary);
    std::string reason, cause;
    std::getline(in, reason);
    std::getline(in, cause);
    if (kind == Note::failed && reason.empty())
      reason = "its note of how the run went is empty, as where the disk is full";
    if (kind == Note::failed)
      notes.failed[test] = {reason, cause.empty() ? reason : cause};
    else if (kind == Note::started)
      notes.started.push_back(test);
    else if (kind == Note::skipped) {
      notes.skippedTests.insert(test);
      ++notes.skipped[reason];
    } else if (kind == Note::unsearched)
      notes.unsearched = true;
    else if (kind == Note::searched)
      notes.searched = true;
    else if (kind == Note::measured)
      notes.measured = fromNote(reason);
    else if (kind == Note::unjudged)
      notes.unjudged.insert(test);
  }
  return notes;
}
