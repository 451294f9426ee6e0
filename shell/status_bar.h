// The main frame's status bar: the prompt of the moment in its first pane,
// and during long operations a progress bar inside that pane, to the right
// of the prompt. Every floor sets and clears prompts through the three
// prompt operations, which reach the status bar through the main frame.
#pragma once

#include <string>

#include "platform/mfc/control_bar.h"
#include "platform/mfc/progress_ctrl.h"

// The progress bar of the status bar's first pane: positions are divided by
// its scale, so that a total beyond the control's 16-bit range still fits.
class CProgressCtrlForStatusBar : public CProgressCtrl {
 public:
  int32_t m_scale = 1;
};

class CSystemStatusBar : public CStatusBar {
 public:
  ~CSystemStatusBar() override;
  // The progress bar while one is shown, else null.
  CProgressCtrlForStatusBar *Progress() const { return m_progress; }

 private:
  friend void ShowProgress(CSystemStatusBar &, const char *, int32_t, int32_t, bool);
  friend void EndProgress(CSystemStatusBar &);
  // An empty prompt shows the fallback status text instead.
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

  int32_t m_reserved = 0;
  CProgressCtrlForStatusBar *m_progress = nullptr;
  DECLARE_MESSAGE_MAP()
};

// The text an empty prompt shows (empty until a floor fills it).
std::string &FallbackStatusText();
// Units between two updates of a throttled progress bar (100).
int32_t &ProgressStep();

// The prompt of a resource string, of a text, or none, sent to the main
// frame (nothing while there is none); with `repaintNow` the status bar is
// painted at once.
void SetStatusPrompt(UINT resourceId, bool repaintNow);
void SetStatusPromptText(const char *text, bool repaintNow);
void ClearStatusPrompt(bool repaintNow);
// Back to the one message pane, repainted whole.
void ResetStatusPanes(CSystemStatusBar &bar);
// Shows a progress bar for `total` units after `text` in the first pane
// (making it when none is shown) and moves it to `current`; reaching the
// total removes it. With `throttle`, only positions at a multiple of the
// progress step, the first and the last are drawn.
void ShowProgress(CSystemStatusBar &bar, const char *text, int32_t total, int32_t current, bool throttle);
void EndProgress(CSystemStatusBar &bar);
// The same on the main frame's status bar; nothing while there is none.
void ShowFrameProgress(const char *text, int32_t total, int32_t current, bool throttle);
// Puts the idle prompt back into the main frame's status bar and repaints
// it.
void RefreshStatusBar();
// From now on the status bar is refreshed before and after each modal
// dialog, unless the interpreter is stopping (start-up calls it once it is
// done); `false` takes it back.
void InstallModalStatusRefresh(bool on);
