// cairo by its ABI name. Drawing has no error to give back, so a cairo that
// cannot be loaded stops the program with the reason, as a missing library
// would have stopped it at start.
#include "platform/win32/gdi/cairo_entries.h"

#include <cstdio>
#include <cstdlib>

namespace cairo {
namespace {

[[noreturn]] void StopDrawing(const char *, const std::string &why) {
  std::fprintf(stderr, "velmora drawing: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libcairo.so.2", StopDrawing);
  return library;
}

}  // namespace cairo
