// The notes that carry how a run went to what runs after it (the summary after the tests, the
// comparison of the guesser's tests): in a folder of notes, a file <test>.<kind> a note.
#pragma once

#include <optional>
#include <string>

enum class Note {
  started,    // the run began; it stays only where the checker was ended from outside
  failed,     // the reason, and on a second line the words of it that do not depend on the test
  skipped,    // the reason
  searched,   // a test of the guesser saw it search
  unsearched, // a test of the guesser saw it answer -1 on every call
  measured,   // the counts of the calls on the measured range (best_search.h)
  unjudged,   // the machine, not the program, ended the run: it failed for no fault of the program
};

// The file's extension, as ".failed"; and the kind of a note by it, where it is one.
std::string extension(Note kind);
std::optional<Note> noteOf(const std::string &extension);

// Where a test leaves its notes: nowhere where either is empty.
struct Notes {
  std::string folder, test;

  // The file of a note, where there is one; else empty.
  std::string path(Note kind) const;
  void write(Note kind, const std::string &text) const;
  void remove(Note kind) const;
};
