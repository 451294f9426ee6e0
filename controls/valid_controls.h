// The validating controls of the leave-field protocol. A dialog checks a
// field when the focus leaves it; when the check fails it sets its failed
// flag and posts itself kRefocusMessage with the field's id, whose handler
// puts the focus back and reports. A click, key or mnemonic that would move
// the focus away first provokes the field's check and is cancelled when the
// flag comes back set.
#pragma once

#include <cstdint>
#include <string>

#include "controls/field_list_box.h"
#include "controls/message_controls.h"

// Posted by a dialog to itself, wParam the id of the field to refocus and
// report.
constexpr UINT kRefocusMessage = 2025;
// Posted by a validating edit to itself to end a held-back mnemonic.
constexpr UINT kRestoreMnemonicMessage = 2024;

// The first step of a dialog's EN_KILLFOCUS handler: false when the focus
// left the dialog (nothing to check); otherwise the flag is cleared.
bool BeginKillFocusValidation(int32_t *failedFlag, HWND dialog);
// Whether the focus is in a window of the class "Edit".
bool FocusIsEdit();
// The first enabled child of the dialog, not an edit, whose caption holds
// the mnemonic text ("&" and an upper-case letter) without regard to case.
HWND FindMnemonicTarget(HWND dialog, const char *mnemonic);

// What a validating edit adds to its edit: Tab and Enter, the dialog code,
// and the mnemonic guard.
class CValidEditControl {
 public:
  CValidEditControl() = default;
  ~CValidEditControl();
  CValidEditControl(const CValidEditControl &) = delete;
  CValidEditControl &operator=(const CValidEditControl &) = delete;

  int32_t *failedFlag = nullptr;
  HWND owner = nullptr;
  std::string savedCaption;
  HWND mnemonicTarget = nullptr;
  HWND exempt1 = nullptr;
  HWND exempt2 = nullptr;
  BOOL savedBeep = TRUE;

 protected:
  // The messages the guard takes; false leaves the message to the caller.
  bool OnValidMessage(CWnd &edit, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

 private:
  // Tab moves on, Enter checks in place and presses OK; true when consumed.
  bool OnTabOrEnter(HWND edit, char c);
  void OnSysChar(CWnd &edit, WPARAM wParam, LPARAM lParam);
  void HoldBackMnemonic(HWND edit, HWND target, char letter);
  // Ends a held-back mnemonic: caption, redraw and beep as they were.
  void RestoreMnemonicTarget();
  bool holding_ = false;
};

class CMsgValidEdit : public CMsgEdit, public CValidEditControl {
 public:
  BOOL SubclassDlgItem(UINT id, int32_t *failed, CWnd *dialog, HWND exemptFirst, HWND exemptSecond, UINT promptId,
                       uint32_t filterFlags);
  using CWnd::SubclassDlgItem;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CMsgValidButton : public CMsgButton {
 public:
  BOOL SubclassDlgItem(UINT id, CWnd *dialog, UINT promptId, int32_t *failed);
  using CWnd::SubclassDlgItem;
  int32_t *failedFlag = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CMsgValidGButton : public CMsgGButton {
 public:
  BOOL SubclassDlgItem(UINT id, CWnd *dialog, UINT promptId, int32_t *failed, HWND partnerWindow, bool isExempt);
  using CWnd::SubclassDlgItem;
  HWND partner = nullptr;
  int32_t *failedFlag = nullptr;
  HWND owner = nullptr;
  bool exempt = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnButtonUp(LPARAM lParam);
};

class CValidListBox : public CTListBox {
 public:
  BOOL SubclassDlgItem(UINT id, CWnd *dialog, int32_t *failed);
  using CWnd::SubclassDlgItem;
  int32_t *failedFlag = nullptr;
  HWND owner = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The click guard of buttons and lists: true when the click may go on,
// after the focused field passed its check.
bool FocusedFieldPassesBeforeClick(HWND control, int32_t *failedFlag);
