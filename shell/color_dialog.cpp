// The program's colour dialog over the class library's.
#include "shell/color_dialog.h"

#include "foundation/window_helpers.h"
#include "shell/custom_colors.h"

namespace {

constexpr DWORD kColorDialogHelpTopic = 404;

}  // namespace

COrvikColorDialog::COrvikColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd *pParentWnd)
    : CColorDialog(clrInit, dwFlags, pParentWnd) {}

COrvikColorDialog::~COrvikColorDialog() { SaveCustomColors(); }

BOOL COrvikColorDialog::OnInitDialog() {
  // The base class sets the dialog up first, so the centring works on the finished window.
  CColorDialog::OnInitDialog();
  CenterWindowOnFrame(m_hWnd);
  // TRUE leaves the first focus to the dialog manager, as no control was given it here.
  return TRUE;
}

DWORD COrvikColorDialog::GetHelpId() { return kColorDialogHelpTopic; }
