// The program's font dialog and its one entry point.
#include "shell/font_dialog.h"

#include "data/engine/work_area_context.h"
#include "foundation/window_helpers.h"
#include "foundation/resource_library.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/mfc/message_map.h"

namespace {

// Runs the font dialog over the program's own template and hands the choice back to the caller.
// ShowFontDialog fills in the dialog's m_cf before DoModal, OnInitDialog then adjusts the title,
// the colour controls and the position, and the results are read from the dialog object after it
// has closed.
constexpr DWORD kFontDialogHelpTopic = 339;
constexpr int kFontDialogTemplate = 1120;
// Screen and printer fonts, help, the template, effects, existing fonts only
// and no script choice.
constexpr DWORD kProgramFontDialogFlags = 0x810117;
constexpr int kFontDialogStartTenths = 100;

}  // namespace

BEGIN_MESSAGE_MAP(COrvikFontDialog, CFontDialog)
ON_COMMAND(pshHelp, OnHelpButton)
END_MESSAGE_MAP()

COrvikFontDialog::COrvikFontDialog(const LOGFONTA *initial, DWORD flags, CWnd *parent, const char *title,
                                   bool showColor)
    : CFontDialog(initial, flags, nullptr, parent), m_title(title ? title : ""), m_showColor(showColor) {}

BOOL COrvikFontDialog::OnInitDialog() {
  CFontDialog::OnInitDialog();
  if (!m_title.IsEmpty()) SetWindowText(m_title);
  if (!m_showColor) {
    // A control the template does not have is passed over.
    for (int id : {kFontColorLabel, kFontColorBox})
      if (CWnd *control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  CenterWindowOnFrame(m_hWnd);
  return TRUE;
}

DWORD COrvikFontDialog::GetHelpId() { return kFontDialogHelpTopic; }

void COrvikFontDialog::OnHelpButton() { HelpForDialog(*this); }

bool ShowFontDialog(LOGFONTA &font, const char *title, int &pointSize, COLORREF *color, CWnd *parent,
                    bool keepDescription) {
  if (!parent) parent = CWnd::FromHandle(GetActiveWindow());
  // With keepDescription the dialog gets no initial font, so the caller's font is then written on
  // OK but not read.
  COrvikFontDialog dialog(keepDescription ? nullptr : &font, kProgramFontDialogFlags, parent, title,
                          color != nullptr);
  dialog.m_cf.hInstance = ResourceModule();
  dialog.m_cf.lpTemplateName = MAKEINTRESOURCEA(kFontDialogTemplate);
  dialog.m_cf.iPointSize = kFontDialogStartTenths;
  dialog.m_cf.rgbColors = color ? *color : 0;
  // Messages handled while the dialog is open can switch the session, so it is noted before and
  // restored before the answer is looked at. Cancel therefore restores it as well.
  const int32_t session = CurrentSession();
  const INT_PTR answer = dialog.DoModal();
  SwitchSession(session);
  VisitSession(session, false);
  // On Cancel the font, the size and the colour keep the caller's values.
  if (answer != IDOK) return false;
  font = dialog.m_lf;
  pointSize = dialog.GetSize() / 10;
  if (color) *color = dialog.GetColor();
  return true;
}
