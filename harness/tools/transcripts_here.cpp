// Writes the recorded transcripts as this machine must print them. They were recorded on x86-64
// Linux with glibc; another C library's rand() draws other secrets after srand(0), and another CPU
// may print the NaN that they show as -nan otherwise. So each "Secret # ..." line gets the secret
// that this machine's rand() draws there, each line that shows that secret again (the stand-in
// that prints its arguments) follows it, and each -nan becomes this machine's spelling of that
// NaN. On the machine of the recording every copy is the transcript itself, which --compare holds.
//
//   transcripts_here FOLDER TRANSCRIPT...             writes FOLDER/<name of the transcript>
//   transcripts_here --compare FOLDER NOTE TRANSCRIPT...
//                      wants each copy to be its transcript, and leaves the first difference in
//                      the file NOTE for the summary after the tests
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string printed(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The program's own draw: a bound of 0 draws as a bound of 1.
int drawSecret(int N) { return std::rand() % (N == 0 ? 1 : N) + 1; }

bool rewrite(const std::string &from, const std::string &to) {
  // The program's NaNs: an average of 0.0 / 0.0, and log2 of a negative bound. volatile keeps
  // both to run time, where the program makes its own.
  volatile double zero = 0.0;
  volatile double negative = -5.0;
  const std::string quotientNaN = printed(zero / zero);
  const std::string logarithmNaN = printed(std::log2(negative));

  const std::string bound = "between between 1 and ", secretShown = "Secret # ",
                    calledWith = "homeInRTN(1, ";
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  std::string line, secret;
  int N = 0;
  while (std::getline(in, line)) {
    bool ended = !in.eof();
    std::string::size_type found = line.find(bound), equals = line.find(" == ");
    if (found != std::string::npos) {
      N = std::stoi(line.substr(found + bound.size()));
      std::srand(0);
    } else if (line.find(secretShown) != std::string::npos && equals != std::string::npos) {
      secret = std::to_string(drawSecret(N));
      line = line.substr(0, equals + 4) + secret;
    } else if (!secret.empty() && line.rfind(calledWith, 0) == 0) {
      std::string::size_type start = line.find(", ", calledWith.size()) + 2;
      line.replace(start, line.find(", ", start) - start, secret);
    }
    std::string::size_type at;
    if ((at = line.find(") = -nan ")) != std::string::npos)
      line.replace(at + 4, 4, logarithmNaN);
    if ((at = line.find(" trials == -nan")) != std::string::npos && at + 15 == line.size())
      line.replace(at + 11, 4, quotientNaN);
    out << line << (ended ? "\n" : "");
  }
  out.close();
  return in.eof() && out;
}

// Where the copy in FOLDER differs from its transcript, the first line that differs.
bool sameAsRecorded(const std::string &recorded, const std::string &copy, const std::string &note) {
  std::ifstream want(recorded, std::ios::binary), have(copy, std::ios::binary);
  std::string wanted, had;
  for (int number = 1;; ++number) {
    bool more = static_cast<bool>(std::getline(want, wanted));
    bool moreHere = static_cast<bool>(std::getline(have, had));
    if (!more && !moreHere)
      return true;
    if (more != moreHere || wanted != had || want.eof() != have.eof()) {
      std::string said = copy.substr(copy.find_last_of("/\\") + 1) + ": line " +
                         std::to_string(number) + " is recorded as '" + wanted +
                         "', but this machine, like the one it was recorded on, prints '" + had +
                         "'";
      std::cout << said << std::endl;
      std::ofstream(note, std::ios::app) << said << "\n";
      return false;
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  bool compare = argc > 1 && std::string(argv[1]) == "--compare";
  int first = compare ? 2 : 1;
  int transcripts = compare ? first + 2 : first + 1;
  if (argc <= transcripts) {
    std::cerr << "usage: transcripts_here [--compare FOLDER NOTE | FOLDER] TRANSCRIPT...\n";
    return 2;
  }
#if !(defined(__x86_64__) && defined(__linux__) && defined(__GLIBC__))
  if (compare) {
    std::cout << "skipped: the transcripts were recorded on x86-64 Linux with glibc" << std::endl;
    return SKIP_STATUS;
  }
#endif
  bool same = true;
  if (compare) {
    std::filesystem::path note = argv[first + 1];
    std::error_code ignored;
    std::filesystem::remove(note, ignored);
    std::filesystem::create_directories(note.parent_path(), ignored);
  }
  for (int i = transcripts; i < argc; ++i) {
    std::string from = argv[i];
    std::string to = std::string(argv[first]) + "/" + from.substr(from.find_last_of("/\\") + 1);
    if (compare) {
      same = sameAsRecorded(from, to, argv[first + 1]) && same;
    } else if (!rewrite(from, to)) {
      std::cerr << "transcripts_here: cannot write " << to << " for this machine\n";
      return 1;
    }
  }
  return same ? 0 : 1;
}
