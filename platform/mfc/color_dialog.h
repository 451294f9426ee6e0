// CColorDialog: the colour dialog of the class library over ChooseColorA,
// with the program-wide sixteen custom colours every colour dialog shows.
#pragma once

#include "platform/mfc/common_dialog.h"
#include "platform/win32/comdlg/color_dialog.h"

class CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd *pParentWnd = nullptr);

  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  // The program-wide custom colours (16).
  static COLORREF *GetSavedCustomColors();

  CHOOSECOLORA m_cc{};
};
