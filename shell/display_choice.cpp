// The start-up's choice between a run a person answers and one that answers
// its own dialogs.
#include "shell/display_choice.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/startup_switches.h"
#include "platform/win32/user/modal_state.h"

namespace {

constexpr const char *kNoDisplaySwitch = "--no-display";

bool DisplayNamed() {
  const char *display = std::getenv("DISPLAY");
  return display && *display;
}

}  // namespace

bool TakeNoDisplaySwitch(std::vector<std::string> &words) {
  const auto argument =
      std::find_if(words.begin(), words.end(), [](const std::string &word) { return word.empty() || word[0] != '-'; });
  const auto kept = std::remove(words.begin(), argument, std::string(kNoDisplaySwitch));
  const bool taken = kept != argument;
  words.erase(kept, argument);
  return taken;
}

bool ChooseInteraction(bool displayRefused) {
  const bool wanted = !IsServerAgent() && !displayRefused && DisplayNamed();
  const bool interactive = wanted && IsDisplayAttached();
  SetNonInteractiveMode(!interactive);
  return interactive;
}
