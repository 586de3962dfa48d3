// Finds out which assumptions of the recorded transcripts hold on this machine, and writes its
// findings to a file, a line for each assumption that does not hold: its name, a blank, and the
// reason that a case which needs it gives for its skip. It also writes "nan-spelling", a blank and
// how this machine prints the NaN that the transcripts, recorded on x86-64 Linux with glibc, show
// as -nan.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

static bool drawsRecordedSecrets() {
  // glibc's first values after srand(0); another generator shares none of them.
  const int recorded[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
  std::srand(0);
  for (int value : recorded)
    if (std::rand() != value)
      return false;
  return true;
}

static std::string printed(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: platform_probe FINDINGS\n";
    return 2;
  }
  std::ofstream findings(argv[1], std::ios::binary); // LF line ends for CMake to read
  if (!drawsRecordedSecrets())
    findings
        << "recorded-rand this C library's rand() draws other secrets than the recorded ones\n";

  // The program's NaNs: an average of 0.0 / 0.0, and log2 of a negative bound. volatile keeps
  // both to run time, where the program makes its own.
  volatile double zero = 0.0;
  volatile double negative = -5.0;
  std::string quotient = printed(zero / zero);
  std::string logarithm = printed(std::log2(negative));
  if (quotient != logarithm)
    findings << "one-nan-spelling this machine prints the NaN of 0.0 / 0.0 as " << quotient
             << " but that of log2(-5) as " << logarithm
             << ", where the recorded output has -nan for both\n";
  findings << "nan-spelling " << quotient << "\n";
  findings.close();
  return findings ? 0 : 1;
}
