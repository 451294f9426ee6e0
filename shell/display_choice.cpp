// The start-up's choice between a run a person answers and one that answers
// its own dialogs, and the display that shows the windows of the first.
#include "shell/display_choice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "foundation/startup_switches.h"
#include "platform/win32/user/display_backend.h"
#include "platform/win32/user/modal_state.h"
#include "platform/x11/x11_display.h"

namespace {

// Takes the switch off the command line, then either connects to the X server and attaches that
// connection as the display back end, or leaves the run non-interactive. One function-local static
// owns the connection: choosing fills it, releasing empties it, and releasing does nothing when
// none was opened.
constexpr const char *kNoDisplaySwitch = "--no-display";

const char *DisplayName() {
  const char *display = std::getenv("DISPLAY");
  return display && *display ? display : nullptr;
}

std::unique_ptr<X11Display> &OpenedDisplay() {
  static std::unique_ptr<X11Display> display;
  return display;
}

}  // namespace

bool TakeNoDisplaySwitch(std::vector<std::string> &words) {
  const auto argument =
      std::find_if(words.begin(), words.end(), [](const std::string &word) { return word.empty() || word[0] != '-'; });
  // Only the range before the argument is compacted: "--no-display", "-a", "file", "--no-display"
  // becomes "-a", "file", "--no-display".
  const auto kept = std::remove(words.begin(), argument, std::string(kNoDisplaySwitch));
  const bool taken = kept != argument;
  words.erase(kept, argument);
  return taken;
}

bool ChooseInteraction(bool displayRefused) {
  bool interactive = false;
  if (!IsServerAgent() && !displayRefused && DisplayName()) {
    std::string error;
    OpenedDisplay() = X11Display::Open(nullptr, &error);
    if (OpenedDisplay()) {
      AttachDisplayBackEnd(OpenedDisplay().get());
      interactive = true;
    } else {
      std::fprintf(stderr, "The display %s cannot be used (%s): no window is shown and nobody is asked anything.\n",
                   DisplayName(), error.c_str());
    }
  }
  SetNonInteractiveMode(!interactive);
  return interactive;
}

void ReleaseDisplay() {
  if (!OpenedDisplay()) return;
  // Detached first, so the back end never points at a destroyed display.
  AttachDisplayBackEnd(nullptr);
  OpenedDisplay().reset();
}
