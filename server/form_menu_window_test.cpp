// A form's menu in its window: the bar a script built before the form
// opened shows when it opens, its drop-down with the key text after a tab,
// a choice made with the keyboard reaches the item's onClick, and a change
// to the tree while the form is open shows on the bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

void PressMenuKey(BYTE key) {
  InjectKey(key, true);
  InjectKey(key, false);
}

class FormMenuWindow : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    for (const char *line : {
             "f = new Form()",
             "f.MDI = false",
             "f.text = \"Menus\"",
             "f.width = 40",
             "f.height = 8",
             "f.root = new Menu(f, \"root\")",
             "new Menu(f.root, \"File\")",
             "new Menu(f.root.File, \"Open\")",
             "new Menu(f.root.File, \"line\")",
             "f.root.File.line.Separator = true",
             "new Menu(f.root.File, \"Exit\")",
             "f.root.File.Exit.ShortCut = \"CTRL+Q\"",
             "new Menu(f.root, \"Edit\")",
             "new Menu(f.root.Edit, \"Cut\")",
             "new Menu(f.root.Edit, \"Copy\")",
             "new Menu(f.root.Edit, \"Paste\")",
             "x = 0",
             "f.root.File.Exit.onClick = {|| x = x + 1}",
         })
      ASSERT_EQ(Run(line), "") << line;
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    Run("f = null");
    FormWindowScriptTest::TearDown();
  }
};

TEST_F(FormMenuWindow, TheBarAndItsDropDownShowTheTree) {
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  HMENU bar = GetMenu(form->m_hWnd);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/form_menu_bar.png", GoldenTolerance{48, 0.005});

  std::unique_ptr<Surface> dropDown;
  session.OnModal([&](HWND modal) {
    dropDown = CaptureWindow(modal);
    PressMenuKey(VK_ESCAPE);
  });
  RECT window{};
  GetWindowRect(form->m_hWnd, &window);
  EXPECT_EQ(TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD, window.left + 20, window.top + 60, 0, form->m_hWnd, nullptr),
            0);
  session.Pump();
  ASSERT_TRUE(dropDown);
  ExpectGolden(*dropDown, "server/testdata/form_menu_file.png", GoldenTolerance{48, 0.005});
}

TEST_F(FormMenuWindow, AKeyboardChoiceReachesTheItem) {
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  // Alt opens the bar on File, Down its drop-down on Open; the separator
  // is passed over on the way to Exit.
  session.OnModal([](HWND) {
    for (BYTE key : {VK_DOWN, VK_DOWN, VK_RETURN}) PressMenuKey(key);
  });
  ::SetFocus(form->m_hWnd);
  session.Key(VK_MENU);
  session.Pump();
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("x"), "1");
}

// The keys go through the window's accelerators the way the program's
// message loop hands them over.
TEST_F(FormMenuWindow, AShortcutKeyReachesItsItem) {
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  ::SetFocus(form->m_hWnd);
  struct {
    std::vector<std::pair<BYTE, bool>> keys;
    const char *clicks;
  } const cases[] = {
      {{{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}}, "1"},
      {{{'Q', true}, {'Q', false}}, "1"},
      {{{VK_CONTROL, true}, {'W', true}, {'W', false}, {VK_CONTROL, false}}, "1"},
      {{{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}}, "2"},
  };
  for (const auto &c : cases) {
    for (auto [key, down] : c.keys) InjectKey(key, down);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (form->PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    GetTaskQueue()->RunAll();
    EXPECT_EQ(Value("x"), c.clicks);
  }
}

TEST_F(FormMenuWindow, ChangesWhileOpenShowOnTheBar) {
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  ASSERT_EQ(Run("f.root.Edit.text = \"&Change\"; new Menu(f.root, \"Help\"); f.root.File.Open.Enabled = false"), "");
  HMENU bar = GetMenu(form->m_hWnd);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  char text[32] = {};
  GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Change");
  EXPECT_TRUE(GetMenuState(GetSubMenu(bar, 0), 0, MF_BYPOSITION) & MF_GRAYED);
  ASSERT_EQ(Run("f.root.release()"), "");
  EXPECT_EQ(GetMenu(form->m_hWnd), nullptr);
}

}  // namespace
