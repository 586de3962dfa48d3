// CTest's list of the tests (see test_list.h).
#include "test_list.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void listed(const std::filesystem::path &file, Listed &tests) {
  std::ifstream in(file, std::ios::binary);
  const std::string test = "add_test([=[", properties = "set_tests_properties([=[",
                    timeout = " TIMEOUT \"", folder = "subdirs(\"";
  for (std::string line; std::getline(in, line);) {
    std::size_t at = line.find(test), end;
    if (at != std::string::npos && (end = line.find("]=]", at)) != std::string::npos) {
      std::string name = line.substr(at + test.size(), end - at - test.size());
      if (std::find(tests.order.begin(), tests.order.end(), name) == tests.order.end())
        tests.order.push_back(name);
    } else if ((at = line.find(properties)) != std::string::npos &&
               (end = line.find("]=]", at)) != std::string::npos) {
      std::size_t limit = line.find(timeout, end);
      if (limit != std::string::npos)
        tests.timeLimit[line.substr(at + properties.size(), end - at - properties.size())] =
            std::atof(line.c_str() + limit + timeout.size());
    } else if (line.rfind(folder, 0) == 0 && line.size() > folder.size() + 2) {
      std::string name = line.substr(folder.size(), line.size() - folder.size() - 2);
      listed(file.parent_path() / name / "CTestTestfile.cmake", tests);
    }
  }
}

} // namespace

Listed listedTests(const std::string &testFile) {
  Listed tests;
  listed(testFile, tests);
  return tests;
}
