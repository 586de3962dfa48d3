// Finds out which assumptions of the recorded transcripts hold on this machine, and writes a line
// for each one that does not: its name, a blank, and the reason that a case which needs it gives
// for its skip. The transcripts were recorded on x86-64 Linux with glibc.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

static bool drawsRecordedSecrets() {
  // glibc's first values after srand(0); another generator shares none of them.
  const int recorded[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
  std::srand(0);
  for (int value : recorded)
    if (std::rand() != value)
      return false;
  return true;
}

static bool printsNanWithItsSign() {
  // volatile keeps both NaNs to run time, where the program makes its own.
  volatile double zero = 0.0;
  volatile double negative = -5.0;
  std::ostringstream printed;
  printed << zero / zero << ' ' << std::log2(negative);
  return printed.str() == "-nan -nan";
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: platform_probe FINDINGS_FILE\n";
    return 2;
  }
  std::ofstream findings(argv[1], std::ios::binary); // LF line ends for CMake to read
  if (!drawsRecordedSecrets())
    findings
        << "recorded-rand this C library's rand() draws other secrets than the recorded ones\n";
  if (!printsNanWithItsSign())
    findings << "negative-nan this machine prints the NaN of 0.0 / 0.0 and of log2(-5) otherwise "
                "than the recorded -nan\n";
  findings.close();
  return findings ? 0 : 1;
}
