// The class library's colour dialog.
#include "platform/mfc/color_dialog.h"

IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

namespace {

// White until the program or the user sets them, as the system's dialog
// starts its custom colours.
COLORREF savedCustomColors[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

}  // namespace

COLORREF *CColorDialog::GetSavedCustomColors() { return savedCustomColors; }

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd *pParentWnd) : CCommonDialog(pParentWnd) {
  m_cc.lStructSize = sizeof m_cc;
  m_cc.rgbResult = clrInit;
  m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
  m_cc.lpCustColors = savedCustomColors;
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = OwnerHandle();
  m_cc.Flags |= CC_ENABLEHOOK;
  m_cc.lpfnHook = AttachingHook;
  return RunAttached([this] { return ChooseColorA(&m_cc); });
}
