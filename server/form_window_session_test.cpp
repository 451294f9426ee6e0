// An open form's window makes the form's own session the active one when
// it is activated, so that commands typed while it is in front work on its
// tables.
#include <gtest/gtest.h>

#include "data/engine/work_area_context.h"
#include "foundation/frame_window_handles.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "reports/table_script_fixture.h"
#include "server/form_window.h"
#include "server/server_install.h"

namespace {

// Both tests script their forms as f and g. TearDown drops these variables first, while the form
// services and the base fixture still work, then returns to session 0 and clears the table windows
// before the base takes its own state down.
class FormWindowSessionTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
  }
  void TearDown() override {
    Run("f = null; g = null");
    SwitchSession(0);
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }

  WindowTestSession session;
};

TEST_F(FormWindowSessionTest, AnActivatedFormMakesItsOwnSessionTheActiveOne) {
  ASSERT_EQ(Run("f = new Form(); f.MDI = false; f.width = 20; f.height = 4; f.left = 0; f.top = 0"), "");
  // The newest form stands last in the form list, so this must be read before g is made.
  CDefWind *first = GetFormWindowAt(FormWindowCount() - 1);
  const int32_t own = GetFreeSessionNumber();
  CreateSession(own, false);
  ASSERT_EQ(CurrentSession(), own);
  // CreateSession has left the new session current, so CurrentContext() here is the context of own
  // and not that of session 0.
  SetSessionDirectory(CurrentContext(), GetDefaultSessionDirectory().c_str());
  // A session that keeps its state while others are current.
  GetSessionContext(own).keepValue = 1;
  ASSERT_EQ(Run("g = new Form(); g.MDI = false; g.width = 20; g.height = 4; g.left = 40; g.top = 0"), "");
  CDefWind *second = GetFormWindowAt(FormWindowCount() - 1);
  // A form belongs to the session that was current when it was constructed.
  ASSERT_EQ(second->Session(), own);
  // Both forms are opened from session 0, so g cannot take own from the session current at its
  // opening.
  SwitchSession(0);
  ASSERT_EQ(Run("f.open(); g.open()"), "");
  session.Pump();
  struct Step {
    CDefWind *activated;
    int32_t session;
  } steps[] = {{first, 0}, {second, own}, {first, 0}};
  // The steps go 0, own, 0: the last one shows that activation also switches back to a session
  // left earlier.
  for (const Step &step : steps) {
    ::SetActiveWindow(step.activated->m_hWnd);
    session.Pump();
    EXPECT_EQ(CurrentSession(), step.session);
    EXPECT_EQ(ActiveSession(), step.session) << "the commands typed now work in it";
  }
  Run("f.close(); g.close()");
  SetActiveSession(0);
  GetSessionContext(own).keepValue = 0;
}

TEST_F(FormWindowSessionTest, AnActivatedDocumentFormMakesItsOwnSessionTheActiveOne) {
  CMDIFrameWnd *frame = new CMDIFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(999, WS_OVERLAPPEDWINDOW));
  frame->ShowWindow(SW_SHOW);
  // MDI is left at its default in this test, so the frame and client handles must be known before
  // the forms open.
  SetFrameWindow(frame->m_hWnd);
  SetFrameClientWindow(frame->m_hWndMDIClient);
  ASSERT_EQ(Run("f = new Form(); f.width = 20; f.height = 4"), "");
  CDefWind *first = GetFormWindowAt(FormWindowCount() - 1);
  const int32_t own = GetFreeSessionNumber();
  CreateSession(own, false);
  SetSessionDirectory(CurrentContext(), GetDefaultSessionDirectory().c_str());
  GetSessionContext(own).keepValue = 1;
  ASSERT_EQ(Run("g = new Form(); g.width = 20; g.height = 4"), "");
  CDefWind *second = GetFormWindowAt(FormWindowCount() - 1);
  SwitchSession(0);
  ASSERT_EQ(Run("f.open(); g.open()"), "");
  session.Pump();
  // WM_MDIACTIVATE below addresses children of the MDI client, so the steps would prove nothing
  // for forms opened as top-level windows.
  ASSERT_TRUE(::GetWindowLongPtrA(first->m_hWnd, GWL_STYLE) & WS_CHILD) << "the forms are the frame's documents";
  struct Step {
    CDefWind *activated;
    int32_t session;
  } steps[] = {{first, 0}, {second, own}, {first, 0}};
  for (const Step &step : steps) {
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(step.activated->m_hWnd), 0);
    session.Pump();
    EXPECT_EQ(ActiveSession(), step.session);
    EXPECT_EQ(CurrentSession(), step.session);
  }
  Run("f.close(); g.close()");
  SetActiveSession(0);
  GetSessionContext(own).keepValue = 0;
  // The shared handles are cleared before the frame is destroyed, so that nothing finds a dead
  // window through them.
  SetFrameClientWindow(nullptr);
  SetFrameWindow(nullptr);
  frame->DestroyWindow();
  session.Pump();
}

}  // namespace
