// Whole files, read and written, the one way that the tools of the tests do it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The bytes of the file; readable, where given, says whether it could be read.
inline std::string readWhole(const std::filesystem::path &path, bool *readable = nullptr) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (readable)
    *readable = static_cast<bool>(in) || in.eof();
  return text;
}

// Writes the text whole or not at all: beside the file first, then in its place. Where it cannot,
// why; else nothing.
inline std::string writeWhole(const std::filesystem::path &file, const std::string &text) {
  std::filesystem::path beside = file;
  beside += ".new";
  std::error_code error;
  {
    std::ofstream out(beside, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(beside, error);
      return "cannot write " + beside.u8string();
    }
  }
  std::filesystem::rename(beside, file, error);
  if (error) {
    std::filesystem::remove(beside, error);
    return "cannot put " + beside.u8string() + " in place of " + file.u8string();
  }
  return "";
}
