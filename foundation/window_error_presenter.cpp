// The run time's dialogs as windows: dialog procedures over the templates of
// the resource library.
#include "foundation/window_error_presenter.h"

#include <string>

#include "foundation/error_dialog.h"
#include "foundation/frame_window_handles.h"
#include "foundation/prompts.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// The most waiting messages one failed retry hands on before it tries again.
constexpr int kMessagesPerRetry = 50;

// A null handle, a destroyed window and a disabled one are all refused. A disabled frame is passed
// over because another modal window may be holding it.
bool IsEnabledWindow(HWND window) { return window && IsWindow(window) && IsWindowEnabled(window); }

// The run time's dialogs belong to the form control that has the focus, so
// they stay over the form the user works in; without one, the main frame.
HWND DialogOwner() {
  // The control is a child window, and the system makes the top-level window above it the real
  // owner, so the dialog ends up over the form.
  if (CWnd *control = GetFocusedFormControl()) return control->GetSafeHwnd();
  HWND frame = GetFrameWindow();
  if (IsEnabledWindow(frame)) return frame;
  return GetActiveWindow();
}

// The source as control 102 shows it: the whole name when it fits the
// control, else its file-name part.
std::string ShownSource(HWND control, const std::string &source) {
  RECT box;
  GetClientRect(control, &box);
  HDC dc = GetDC(control);
  // The text is measured in the control's own font; a fresh DC has the system font selected, whose
  // widths would give a wrong answer.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, source.c_str(), static_cast<int>(source.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  // A client rectangle starts at 0, so its right edge is the width available.
  if (size.cx <= box.right) return source;
  // The colon counts as a separator too, so "C:A.JS" is cut to "A.JS" just as "C:\ORDERS\A.JS" is.
  // A name without separators is shown whole even when it is too wide.
  size_t slash = source.find_last_of("\\/:");
  return slash == std::string::npos ? source : source.substr(slash + 1);
}

void InitExitPanel(HWND dialog, const CExitPanel &panel) {
  CExitPanel::Controls controls = panel.InitialControls();
  SetWindowTextA(dialog, panel.m_caption.c_str());
  if (!controls.helpShown) ShowWindow(GetDlgItem(dialog, kExitPanelHelp), SW_HIDE);
  SetDlgItemTextA(dialog, kExitPanelMessage, panel.m_message.c_str());
  SetDlgItemTextA(dialog, kExitPanelSource, ShownSource(GetDlgItem(dialog, kExitPanelSource), panel.m_source).c_str());
  SetDlgItemTextA(dialog, kExitPanelProcedure, panel.m_procedure.c_str());
  SetDlgItemInt(dialog, kExitPanelLine, static_cast<UINT>(panel.m_line), TRUE);
  EnableWindow(GetDlgItem(dialog, kExitPanelFix), controls.fixEnabled);
  EnableWindow(GetDlgItem(dialog, IDIGNORE), controls.ignoreEnabled);
  EnableWindow(GetDlgItem(dialog, kExitPanelControl9), controls.control9Enabled);
  if (!controls.fixCaption.empty()) SetDlgItemTextA(dialog, kExitPanelFix, controls.fixCaption.c_str());
  CenterWindowOnFrame(dialog);
  SetFocus(GetDlgItem(dialog, IDCANCEL));
}

INT_PTR CALLBACK ExitPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The panel pointer travels in the dialog's user slot, from which later messages fetch it. The
    // panel must outlive the dialog, which holds because RunExitPanel blocks until the dialog
    // ends.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    InitExitPanel(dialog, *reinterpret_cast<const CExitPanel *>(lParam));
    return FALSE;  // the focus is placed
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  auto *panel = reinterpret_cast<const CExitPanel *>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (LOWORD(wParam)) {
    case IDCANCEL:
    case IDIGNORE:
    case kExitPanelFix: {
      HWND button = GetDlgItem(dialog, LOWORD(wParam));
      // The keyboard can send a command without a click, so a disabled button's command is
      // swallowed here. A button missing from the template does not block its answer.
      if (!button || IsWindowEnabled(button)) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    }
    case kExitPanelHelp:
      // A context of 0 means no particular topic, so the help file opens at its contents.
      WinHelpA(dialog, panel->m_helpFile.c_str(), panel->m_helpContext ? HELP_CONTEXT : HELP_CONTENTS,
               static_cast<ULONG_PTR>(panel->m_helpContext));
      return TRUE;
    default: return FALSE;
  }
}

// Hands on up to kMessagesPerRetry waiting messages of the program's queue,
// dropping waiting retry messages of the dialog.
void HandOnWaitingMessages(HWND dialog) {
  MSG msg;
  // The limit keeps a steady stream of messages from holding up the next retry.
  for (int n = 0; n < kMessagesPerRetry && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    // Dispatching it would run another retry inside this one. Dropping it loses nothing, because
    // RetryProc posts a new one afterwards.
    if (msg.message == CRetryLoc::kRetryMessage && msg.hwnd == dialog) continue;
    // The dialog gets the first look at each message, which is how Escape becomes the IDCANCEL
    // command while retries go on.
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

INT_PTR CALLBACK RetryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it; the first retry message is posted only after that.
  auto *retry = reinterpret_cast<CRetryLoc *>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      retry = reinterpret_cast<CRetryLoc *>(lParam);
      SetDlgItemTextA(dialog, CRetryLoc::kPromptControl, retry->Prompt().c_str());
      CenterWindowOnFrame(dialog);
      // Posted rather than tried here, so that initialisation finishes before the first attempt.
      PostMessageA(dialog, CRetryLoc::kRetryMessage, retry->m_workArea, 0);
      return TRUE;
    case CRetryLoc::kRetryMessage:
      if (retry->RetryOnce()) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      HandOnWaitingMessages(dialog);
      // A cancel may have been handled among the messages just handed on. EndDialog hides the
      // window at once, so the visibility test stops the retries.
      if (IsWindow(dialog) && IsWindowVisible(dialog))
        PostMessageA(dialog, CRetryLoc::kRetryMessage, retry->m_workArea, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

int WindowErrorPresenter::MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                                     const std::string &, DWORD) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), style);
}

int WindowErrorPresenter::RunExitPanel(CExitPanel &panel) {
  // A compile error goes over the main frame, and the status window stays
  // disabled under it so that its Cancel cannot end the compile meanwhile.
  HWND status = RuntimeHost().CompileStatusWindow();
  HWND frame = GetFrameWindow();
  // Both windows must be usable, else the status window is left alone and the owner is chosen as
  // for other dialogs.
  const bool overFrame = IsWindow(status) && IsEnabledWindow(frame);
  if (overFrame) EnableWindow(status, FALSE);
  INT_PTR answer = DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(kExitPanelTemplate),
                                   overFrame ? frame : DialogOwner(), &ExitPanelProc, reinterpret_cast<LPARAM>(&panel));
  // The status window may have been destroyed while the dialog ran.
  if (overFrame && IsWindow(status)) EnableWindow(status, TRUE);
  // DialogBoxParamA gives -1 when the dialog could not be made, which counts as Cancel.
  return answer < 0 ? IDCANCEL : static_cast<int>(answer);
}

int WindowErrorPresenter::RunRetryDialog(CRetryLoc &dialog) {
  INT_PTR answer = DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(CRetryLoc::kTemplate), DialogOwner(),
                                   &RetryProc, reinterpret_cast<LPARAM>(&dialog));
  // Anything but a lock that was had, a dialog that failed to open included, is reported as a
  // cancel.
  return answer == IDOK ? IDOK : IDCANCEL;
}
