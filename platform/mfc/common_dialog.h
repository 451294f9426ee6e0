// CCommonDialog: what the class library's colour and font dialogs share.
// While the dialog runs the object is its window (attached by the hook when
// the dialog is made), so OnInitDialog and the message map see the dialog;
// OK and Cancel end it through the dialog's own handling, which takes the
// choices first.
#pragma once

#include <functional>

#include "platform/mfc/dialog.h"

class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd *pParentWnd);

 protected:
  void OnOK() override;
  void OnCancel() override;
  // Runs the dialog call with this object attached to the window it makes;
  // the call is given the hook to put in its block.
  INT_PTR RunAttached(const std::function<BOOL()> &run);
  HWND OwnerHandle() const;
  static UINT_PTR CALLBACK AttachingHook(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};
