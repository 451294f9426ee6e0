// Popup menus of a form: their defaults and names, Open in a form with no
// window, a keyboard choice in the open popup reaching the item, and an
// OnInitMenu handler that ends the popup before it shows.
#include <gtest/gtest.h>

#include <string>

#include "forms/menu.h"
#include "forms/menu_popup.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/member_helpers.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

void PressPopupKey(BYTE key) {
  InjectKey(key, true);
  InjectKey(key, false);
}

class FormPopupMenu : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    for (const char *line : {"f = new Form()", "f.MDI = false", "f.width = 40", "f.height = 8", "p = new Popup(f)",
                             "new Menu(p, \"First\")", "new Menu(p, \"Second\")", "x = 0",
                             "p.Second.onClick = {|| x = x + 1}"})
      ASSERT_EQ(Run(line), "") << line;
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    Run("f = null; p = null; q = null");
    ScriptRuntimeTest::TearDown();
  }

  WindowTestSession session;
  CDefWind *form = nullptr;
};

TEST_F(FormPopupMenu, APopupTakesAFreeNameAndItsDefaultsAndIsNoRoot) {
  ExpectValues({{"p.Name", "POPUP1"},
                {"f.POPUP1 == p", "true"},
                {"p.parent == f", "true"},
                {"p.left", "0.00"},
                {"p.top", "0.00"},
                {"p.TrackRight", "true"},
                {"p.Alignment", "0"},
                {"p.Second.text", "Second"}});
  EXPECT_EQ(form->RootMenu(), nullptr);
  ASSERT_EQ(Run("q = new Popup(f, \"ctx\"); q.Alignment = 2; q.Alignment = 7"), "");
  EXPECT_EQ(Value("q.Alignment"), "2");
  EXPECT_EQ(Value("f.ctx == q"), "true");
  RunCases({{"q = new Popup()", Error(58, "1")}, {"q = new Popup(p)", Error(188)}});
}

TEST_F(FormPopupMenu, OpenWithoutAWindowShowsNothing) {
  EXPECT_EQ(Value("p.Open()"), "0");
  EXPECT_EQ(Value("x"), "0");
}

TEST_F(FormPopupMenu, AKeyboardChoiceAnswersTheItemsCommandAndRunsItsClick) {
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  ::SetFocus(form->m_hWnd);
  // The keys wait in the input queue for the popup's menu loop.
  for (BYTE key : {VK_DOWN, VK_DOWN, VK_RETURN}) PressPopupKey(key);
  ASSERT_EQ(Run("chosen = p.Open()"), "");
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("chosen == p.Second.Id"), "true");
  EXPECT_EQ(Value("chosen == 0"), "false");
  EXPECT_EQ(Value("x"), "1");
}

TEST_F(FormPopupMenu, APopupItsInitHandlerEndsOpensNothing) {
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  ::SetFocus(form->m_hWnd);
  ASSERT_EQ(Run("p.OnInitMenu = {|| p.release()}"), "");
  // Had the popup shown, these keys would choose Second.
  for (BYTE key : {VK_DOWN, VK_DOWN, VK_RETURN}) PressPopupKey(key);
  EXPECT_EQ(Value("p.Open()"), "0");
  session.Pump();
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("x"), "0");
}

}  // namespace
