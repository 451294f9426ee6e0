// The validating spin edit of dialogs: a ranged spin edit that takes part
// in the leave-field protocol like a validating edit (Tab, Enter, the
// mnemonic guard), and the range check dialogs run on it.
#pragma once

#include "controls/spin_edit.h"
#include "controls/valid_controls.h"

class CValidSpin : public CSpinBoxEdit, public CValidEditControl {
 public:
  // `exempt` may take the focus without a check (usually Cancel).
  BOOL SubclassDlgItem(UINT id, int32_t *failed, CWnd *dialog, HWND exempt, int32_t minimumValue, int32_t maximumValue,
                       int32_t initial, UINT prompt);
  BOOL SubclassDecimalDlgItem(UINT id, int32_t *failed, CWnd *dialog, HWND exempt, float minimumValue,
                              float maximumValue, float initial, UINT prompt);
  using CWnd::SubclassDlgItem;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Attach(int32_t *failed, CWnd *dialog, HWND exempt);
};

// Whether the spin edit's number (its first 30 characters, read as a whole
// number) lies in its range; outside with `report`, the range message.
bool ValidateSpinEditRange(CSpinBoxEdit &spinEdit, bool report);
