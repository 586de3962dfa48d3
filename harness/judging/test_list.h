// CTest's list of the tests (CTestTestfile.cmake), read by the summary after them: the order in
// which it runs them, and the time limit of each, after which it ends the test.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Listed {
  std::vector<std::string> order;
  std::map<std::string, double> timeLimit; // seconds, where the test has one
};

// The tests of a CTestTestfile.cmake and of those of the folders it names.
Listed listedTests(const std::string &testFile);
