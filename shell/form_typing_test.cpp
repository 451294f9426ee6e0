// Keys a user types while a form is open reach its controls through the
// program's queue: the main loop for a form that runs beside the program,
// the form's own loop for a modal read; and keys typed while the form is
// not ready for them wait, in order, until it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/win_app.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"
#include "server/form_window_test_fixture.h"
#include "shell/message_que.h"

namespace {

class FormTyping : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    SetMessageQue(&queue);
    Run("f = new Form(); f.MDI = false; f.width = 30; f.height = 8");
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("a = new Text(f, \"first\"); a.value = \"\"; a.left = 2; a.top = 1; a.width = 20");
    Run("b = new Text(f, \"second\"); b.value = \"\"; b.left = 2; b.top = 3; b.width = 20");
  }
  void TearDown() override {
    queue.ClearTypeAhead();
    SetMessageQue(nullptr);
    FormWindowScriptTest::TearDown();
  }

  // The user's keys, through the real input path, with nobody reading yet.
  static void Press(BYTE key, bool shift = false) {
    if (shift) InjectKey(VK_SHIFT, true);
    InjectKey(key, true);
    InjectKey(key, false);
    if (shift) InjectKey(VK_SHIFT, false);
  }
  static void TypeText(const std::string &text) {
    for (char c : text) {
      const SHORT scan = VkKeyScanA(c);
      Press(static_cast<BYTE>(scan & 0xFF), (scan & 0x100) != 0);
    }
  }
  // What the main loop does between two scripts: every message through the
  // program's queue, dispatched with the key state it was queued with.
  void MainLoop() {
    MSG msg;
    while (queue.PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      queue.DispatchMessage(&msg);
    }
  }
  std::string Text(const char *field) {
    char text[64] = "";
    ::GetWindowTextA(form->GetControl(field[0] == 'a' ? 0 : 1)->Window(), text, sizeof text);
    return text;
  }

  CMessageQue queue{200};
};

TEST_F(FormTyping, TypedKeysReachTheFieldsOfAnOpenFormAndTabAndEnterMoveOn) {
  Run("f.open()");
  ASSERT_TRUE(form->HasWindow());
  ASSERT_EQ(Focused(), 0);
  TypeText("hello");
  MainLoop();
  EXPECT_EQ(Text("a"), "hello");
  Press(VK_TAB);
  MainLoop();
  EXPECT_EQ(Focused(), 1) << "Tab moves to the next field";
  TypeText("World");
  MainLoop();
  EXPECT_EQ(Text("b"), "World") << "Shift was applied as typed";
  Press(VK_TAB, true);
  MainLoop();
  EXPECT_EQ(Focused(), 0) << "Shift+Tab moves back";
  Press(VK_RETURN);
  MainLoop();
  EXPECT_EQ(Focused(), 1) << "Enter in a field moves on as Tab does";
  EXPECT_EQ(Run("? a.value + \"|\" + b.value"), "hello|World\n") << "leaving a field commits its text";
  EXPECT_EQ(queue.KeyCount(), 0);
}

TEST_F(FormTyping, EscClosesAFormThatAllowsItAndNotOneThatDoesNot) {
  for (const bool escExit : {false, true}) {
    SCOPED_TRACE(escExit ? "EscExit on" : "EscExit off");
    Run(std::string("f.EscExit = ") + (escExit ? "true" : "false") + "; f.open()");
    ASSERT_TRUE(form->HasWindow());
    Press(VK_ESCAPE);
    MainLoop();
    GetTaskQueue()->RunAll();
    MainLoop();
    EXPECT_EQ(form->HasWindow(), !escExit);
  }
}

