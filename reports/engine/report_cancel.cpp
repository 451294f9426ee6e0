// The print job's cancel dialog (template 1031: the text in control 10 and
// a Cancel button), modeless over a disabled main window, and the abort
// procedure that pumps the program's messages while a job runs.
#include "reports/engine/report_cancel.h"

#include <memory>

#include "foundation/frame_window_handles.h"
#include "foundation/startup_switches.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/dialog.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"

namespace {

constexpr UINT kCancelDialogTemplate = 1031;
constexpr int kCancelTextControl = 10;

bool printCancelled = false;

class CPrintCancelDialog final : public CDialog {
 public:
  explicit CPrintCancelDialog(const char *text) : m_text(text ? text : "") {
    if (IsServerAgent()) {
      // Nobody sees an agent's windows: the job runs without one.
      m_created = true;
      return;
    }
    HWND frame = GetFrameWindow();
    m_parent = frame && IsWindow(frame) ? frame : nullptr;
    if (m_parent) ::EnableWindow(m_parent, FALSE);
    m_created = Create(kCancelDialogTemplate, m_parent ? CWnd::FromHandle(m_parent) : nullptr) != FALSE;
  }
  ~CPrintCancelDialog() override {
    if (m_hWnd) DestroyWindow();
    if (m_parent && IsWindow(m_parent)) ::EnableWindow(m_parent, TRUE);
  }
  bool IsCreated() const { return m_created; }
  void SetText(const std::string &text) {
    m_text = text;
    if (m_hWnd) SetDlgItemTextA(m_hWnd, kCancelTextControl, m_text.c_str());
  }

  BOOL OnInitDialog() override {
    SetDlgItemTextA(m_hWnd, kCancelTextControl, m_text.c_str());
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    CenterWindowOnFrame(m_hWnd);
    return CDialog::OnInitDialog();
  }
  void OnCancel() override;

 private:
  std::string m_text;
  HWND m_parent = nullptr;
  bool m_created = false;
};

std::unique_ptr<CPrintCancelDialog> cancelDialog;

void CPrintCancelDialog::OnCancel() {
  printCancelled = true;
  // The window goes at once; the object, whose message is still running,
  // goes when the job closes the dialog.
  if (m_parent && IsWindow(m_parent)) ::EnableWindow(m_parent, TRUE);
  m_parent = nullptr;
  DestroyWindow();
}

}  // namespace

bool ShowPrintCancelDialog(const char *text) {
  if (cancelDialog) return false;
  auto dialog = std::make_unique<CPrintCancelDialog>(text);
  if (!dialog->IsCreated()) return false;
  printCancelled = false;
  cancelDialog = std::move(dialog);
  return true;
}

bool IsPrintCancelDialogShown() { return cancelDialog != nullptr; }

bool ClosePrintCancelDialog() {
  if (!cancelDialog) return false;
  cancelDialog.reset();
  return true;
}

void SetPrintCancelText(const std::string &text) {
  if (cancelDialog) cancelDialog->SetText(text);
}

bool IsPrintCancelled() { return printCancelled; }

void *PrintCancelWindow() { return cancelDialog ? cancelDialog->m_hWnd : nullptr; }

int ReportAbortProc(void *, int) {
  MSG message{};
  while (!printCancelled && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    HWND dialog = cancelDialog ? cancelDialog->m_hWnd : nullptr;
    if (dialog && IsDialogMessageA(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return printCancelled ? 0 : 1;
}
