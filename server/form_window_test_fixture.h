// The fixture the tests of open form windows share: the form services on a
// headless window session, every form window closed again after each test,
// and the two questions those tests keep asking (which control holds the
// focus, what the form's events wrote into the script's `seen`).
#pragma once

#include <cstdint>
#include <string>

#include "forms/panel_object.h"
#include "platform/win32/user/focus.h"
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

  WindowTestSession session;
  CDefWind *form = nullptr;
};
