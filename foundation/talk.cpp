// Talk output through the run-time host's status line and output devices.
#include "foundation/talk.h"

#include "foundation/message_format.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"

namespace {
// Output flags of the line that ends a counter line.
constexpr int kOutputEndCounterLine = 19;

bool TalkOn() { return GetRuntimeSettings().talk; }
}  // namespace

void ShowProgressCount(int n, const char *format) {
  int interval = GetRuntimeSettings().talkInterval;
  if (!TalkOn() || !(n == 1 || (interval > 0 && n % interval == 0))) return;
  RuntimeHost().SetStatusPromptText(FormatMessageText(format, n), false);
}

void ShowFinalProgressCount(int n, const char *format) {
  if (!TalkOn()) return;
  std::string text = FormatMessageText(format, n);
  RuntimeHost().SetStatusPromptText(text, false);
  RuntimeHost().OutputText(text, 0, kHoldConsoleEcho);
}

// The counter line is the final count's, which the console never shows:
// ending it there would leave an empty line between the console's outputs.
void EndProgressLine() {
  if (TalkOn()) RuntimeHost().OutputText("", kOutputEndCounterLine, kHoldConsoleEcho);
}

void ShowTalkMessage(const std::string &text, bool repaint) {
  if (TalkOn()) RuntimeHost().SetStatusPromptText(text, repaint);
}
