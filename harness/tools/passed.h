// What a test of the checker's own ran when it last passed: its command line, and the time and
// size of each file that the command line names (the checker's own program, the programs that it
// runs and their inputs) and of each file in the folders given. Such a test does not judge the
// guesser, and what it runs does the same with the same programs and files: where they are those
// of its last pass, it passes again without a run, as a build does not compile again what has not
// changed. An edit of the guesser then runs only the tests that judge it.
#pragma once

#include <string>
#include <vector>

// The key of the command line, its files and the folders' files, but for the file that the key is
// kept in.
std::string passedKey(int argc, char **argv, const std::string &passedFile,
                      const std::vector<std::string> &folders);
