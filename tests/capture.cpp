// Reads a program's standard output from standard input and hands it on in a bounded form, so that
// a check holds a few MiB however much the program prints, and learns where the output stood when
// the time limit passed, even if the program never ends.
//
//   capture SECONDS
//
// It writes, once the input ends or SECONDS have passed, whichever comes first:
//   <ended|timed-out> <bytes read> <bytes kept> <length of the last line>\n
//   the first bytes of the input, up to 4 MiB (the bytes kept), and then the start of the input's
//   last line, up to 256 bytes, with its line break if it has one.
// Once the time is up it keeps none of the first bytes: all a check says then is where the output
// stood, and the program still running may slow the writing down.
// The last line is the one a message shows: the unfinished line at the end, or, where the input
// ends in a line break, the line before it. Like CMake's execute_process, which reads all this, it
// leaves out NUL bytes and the CR of each CR LF, so that its counts hold for what CMake hands on.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t headLimit = 4 << 20;
constexpr std::size_t lineLimit = 256;

// A line of the input: its first bytes and its whole length.
struct Line {
  std::string start;
  unsigned long long length = 0;
};

struct Capture {
  std::mutex lock;
  std::string head;
  unsigned long long bytesRead = 0;
  bool heldReturn = false; // a CR that the next byte may show to be part of a CR LF
  Line current;            // the line being read, without its line break
  Line finished;           // the last line that ended in a line break
};

void takeByte(Capture &capture, char byte) {
  ++capture.bytesRead;
  if (capture.head.size() < headLimit)
    capture.head += byte;
  if (byte == '\n') {
    capture.finished = std::move(capture.current);
    capture.current = Line();
  } else {
    if (capture.current.start.size() < lineLimit)
      capture.current.start += byte;
    ++capture.current.length;
  }
}

void take(Capture &capture, const char *bytes, std::size_t count) {
  std::lock_guard<std::mutex> guard(capture.lock);
  for (std::size_t i = 0; i < count; ++i) {
    if (capture.heldReturn && bytes[i] != '\n')
      takeByte(capture, '\r');
    capture.heldReturn = bytes[i] == '\r';
    if (!capture.heldReturn && bytes[i] != '\0')
      takeByte(capture, bytes[i]);
  }
}

// Writes the result once, whichever of the end of input and the time limit comes first, and ends
// the process.
[[noreturn]] void finish(Capture &capture, bool timedOut) {
  std::lock_guard<std::mutex> guard(capture.lock);
  if (capture.heldReturn)
    takeByte(capture, '\r');
  const Line &last = capture.current.length ? capture.current : capture.finished;
  if (timedOut)
    capture.head.clear();
  std::printf("%s %llu %llu %llu\n", timedOut ? "timed-out" : "ended", capture.bytesRead,
              static_cast<unsigned long long>(capture.head.size()), last.length);
  std::fwrite(capture.head.data(), 1, capture.head.size(), stdout);
  std::fwrite(last.start.data(), 1, last.start.size(), stdout);
  if (!capture.current.length)
    std::fputc('\n', stdout);
  std::fflush(stdout);
  // The reading thread may still be blocked in a read that never returns.
  std::_Exit(std::ferror(stdout) ? 1 : 0);
}

// A plain read, not fread: what has come so far is taken in even while the program has gone quiet.
int readInput(char *buffer, unsigned size) {
#ifdef _WIN32
  return _read(0, buffer, size);
#else
  return static_cast<int>(read(0, buffer, size));
#endif
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: capture SECONDS\n", stderr);
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  static Capture capture;
  std::chrono::duration<double> limit(std::atof(argv[1]));
  std::thread([limit] {
    std::this_thread::sleep_for(limit);
    finish(capture, true);
  }).detach();

  char buffer[1 << 16];
  int count;
  while ((count = readInput(buffer, sizeof buffer)) > 0)
    take(capture, buffer, static_cast<std::size_t>(count));
  finish(capture, false);
}
