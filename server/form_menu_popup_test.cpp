// Popup menus of a form: their defaults and names, Open in a form with no
// window, a keyboard choice in the open popup reaching the item, and an
// OnInitMenu handler that ends the popup before it shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "forms/menu.h"
#include "forms/menu_popup.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/member_helpers.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window_geometry.h"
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
    Run("f = null; p = null; q = null; keep = null");
    ScriptRuntimeTest::TearDown();
  }

  // The keys go through the window's accelerators as the program's loop
  // hands them over.
  void PressThroughAccelerators(std::initializer_list<std::pair<BYTE, bool>> keys) {
    for (auto [key, down] : keys) InjectKey(key, down);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (form->PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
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
  ASSERT_EQ(Run("q = new Popup(f, \"ctx\"); q.Alignment = 2"), "");
  // The alignment is one of its three choices.
  EXPECT_EQ(Run("q.Alignment = 7"), Error(192));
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

// Where the popup opens, and what its menu loop is given: the keys in the
// queue choose an item, and the popup's window place is kept.
struct PopupRun {
  bool shown = false;
  RECT place{};
};

TEST_F(FormPopupMenu, TheRightButtonOpensThePopupWhereItWasPressed) {
  ASSERT_EQ(Run("f.PopupMenu = p; p.Alignment = 1; sel = 0; f.OnSelection = {|n| sel = n}; rd = 0;"
                "f.OnRightMouseDown = {|k, x, y| rd = rd + 1}; f.open()"),
            "");
  session.Pump();
  PopupRun run;
  session.OnModal([&](HWND popup) {
    run.shown = true;
    GetWindowRect(popup, &run.place);
    for (BYTE key : {VK_DOWN, VK_DOWN, VK_RETURN}) PressPopupKey(key);
  });
  session.Click(form->m_hWnd, POINT{40, 30}, VK_RBUTTON);
  GetTaskQueue()->RunAll();
  ASSERT_TRUE(run.shown);
  POINT pressed{40, 30};
  ClientToScreen(form->m_hWnd, &pressed);
  EXPECT_NEAR(run.place.left, pressed.x, 1);
  EXPECT_NEAR(run.place.top, pressed.y, 1);
  EXPECT_EQ(Value("x"), "1");
  EXPECT_EQ(Value("sel == p.Second.Id"), "true") << "the form hears the popup's command";
  EXPECT_EQ(Value("rd"), "1");
}

TEST_F(FormPopupMenu, ThePopupKeysAndCommand2330OpenItAtTheCurrentControl) {
  ASSERT_EQ(Run("t = new Text(f, \"t\"); t.left = 4; t.top = 2; t.width = 10; f.PopupMenu = p; p.Alignment = 1;"
                "f.open()"),
            "");
  session.Pump();
  HWND field = form->GetControl(0)->Window();
  ::SetFocus(field);
  session.Pump();
  RECT client{};
  GetClientRect(field, &client);
  POINT centre{client.right / 2, client.bottom / 2};
  ClientToScreen(field, &centre);
  auto pressKeys = [&](std::initializer_list<std::pair<BYTE, bool>> keys) { PressThroughAccelerators(keys); };
  struct {
    const char *how;
    std::function<void()> open;
  } const cases[] = {
      {"the Apps key", [&] { pressKeys({{VK_APPS, true}, {VK_APPS, false}}); }},
      {"Shift+F10", [&] { pressKeys({{VK_SHIFT, true}, {VK_F10, true}, {VK_F10, false}, {VK_SHIFT, false}}); }},
      {"command 2330", [&] { form->SendMessage(WM_COMMAND, 2330, 0); }},
  };
  for (const auto &c : cases) {
    PopupRun run;
    session.OnModal([&](HWND popup) {
      run.shown = true;
      GetWindowRect(popup, &run.place);
      PressPopupKey(VK_ESCAPE);
    });
    c.open();
    session.Pump();
    ASSERT_TRUE(run.shown) << c.how;
    EXPECT_NEAR(run.place.left, centre.x, 1) << c.how;
    EXPECT_NEAR(run.place.top, centre.y, 1) << c.how;
  }
  // Without a popup menu the keys open nothing: no menu loop takes the
  // driver waiting for one.
  ASSERT_EQ(Run("f.PopupMenu = null"), "");
  session.OnModal([&](HWND) { PressPopupKey(VK_ESCAPE); });
  pressKeys({{VK_APPS, true}, {VK_APPS, false}});
  form->SendMessage(WM_COMMAND, 2330, 0);
  session.Pump();
  EXPECT_EQ(QueuedModalDrivers(), 1u);
  ClearModalDrivers();
  Run("t = null");
}

TEST_F(FormPopupMenu, TheFormsPopupsEndWithTheWindowThatDesignedIt) {
  ASSERT_EQ(Run("f.PopupMenu = p; keep = p; q = new Popup(f, \"ctx\")"), "");
  // The popups' owner is the container the form hands its controls.
  COrvikWinPopup::DestroyFormPopups(static_cast<IControlContainer *>(form->GetInterface(IID_IControlContainer)));
  EXPECT_EQ(Run("? keep.Name").rfind("! ", 0), 0u);
  EXPECT_EQ(Run("? q.Name").rfind("! ", 0), 0u);
  EXPECT_EQ(Value("f.PopupMenu == null"), "true") << "the form lets go of the popup that went";
}

// A form that goes takes the popups made on it along.
TEST_F(FormPopupMenu, AFormThatGoesEndsThePopupsMadeOnIt) {
  ASSERT_EQ(Run("g = new Form(); r = new Popup(g, \"ctx\"); g.release(); g = null"), "");
  EXPECT_EQ(Run("? r.Name").rfind("! ", 0), 0u);
  Run("r = null");
}

TEST_F(FormPopupMenu, APopupItemsShortcutKeyRunsItUnlessTheFormsMenuHasTheKey) {
  ASSERT_EQ(Run("y = 0; z = 0; p.First.onClick = {|| y = y + 1}; p.First.ShortCut = \"CTRL+U\";"
                "p.Second.ShortCut = \"CTRL+K\"; f.root = new Menu(f, \"root\"); new Menu(f.root, \"Keep\");"
                "f.root.Keep.ShortCut = \"CTRL+K\"; f.root.Keep.onClick = {|| z = z + 1}; f.PopupMenu = p; f.open()"),
            "");
  session.Pump();
  ::SetFocus(form->m_hWnd);
  PressThroughAccelerators({{VK_CONTROL, true}, {'U', true}, {'U', false}, {VK_CONTROL, false}});
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("y"), "1");
  // A key both name is the bar's.
  PressThroughAccelerators({{VK_CONTROL, true}, {'K', true}, {'K', false}, {VK_CONTROL, false}});
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("z"), "1");
  EXPECT_EQ(Value("x"), "0");
}

}  // namespace
