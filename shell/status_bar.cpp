// The status bar's prompt, its fallback text and the progress bar of its
// first pane.
#include "shell/status_bar.h"

#include <cstring>
#include <memory>

#include "foundation/frame_window_handles.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/registers.h"

namespace {

// Gap between the prompt and the progress bar.
constexpr int kProgressGap = 50;
// The progress control counts in 16 bits.
constexpr int32_t kProgressRangeLimit = 0xFFFF;

HWND FrameStatusBar() {
  HWND frame = GetFrameWindow();
  return frame ? GetDlgItem(frame, AFX_IDW_STATUS_BAR) : nullptr;
}

void SendPrompt(WPARAM id, const char *text, bool repaintNow) {
  HWND frame = GetFrameWindow();
  if (!frame) return;
  SendMessageA(frame, WM_SETMESSAGESTRING, id, reinterpret_cast<LPARAM>(text));
  if (!repaintNow) return;
  if (HWND bar = FrameStatusBar()) {
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
  }
}

// The prompt's width in the main frame's font.
int PromptWidth(HWND bar, const char *text) {
  HWND frame = GetFrameWindow();
  HFONT font = frame ? reinterpret_cast<HFONT>(SendMessageA(frame, WM_GETFONT, 0, 0)) : nullptr;
  HDC dc = GetDC(bar);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text, static_cast<int>(strlen(text)), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(bar, dc);
  return size.cx;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSystemStatusBar, CStatusBar)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CSystemStatusBar::~CSystemStatusBar() { delete m_progress; }

LRESULT CSystemStatusBar::OnSetText(WPARAM wParam, LPARAM lParam) {
  const char *text = reinterpret_cast<const char *>(lParam);
  if (!text || !*text) text = FallbackStatusText().c_str();
  return CStatusBar::OnSetText(wParam, reinterpret_cast<LPARAM>(text));
}

std::string &FallbackStatusText() {
  static std::string text;
  return text;
}

int32_t &ProgressStep() {
  static int32_t step = 100;
  return step;
}

void SetStatusPrompt(UINT resourceId, bool repaintNow) { SendPrompt(resourceId, nullptr, repaintNow); }

void SetStatusPromptText(const char *text, bool repaintNow) { SendPrompt(0, text, repaintNow); }

void ClearStatusPrompt(bool repaintNow) { SendPrompt(0, "", repaintNow); }

void ResetStatusPanes(CSystemStatusBar &bar) {
  static const UINT messagePane[] = {ID_SEPARATOR};
  bar.SetIndicators(messagePane, 1);
  InvalidateRect(bar.m_hWnd, nullptr, TRUE);
  UpdateWindow(bar.m_hWnd);
}

void ShowProgress(CSystemStatusBar &bar, const char *text, int32_t total, int32_t current, bool throttle) {
  if (!bar.m_progress) {
    RECT place;
    bar.GetItemRect(0, &place);
    place.left += PromptWidth(bar.m_hWnd, text ? text : "") + kProgressGap;
    auto progress = std::make_unique<CProgressCtrlForStatusBar>();
    if (!progress->Create(WS_CHILD | WS_VISIBLE, place, &bar, static_cast<UINT>(-1))) return;
    int32_t range = total;
    while (range > kProgressRangeLimit) {
      range /= 100;
      progress->m_scale *= 100;
    }
    progress->SetRange32(0, range);
    bar.m_progress = progress.release();
  }
  const int32_t step = ProgressStep();
  if (!throttle || (step != 0 && current % step == 0) || current == total || current == 1)
    bar.m_progress->SetPos(current / bar.m_progress->m_scale);
  if (current == total) EndProgress(bar);
}

void EndProgress(CSystemStatusBar &bar) {
  if (!bar.m_progress) return;
  bar.m_progress->DestroyWindow();
  delete bar.m_progress;
  bar.m_progress = nullptr;
}

void ShowFrameProgress(const char *text, int32_t total, int32_t current, bool throttle) {
  if (auto *bar = dynamic_cast<CSystemStatusBar *>(CWnd::FromHandlePermanent(FrameStatusBar())))
    ShowProgress(*bar, text, total, current, throttle);
}

void RefreshStatusBar() { SendPrompt(AFX_IDS_IDLEMESSAGE, nullptr, true); }

void InstallModalStatusRefresh(bool on) {
  if (!on) {
    SetModalRunNotice(nullptr);
    return;
  }
  SetModalRunNotice([] {
    if (!Registers().stop) RefreshStatusBar();
  });
}
