// The edit commands of a workspace form. A running form hands each to the
// window of its current control as the same command, so that undo, cut,
// copy, paste, delete and select all act on the control being edited;
// select all and paste also repaint that window. Without a current control
// nothing happens. In design mode the commands act on the designer's
// selection, which only the designer's overlay has.
#include "forms/panel_object.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_design_window.h"

void CDefFormWind::OnEditCommand(UINT id) {
  if (!IsRunning()) return;
  COrvikPanelObject *control = CurrentControl();
  HWND window = control ? control->Window() : nullptr;
  if (!window) return;
  ::SendMessageA(window, WM_COMMAND, id, 0);
  if (id == kFormEditSelectAllCommand || id == kFormEditPasteCommand) ::InvalidateRect(window, nullptr, TRUE);
}
