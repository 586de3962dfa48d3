#include "passed.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The file's time and size, where it is a file; else nothing.
std::string stamp(const fs::path &path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error))
    return "";
  auto time = fs::last_write_time(path, error).time_since_epoch();
  auto size = fs::file_size(path, error);
  return " " + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count()) +
         " " + std::to_string(size);
}

} // namespace

std::string passedKey(int argc, char **argv, const std::string &passedFile,
                      const std::vector<std::string> &folders) {
  std::string key;
  // A file may be named in a word of its own, or after the = of one (-DPROGRAM=main.cpp).
  for (int i = 0; i < argc; ++i) {
    std::string word = argv[i];
    if (word == passedFile)
      continue; // its own file, which each pass writes again
    std::size_t equals = word.find('=');
    key += word + stamp(word) +
           (equals == std::string::npos ? "" : stamp(word.substr(equals + 1))) + "\n";
  }
  for (const std::string &folder : folders) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator each(folder, error), end; !error && each != end;
         each.increment(error))
      if (each->is_regular_file(error))
        files.push_back(each->path().string());
    std::sort(files.begin(), files.end());
    for (const std::string &file : files)
      key += file + stamp(file) + "\n";
  }
  return key;
}
