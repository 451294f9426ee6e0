// The shell's update after a run: the running program's application menu
// takes the main frame's bar only when the update asks to show windows
// again and no document window shows in the frame.
#include "shell/shell_state.h"

#include <gtest/gtest.h>

#include "forms/application_menu.h"
#include "foundation/frame_window_handles.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "objects/dispatch_bag.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_window_test_fixture.h"
#include "shell/frames/system_mdi_child.h"

namespace {

class ShellAfterRun : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    OpenMainFrame();
  }
  void TearDown() override {
    Run("a = null");
    CloseMainFrame();
    FormWindowScriptTest::TearDown();
  }
};

TEST_F(ShellAfterRun, TheProgramsMenuTakesTheBarOnlyWhenAskedAndNoDocumentWindowShows) {
  ASSERT_EQ(Run("a = new Menu(app, \"Main\"); new Menu(a, \"Tools\")"), "");
  ASSERT_NE(BuiltApplicationMenu(), nullptr);
  auto *child = new CSystemMDIChildWnd;
  ASSERT_TRUE(child->Create(nullptr, "Orders", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100),
                            frame, nullptr));
  session.Pump();
  struct Case {
    bool childShown;
    bool reshow;
    bool programsMenu;
  } cases[] = {
      {true, true, false},
      {false, false, false},
      {false, true, true},
  };
  for (const Case &c : cases) {
    ::SetMenu(frame->m_hWnd, frame->m_hMenuDefault);
    child->ShowWindow(c.childShown ? SW_SHOW : SW_HIDE);
    ShellState().UpdateAfterRun(c.reshow);
    EXPECT_EQ(GetMenu(frame->m_hWnd) == BuiltApplicationMenu(), c.programsMenu)
        << "child shown " << c.childShown << ", re-show " << c.reshow;
  }
  // Without a program's menu nothing changes.
  ASSERT_EQ(Run("a.release(); a = null"), "");
  ::SetMenu(frame->m_hWnd, frame->m_hMenuDefault);
  ShellState().UpdateAfterRun(true);
  EXPECT_EQ(GetMenu(frame->m_hWnd), frame->m_hMenuDefault);
  child->DestroyWindow();
}

}  // namespace