TEST_F(FormTyping, KeysTypedWhileTheFormIsNotReadyWaitAndComeInOrderAfterwards) {
  Run("f.open()");
  ASSERT_EQ(Focused(), 0);
  // Keys typed while the program runs: the break check moves them into the
  // program's queue; more are typed after it looked.
  TypeText("ab");
  queue.PullPendingKeys();
  TypeText("c");
  // The form not ready for keys (as while minimised or closing): they wait.
  const bool wasReady = form->SetReadyBit(false);
  ASSERT_TRUE(wasReady);
  MainLoop();
  EXPECT_EQ(Text("a"), "");
  TypeText("d");
  MainLoop();
  EXPECT_EQ(Text("a"), "");
  EXPECT_GT(queue.KeyCount(), 0) << "the keys are held, not lost";
  form->SetReadyBit(true);
  MainLoop();
  EXPECT_EQ(Text("a"), "abcd");
  EXPECT_EQ(queue.KeyCount(), 0);
}

TEST_F(FormTyping, AModalReadTakesTheKeysTypedBeforeItAndWhileItRuns) {
  // Typed into another window while the program ran up to the read, and
  // caught by a break check: they are the read's.
  CWnd before;
  ASSERT_TRUE(before.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr));
  ::SetFocus(before.GetSafeHwnd());
  session.Pump();
  TypeText("he");
  queue.PullPendingKeys();
  session.OnModal([&](HWND modal) {
    EXPECT_EQ(modal, form->m_hWnd);
    EXPECT_EQ(Text("a"), "he") << "the keys typed ahead came first";
    TypeText("llo");
    Press(VK_TAB);
    TypeText("There");
  });
  session.OnModal([&](HWND) {
    EXPECT_EQ(Text("a"), "hello");
    EXPECT_EQ(Text("b"), "There");
    EXPECT_EQ(Focused(), 1);
    Run("f.EscExit = true");
    Press(VK_ESCAPE);
  });
  CVar result;
  CVar::Init(result);
  form->ReadModal(result);
  EXPECT_FALSE(form->HasWindow()) << "Esc ended the read";
  EXPECT_EQ(Run("? a.value + \"|\" + b.value"), "hello|There\n");
  CVar::Release(result);
  MainLoop();  // the release of Esc, after the read
  EXPECT_EQ(queue.KeyCount(), 0);
  before.DestroyWindow();
}

TEST_F(FormTyping, AShortcutKeyTypedInAFieldRunsTheFormsMenuItemInAnOpenFormAndInAModalRead) {
  // The program's loop hands keys to the application's pre-translation,
  // where the form's shortcut keys are.
  CWinApp app;
  Run("p = new Popup(f); new Menu(p, \"Mark\"); p.Mark.ShortCut = \"CTRL+K\"; n = 0");
  Run("p.Mark.onClick = {|| n = n + 1}; f.PopupMenu = p");
  auto pressCtrlK = [] {
    InjectKey(VK_CONTROL, true);
    Press('K');
    InjectKey(VK_CONTROL, false);
  };
  Run("f.open()");
  ASSERT_EQ(Focused(), 0);
  pressCtrlK();
  MainLoop();
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("n"), "1");
  EXPECT_EQ(Text("a"), "") << "the shortcut is no character of the field";
  Run("f.close()");
  session.Pump();

  session.OnModal([&](HWND) { pressCtrlK(); });
  session.OnModal([&](HWND) {
    GetTaskQueue()->RunAll();
    EXPECT_EQ(Value("n"), "2");
    Run("f.close()");
  });
  CVar result;
  CVar::Init(result);
  form->ReadModal(result);
  ASSERT_EQ(result.tag, TAG_OBJECT) << "closed without a value: the read answers its current control";
  EXPECT_EQ(result.w0.object, form->GetControl(0)->ScriptFace());
  CVar::Release(result);
  MainLoop();
  // The form's hold on the answer ended with the read: opening and closing
  // it again lets go of nothing more.
  Run("f.open(); f.close()");
  EXPECT_EQ(Value("a.name"), "first");
  Run("f.PopupMenu = null; p = null");
}

}  // namespace
