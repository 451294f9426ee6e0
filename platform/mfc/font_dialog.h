// CFontDialog: the font dialog of the class library over ChooseFontA. It
// keeps the LOGFONT the dialog starts from and answers into.
#pragma once

#include "platform/mfc/common_dialog.h"
#include "platform/mfc/string.h"
#include "platform/win32/comdlg/font_dialog.h"

class CFontDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(const LOGFONTA *lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                       HDC hdcPrinter = nullptr, CWnd *pParentWnd = nullptr);

  INT_PTR DoModal() override;
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  // In tenths of a point.
  int GetSize() const { return m_cf.iPointSize; }
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return static_cast<int>(m_lf.lfWeight); }
  BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
  BOOL IsItalic() const { return m_lf.lfItalic != 0; }
  BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
  // The font the dialog shows while it runs, else the one chosen.
  void GetCurrentFont(LOGFONTA *lplf) const { *lplf = m_lf; }

  CHOOSEFONTA m_cf{};
  LOGFONTA m_lf{};
};
