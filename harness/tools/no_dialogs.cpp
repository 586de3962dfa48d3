// Linked into each program that the tests run where Visual C++ builds it: in a Debug build, a
// failed assert, abort() or an error of the runtime's own checks is reported on standard error,
// where the checker reads it, and not in a dialog box, which would hold the test until its time
// limit.
#if defined(_MSC_VER) && defined(_DEBUG)
#include <crtdbg.h>
#include <initializer_list>

namespace {

const bool reportedOnStandardError = [] {
  for (int kind : {_CRT_WARN, _CRT_ERROR, _CRT_ASSERT}) {
    _CrtSetReportMode(kind, _CRTDBG_MODE_FILE);
    _CrtSetReportFile(kind, _CRTDBG_FILE_STDERR);
  }
  return true;
}();

} // namespace
#endif
