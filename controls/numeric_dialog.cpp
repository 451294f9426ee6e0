// The one-number prompt.
#include "controls/numeric_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Asks for one whole number and keeps the prompt open until the number lies in the range or the
// user cancels. OnInitDialog lays the controls out and ties edit and buttons to one shared failure
// flag. When the edit loses the focus, OnCommand checks the number silently, sets the flag and
// posts kRefocusMessage; WindowProc then brings the focus back and reports. OnOK stores the number
// the caller reads from `value` after DoModal.
constexpr int kNumberTextLength = 30;
constexpr int kPromptTextLength = 128;
constexpr int kLabelGap = 5;

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

// Reads at most 30 characters. The check and OnOK both go through here, so they see the same text
// even when it is longer.
std::string NumberText(HWND edit) {
  char text[kNumberTextLength + 1] = {};
  GetWindowTextA(edit, text, sizeof text);
  return text;
}

}  // namespace

// Text without a leading number reads as 0, so an empty edit fails a range of 1 to 100. Base 10
// keeps leading zeros from meaning octal.
int32_t NumericPromptValue(const char *text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }

CNumericDialog::CNumericDialog(const char *captionText, const char *labelText, int32_t low, int32_t high,
                               int32_t start, DWORD help, CWnd *parent)
    : CDialog(kTemplate, parent),
      caption(std::string(captionText ? captionText : "").substr(0, kPromptTextLength)),
      label(std::string(labelText ? labelText : "").substr(0, kPromptTextLength)),
      minimum(low),
      maximum(high),
      initial(start),
      helpId(help) {}

INT_PTR CNumericDialog::DoModal() {
  // The template is taken from the resource library and handed over as bytes, so this must come
  // before the base class runs the dialog.
  const void *bytes = ResourceDialogTemplate(kTemplate);
  if (!bytes) return -1;
  InitModalIndirect(bytes, m_pParentWnd);
  return CDialog::DoModal();
}

void CNumericDialog::LayOut() {
  HWND labelWindow = ::GetDlgItem(m_hWnd, kLabel), editWindow = ::GetDlgItem(m_hWnd, kEdit);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const RECT editRect = ClientRectOf(m_hWnd, editWindow), labelRect = ClientRectOf(m_hWnd, labelWindow);
  std::string shown = label;
  // Adds a colon just where none ends the label: "Offset" becomes "Offset:", "Width:" stays, and
  // an empty label shows ":" alone.
  if (shown.empty() || shown.back() != ':') shown += ':';
  HDC dc = ::GetDC(m_hWnd);
  // A fresh DC carries the system font. Without the dialog's own font selected, label and digits
  // would be measured in the wrong size. The old font goes back before the DC is released.
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
  SIZE text{};
  GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &text);
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, previous);
  ::ReleaseDC(m_hWnd, dc);

  // Both bounds are measured, as the lower one can be longer through its sign: -100 to 5 needs 4
  // characters.
  const int digits = static_cast<int>(std::max(std::to_string(maximum).size(), std::to_string(minimum).size()));
  // A quarter of the way from the average to the widest character: 6 and 14 give 6 + 8 / 4 = 8,
  // plus the overhang.
  const int charWidth = metrics.tmAveCharWidth + (metrics.tmMaxCharWidth - metrics.tmAveCharWidth) / 4 + metrics.tmOverhang;
  const int editHeight = editRect.bottom - editRect.top;
  // Room for the digits and one more, and a square for the spin buttons.
  const int editWidth = 2 * GetSystemMetrics(SM_CXBORDER) + (digits + 1) * charWidth + editHeight;
  // Centres label, gap and edit as one block: in a client width of 300, a label of 60 and an edit
  // of 75 start at (300 - 60 - 75 - 5) / 2 = 80.
  const int x = (client.right - text.cx - editWidth - kLabelGap) / 2;
  ::MoveWindow(labelWindow, x, labelRect.top, text.cx, labelRect.bottom - labelRect.top, TRUE);
  ::MoveWindow(editWindow, x + text.cx + kLabelGap, editRect.top, editWidth, editHeight, TRUE);
  ::SetWindowTextA(labelWindow, shown.c_str());
}

BOOL CNumericDialog::OnInitDialog() {
  LayOut();
  SetWindowText(caption.c_str());
  HWND cancelWindow = ::GetDlgItem(m_hWnd, IDCANCEL);
  ok.SubclassDlgItem(IDOK, this, 0, range.failedFlag, nullptr, false);
  cancel.SubclassDlgItem(IDCANCEL, this, 0, range.failedFlag, nullptr, true);
  edit.SubclassDlgItem(kEdit, range.failedFlag, this, cancelWindow, minimum, maximum, initial, 0);
  CenterWindowOnFrame(m_hWnd);
  return CDialog::OnInitDialog();
}

bool CNumericDialog::CheckValue(bool report) {
  const int32_t typed = NumericPromptValue(NumberText(edit.m_hWnd).c_str());
  return CheckIntegerRange(edit.minimum.integer, edit.maximum.integer, typed, report, m_hWnd);
}

void CNumericDialog::OnOK() {
  // The same characters that the check read: the confirmed number is the
  // one that passed.
  value = NumericPromptValue(NumberText(edit.m_hWnd).c_str());
  EndDialog(IDOK);
}

BOOL CNumericDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_KILLFOCUS) {
    // The check is silent here, because a message box would open in the middle of the focus
    // change. The notification ends in this handler whether or not the check ran.
    if (BeginKillFocusValidation(range.failedFlag, m_hWnd) && !CheckValue(false)) {
      *range.failedFlag = 1;
      // Posted, not sent: it is handled after the focus change is complete, when the focus can be
      // moved back.
      PostMessage(kRefocusMessage, kEdit, 0);
    }
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CNumericDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRefocusMessage) {
    // The focus returns to the edit before the message opens, so the user is back at the wrong
    // number when it closes.
    if (wParam == kEdit) {
      ::SetFocus(edit.m_hWnd);
      CheckValue(true);
    }
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
