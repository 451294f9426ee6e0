// Modal runs of dialogs: the owner disabled for the run, the dialog shown
// with its focus, then a loop over the thread's queue through the dialog
// manager until EndDialog. Under a test's manual clock an idle run hands the
// dialog to the next modal driver.
#include "platform/win32/user/dialog/modal_run.h"

#include <optional>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/dialog/dialog_state.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Enables the owner again however the run ends.
class OwnerDisabled {
 public:
  explicit OwnerDisabled(HWND owner) : owner_(owner && IsWindowEnabled(owner) ? owner : nullptr) {
    if (owner_) EnableWindow(owner_, FALSE);
  }
  ~OwnerDisabled() { Restore(); }
  void Restore() {
    if (owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    owner_ = nullptr;
  }
  OwnerDisabled(const OwnerDisabled &) = delete;
  OwnerDisabled &operator=(const OwnerDisabled &) = delete;

 private:
  HWND owner_;
};

bool ModalRunUnderManualClock() { return dynamic_cast<const ManualClock *>(&CurrentClock()) != nullptr; }

std::string Caption(HWND dialog) {
  char text[256] = {0};
  GetWindowTextA(dialog, text, sizeof text);
  return text;
}

}  // namespace

HWND ModalOwner(HWND owner) {
  if (!owner || !IsWindow(owner)) return nullptr;
  HWND root = GetAncestor(owner, GA_ROOT);
  return root ? root : owner;
}

INT_PTR RunModalDialog(HWND dialog, HWND owner) {
  ModalLoopScope scope("dialog \"" + Caption(dialog) + "\"");
  OwnerDisabled disabled(ModalOwner(owner));
  DialogState *state = DialogStateOf(dialog);
  ShowWindow(dialog, SW_SHOWNORMAL);
  if (state->savedFocus && IsWindow(state->savedFocus) && !state->ended) SetDialogFocus(dialog, state->savedFocus);
  while (IsWindow(dialog) && !DialogStateOf(dialog)->ended) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (ModalRunUnderManualClock() && RunNextModalDriver(dialog)) continue;
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  INT_PTR result = IsWindow(dialog) ? DialogStateOf(dialog)->result : -1;
  // The owner takes the activation back (and with it the focus it had): it
  // could not while the run kept it disabled and the ended dialog hid, so an
  // enabled window beside it (the frame that owns a form) may hold it now.
  HWND ownerRoot = ModalOwner(owner);
  const bool wasActive = IsWindow(dialog) && DialogStateOf(dialog)->activeWhenEnded;
  disabled.Restore();
  if (ownerRoot && IsWindowVisible(ownerRoot) && IsWindowEnabled(ownerRoot)) {
    HWND active = GetActiveWindow();
    if (!active || active == dialog || wasActive) SetActiveWindow(ownerRoot);
  }
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

// ---- EndDialog ----
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  DialogState *state = DialogStateOf(hDlg);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->ended = true;
  state->result = nResult;
  state->activeWhenEnded = GetActiveWindow() == hDlg;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

namespace {

INT_PTR RunTemplate(const std::optional<DialogTemplate> &tmpl, HINSTANCE instance, HWND parent, DLGPROC procedure,
                    LPARAM initParam) {
  if (!tmpl) return -1;
  std::string caption = TemplateText(tmpl->title);
  if (ModalRunRefused()) {
    LogNonInteractive("modal dialog \"" + caption + "\" refused while a request is served");
    return -1;
  }
  if (IsNonInteractiveMode()) {
    LogNonInteractive("dialog \"" + caption + "\" answered Cancel (non-interactive)");
    return IDCANCEL;
  }
  DialogTemplate hidden = *tmpl;
  hidden.style &= ~static_cast<DWORD>(WS_VISIBLE);
  NoticeModalRun();
  HWND dialog = CreateDialogFromTemplate(hidden, instance, parent, procedure, initParam);
  const INT_PTR result = dialog ? RunModalDialog(dialog, parent) : -1;
  NoticeModalRun();
  return result;
}

}  // namespace

// ---- DialogBoxIndirectParamA ----
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const void *hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  constexpr size_t kLargestTemplate = 1u << 24;
  std::optional<DialogTemplate> parsed =
      hDialogTemplate ? ParseDialogTemplate(hDialogTemplate, kLargestTemplate) : std::nullopt;
  if (!parsed) SetLastError(ERROR_INVALID_PARAMETER);
  return RunTemplate(parsed, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

// ---- DialogBoxParamA ----
INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  return RunTemplate(LoadDialogTemplate(hInstance, lpTemplateName), hInstance, hWndParent, lpDialogFunc, dwInitParam);
}
