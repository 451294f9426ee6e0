// The program's colour dialog: the class library's, centred, with its own
// help topic, and keeping the sixteen custom colours across runs. The colour
// builders of the form designer and inspector derive from it.
#pragma once

#include "platform/mfc/color_dialog.h"

class COrvikColorDialog : public CColorDialog {
 public:
  explicit COrvikColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd *pParentWnd = nullptr);
  // Saves the custom colours whether the dialog was confirmed or cancelled:
  // a colour added and then cancelled stays among them.
  ~COrvikColorDialog() override;

  BOOL OnInitDialog() override;
  DWORD GetHelpId() override;
};
