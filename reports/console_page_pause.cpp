/*
 * Counts rows in one process-wide counter and calls the installed prompt on the row that fills the
 * window, the 25th of 25.
 */
#include "reports/console_page_pause.h"

#include <utility>

#include "foundation/frame_window_handles.h"
#include "platform/win32/user/window_geometry.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"

namespace {
IMorePrompt *morePrompt = nullptr;
int rowsSincePause = 0;
}  // namespace

IMorePrompt *SetMorePrompt(IMorePrompt *prompt) { return std::exchange(morePrompt, prompt); }

void ConsolePagePause() {
  const CDisplayWindow *window = ConsoleOutputWindow();
  if (!window) return;
  if (++rowsSincePause < window->VisibleRows()) return;
  // Restarts even when no prompt shows, so a minimised window skips that pause rather than
  // delaying it.
  rowsSincePause = 0;
  HWND frame = GetFrameWindow();
  if (morePrompt && !(frame && IsIconic(frame))) morePrompt->ShowMorePrompt();
}
