// The script functions alert and confirm: a warning box with OK, or with OK
// and Cancel. A server agent has nobody to ask: alert answers 0 and confirm
// false at once.
#include <string>

#include "foundation/error_presenter.h"
#include "foundation/startup_switches.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "objects/builtin_registry.h"
#include "objects/extern_function.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_box.h"

namespace {

std::string PageDialogText(const CVar *value) { return value ? FormatValueToText(*value, false) : ""; }

// The focus goes back where it was before the box.
int32_t PageAlert(CVar *text) {
  if (IsServerAgent()) return 0;
  HWND focused = GetFocus();
  const int answer = OrvikMessageBox(nullptr, PageDialogText(text), "Alert", MB_OK | MB_ICONEXCLAMATION, "", 0);
  if (focused) SetFocus(focused);
  return answer;
}

int32_t PageConfirm(CVar *text) {
  if (IsServerAgent()) return 0;
  return OrvikMessageBox(nullptr, PageDialogText(text), "Confirm", MB_OKCANCEL | MB_ICONEXCLAMATION, "", 0) == IDOK;
}

constexpr int32_t alertTypes[] = {kTypeInt32, kTypeValue};
constexpr int32_t confirmTypes[] = {kTypeLogical, kTypeValue};
const BuiltinDescriptor alertRecord = {"alert", NativeEntryOf(&PageAlert), 2, alertTypes};
const BuiltinDescriptor confirmRecord = {"confirm", NativeEntryOf(&PageConfirm), 2, confirmTypes};

}  // namespace

extern const bool pageDialogsRegistered;
const bool pageDialogsRegistered = RegisterBuiltinDescriptor(alertRecord) && RegisterBuiltinDescriptor(confirmRecord);
