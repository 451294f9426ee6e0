// The fixture the tests of open form windows share: the form services on a
// headless window session, every form window closed again after each test,
// and the two questions those tests keep asking (which control holds the
// focus, what the form's events wrote into the script's `seen`).
#pragma once

#include <cstdint>
#include <string>

#include "forms/application_menu.h"
#include "forms/panel_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "objects/dispatch_bag.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

class FormWindowScriptTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
  }
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    ScriptRuntimeTest::TearDown();
  }
  // The control index of the focused window in `form`; -1 for none.
  int32_t Focused() {
    COrvikPanelObject *control = COrvikPanelObject::FromWindow(GetFocus());
    return control ? form->FindControlIndex(control) : -1;
  }
  // The events run as the main loop runs them, so they are let run first.
  std::string Seen() {
    session.Pump();
    GetTaskQueue()->RunAll();
    return Run("? seen + \"|\"");
  }

  // The program's main frame as the shell makes it: an MDI frame with a menu
  // of its own, which shows while no form's does, placed where `placement`
  // says unless it is empty, and its script object held by "app". The
  // resource id gives its key table.
  void OpenMainFrame(const RECT &placement = {}, UINT resourceId = 999) {
    frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(resourceId, WS_OVERLAPPEDWINDOW));
    frame->m_hMenuDefault = CreateMenu();
    AppendMenuA(frame->m_hMenuDefault, MF_STRING, 4000, "Workspace");
    ::SetMenu(frame->m_hWnd, frame->m_hMenuDefault);
    SetFrameWindow(frame->m_hWnd);
    if (placement.right > placement.left)
      frame->MoveWindow(placement.left, placement.top, placement.right - placement.left,
                        placement.bottom - placement.top);
    frame->ShowWindow(SW_SHOW);
    session.Pump();
    frameObject = new CBDispatchBag;
    SetMainFrameObject(frameObject);
    Run("app = 0");
    CVar::SetObject(*NameVariable(LookupName("app")), frameObject);
  }
  void CloseMainFrame() {
    Run("app = null");
    SetMainFrameObject(nullptr);
    frameObject->Release();
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
  }

  WindowTestSession session;
  CDefWind *form = nullptr;
  CMDIFrameWnd *frame = nullptr;
  CBDispatchBag *frameObject = nullptr;
};
