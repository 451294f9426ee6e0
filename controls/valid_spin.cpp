// The validating spin edit.
#include "controls/valid_spin.h"

#include <cstdlib>

#include "foundation/window_helpers.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"

namespace {
constexpr int kValidSpinTextLength = 30;
}  // namespace

// Both subclassing methods call this first, so the flag, the owner and the exempt window are in
// place before the control's messages start to reach WindowProc.
void CValidSpin::Attach(int32_t *failed, CWnd *dialog, HWND exempt) {
  failedFlag = failed;
  owner = dialog->m_hWnd;
  exempt1 = nullptr;
  exempt2 = exempt;
}

BOOL CValidSpin::SubclassDlgItem(UINT id, int32_t *failed, CWnd *dialog, HWND exempt, int32_t minimumValue,
                                 int32_t maximumValue, int32_t initial, UINT prompt) {
  Attach(failed, dialog, exempt);
  return SubclassIntegerDlgItem(id, dialog, minimumValue, maximumValue, initial, prompt);
}

BOOL CValidSpin::SubclassDecimalDlgItem(UINT id, int32_t *failed, CWnd *dialog, HWND exempt, float minimumValue,
                                        float maximumValue, float initial, UINT prompt) {
  Attach(failed, dialog, exempt);
  return CSpinBoxEdit::SubclassDecimalDlgItem(id, dialog, minimumValue, maximumValue, initial, prompt);
}

LRESULT CValidSpin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The leave-field check sees each message first; a message it answers ends here with its result,
  // and the rest go on to the spin box.
  if (OnValidMessage(*this, message, wParam, lParam, &result)) return result;
  return CSpinBoxEdit::WindowProc(message, wParam, lParam);
}

bool ValidateSpinEditRange(CSpinBoxEdit &spinEdit, bool report) {
  char text[kValidSpinTextLength + 1] = {};
  GetWindowTextA(spinEdit.m_hWnd, text, sizeof text);
  // Reading stops at the first character that cannot belong to a whole number: "12.7" counts as
  // 12. An empty text counts as 0, which is then checked against the range like a typed number.
  const int32_t value = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  return CheckIntegerRange(spinEdit.minimum.integer, spinEdit.maximum.integer, value, report,
                           GetParent(spinEdit.m_hWnd));
}
