// The X libraries by their ABI names. An entry missing from a library that
// did load stops the program with the reason, as a missing entry would have
// stopped it at start.
#include "platform/x11/x11_entries.h"

#include <cstdio>
#include <cstdlib>

namespace x11lib {
namespace {

[[noreturn]] void StopDisplay(const char *, const std::string &why) {
  std::fprintf(stderr, "velmora display: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

OnDemandLibrary &Xcb() {
  static OnDemandLibrary library("libxcb.so.1", StopDisplay);
  return library;
}

OnDemandLibrary &Keymaps() {
  static OnDemandLibrary library("libxkbcommon.so.0", StopDisplay);
  return library;
}

OnDemandLibrary &X11Keymaps() {
  static OnDemandLibrary library("libxkbcommon-x11.so.0", StopDisplay);
  return library;
}

bool LoadDisplayLibraries(std::string *why) {
  for (OnDemandLibrary *library : {&Xcb(), &Keymaps(), &X11Keymaps(), &cairo::Library()})
    if (!library->Loaded()) {
      if (why) *why = std::string(library->File()) + " cannot be loaded";
      return false;
    }
  return true;
}

}  // namespace x11lib
