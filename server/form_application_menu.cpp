// The application menu on the main frame: the menu built from its tree shows
// on the frame's bar while the active MDI child is a form without a menu of
// its own, and its commands come back through that form. A form that is no
// MDI child shows it on its own bar instead. The form floor
// installs this as the frame the menus ask for.
#include "forms/application_menu.h"
#include "forms/menu.h"
#include "foundation/frame_window_handles.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "server/form_window.h"

namespace {

CMDIFrameWnd *ApplicationMenuFrame() {
  return dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(GetFrameWindow()));
}

CDefWind *ActiveFormChild() {
  CMDIFrameWnd *frame = ApplicationMenuFrame();
  return frame ? dynamic_cast<CDefWind *>(frame->MDIGetActive()) : nullptr;
}

class CApplicationMenuFrame final : public IApplicationFrame {
 public:
  void ApplicationMenuChanged() override {
    HMENU old = built_;
    built_ = nullptr;
    if (COrvikWinMenu *root = ApplicationMenu()) {
      built_ = CreateMenu();
      COrvikWinMenu::BuildWindowsMenu(*root, built_);
    }
    // The new menu shows before the old one goes: through the active form
    // that shows it, or on the frame's bar that shows it without a form.
    CMDIFrameWnd *frame = ApplicationMenuFrame();
    const bool frameShowsOld = frame && old && ::GetMenu(frame->GetSafeHwnd()) == old;
    if (CDefWind *form = ActiveFormChild(); form && !form->RootMenu())
      form->OnUpdateFrameMenu(TRUE, form, nullptr);
    else if (frameShowsOld)
      ShowMenuOnFrameBar(*frame, built_ ? built_ : frame->m_hMenuDefault, nullptr);
    if (old) DestroyMenu(old);
    // The forms that show it take it and its shortcut keys anew: an MDI
    // form's keys, another form's bar too.
    for (int32_t i = 0; i < FormWindowCount(); ++i)
      if (CDefWind *form = GetFormWindowAt(i); form && !form->RootMenu()) form->RefreshMenu();
  }
  ISupports *ActiveFormObject() override {
    CDefWind *form = ActiveFormChild();
    return form ? form->ScriptObject() : nullptr;
  }
  HMENU Built() const { return built_; }

 private:
  HMENU built_ = nullptr;
};

CApplicationMenuFrame &ApplicationMenuOnFrame() {
  static CApplicationMenuFrame frame;
  return frame;
}

}  // namespace

void InstallApplicationMenuFrame() { SetApplicationFrame(&ApplicationMenuOnFrame()); }

HMENU BuiltApplicationMenu() { return ApplicationMenuOnFrame().Built(); }

void ActivateWindowMenu() {
  CMDIFrameWnd *frame = ApplicationMenuFrame();
  HMENU built = BuiltApplicationMenu();
  if (!frame || !built || ::GetMenu(frame->GetSafeHwnd()) == built) return;
  ShowMenuOnFrameBar(*frame, built, nullptr);
}

namespace {

void (*afterFormRunHandler)(bool) = nullptr;

}  // namespace

void SetAfterFormRunHandler(void (*handler)(bool reshow)) { afterFormRunHandler = handler; }

void NotifyAfterFormRun(bool reshow) {
  if (afterFormRunHandler) afterFormRunHandler(reshow);
}
