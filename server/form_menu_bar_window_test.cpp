// A form's menu bar at work in an open form: its Edit items enabled as the
// current entry field can cut, copy and paste, and running those edits; help
// on the item last selected; and an MDI child's bar on the main frame while
// the child is active, its commands and item states coming back to the form.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "forms/application_menu.h"
#include "forms/menu.h"
#include "forms/panel_object.h"
#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "objects/dispatch_bag.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_pending_error.h"
#include "server/form_window_test_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class FormMenuBarWindow : public FormWindowScriptTest {
 protected:
  void BuildForm(bool mdi) {
    for (const std::string &line : std::initializer_list<std::string>{
             "f = new Form()",
             std::string("f.MDI = ") + (mdi ? "true" : "false"),
             "f.width = 40",
             "f.height = 8",
             "f.bar = new MenuBar(f, \"bar\")",
             "new Menu(f.bar, \"file\")",
             "new Menu(f.bar.file, \"open\")",
             "new Menu(f.bar.file, \"exit\")",
             "new Menu(f.bar, \"edit\")",
             "new Menu(f.bar.edit, \"cut\")",
             "new Menu(f.bar.edit, \"copy\")",
             "new Menu(f.bar.edit, \"paste\")",
             "f.bar.EditCutMenu = f.bar.edit.cut",
             "f.bar.EditCopyMenu = f.bar.edit.copy",
             "f.bar.EditPasteMenu = f.bar.edit.paste",
             "t = new Text(f, \"t\")",
             "t.value = \"hello\"",
             "t.left = 2",
             "t.top = 1",
             "t.width = 12",
             "x = 0",
             "f.bar.file.open.onClick = {|| x = x + 1}",
         })
      ASSERT_EQ(Run(line), "") << line;
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  int32_t IdOf(const std::string &item) { return std::stoi(Value("f.bar." + item + ".Id")); }
  bool Grayed(HMENU menu, const std::string &item) {
    return (GetMenuState(menu, static_cast<UINT>(IdOf(item)), MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
  std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char *>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }
};

TEST_F(FormMenuBarWindow, TheEditItemsFollowTheEntryFieldAndRunItsEdits) {
  BuildForm(false);
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  HWND field = form->GetControl(0)->Window();
  ::SetFocus(field);
  session.Pump();
  HMENU bar = GetMenu(form->m_hWnd);
  ASSERT_NE(bar, nullptr);
  // Focused, the field's text is selected: it can be cut and copied.
  form->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  EXPECT_FALSE(Grayed(bar, "edit.cut"));
  EXPECT_FALSE(Grayed(bar, "edit.copy"));
  EXPECT_EQ(Value("f.bar.edit.copy.Enabled"), "true");
  form->RunMenuCommand(IdOf("edit.copy"));
  EXPECT_EQ(ClipboardText(), "hello");
  EXPECT_EQ(Value("t.value"), "hello");
  // Without a selection neither applies; the pasted text can be pasted.
  session.Key(VK_END);
  form->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  EXPECT_TRUE(Grayed(bar, "edit.cut"));
  EXPECT_TRUE(Grayed(bar, "edit.copy"));
  EXPECT_FALSE(Grayed(bar, "edit.paste"));
  EXPECT_EQ(Value("f.bar.edit.cut.Enabled"), "false");
  // Selected again, Cut takes the text out of the field.
  session.Key(VK_HOME, {VK_SHIFT});
  form->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  ASSERT_FALSE(Grayed(bar, "edit.cut"));
  form->RunMenuCommand(IdOf("edit.cut"));
  EXPECT_EQ(Value("t.value").find("hello"), std::string::npos) << "the cut text left the field";
  EXPECT_EQ(ClipboardText(), "hello");
  // No current control that edits: all three are disabled.
  form->SetCurrentControl(static_cast<COrvikPanelObject *>(nullptr));
  form->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  EXPECT_TRUE(Grayed(bar, "edit.paste"));
}

TEST_F(FormMenuBarWindow, TheBarsOnInitMenuRunsAsItsMenuOpensAndItsErrorsStayThere) {
  BuildForm(false);
  ASSERT_EQ(Run("n = 0; f.bar.OnInitMenu = {|| n = n + 1}; f.bar.file.open.ShortCut = \"CTRL+O\"; f.open()"), "");
  session.Pump();
  HMENU bar = GetMenu(form->m_hWnd);
  form->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  EXPECT_EQ(Value("n"), "1");
  // The shortcut key of an item opens the menu for it first.
  ::SetFocus(form->m_hWnd);
  for (auto [key, down] : {std::pair<BYTE, bool>{VK_CONTROL, true}, {'O', true}, {'O', false}, {VK_CONTROL, false}})
    InjectKey(key, down);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (form->PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("n"), "2");
  EXPECT_EQ(Value("x"), "1");
  ASSERT_EQ(Run("f.bar.OnInitMenu = {|| n = noSuchVariable}"), "");
  form->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(form->m_hWnd)), 0);
  EXPECT_EQ(Value("n"), "2");
  EXPECT_EQ(Run("n = 5"), "") << "the handler's error did not leave the menu";
  // It is kept, and raised once the menu is done with, by the message the
  // form posted itself.
  EXPECT_NE(PendingFormErrorNumber(), 0);
  MSG kept{};
  ASSERT_TRUE(PeekMessageA(&kept, form->m_hWnd, kRaisePendingFormError, kRaisePendingFormError, PM_REMOVE));
  EXPECT_NE(RaisedError([&] { DispatchMessageA(&kept); }), 0);
  EXPECT_EQ(PendingFormErrorNumber(), 0);
}

TEST_F(FormMenuBarWindow, HelpOnAMenuItemRunsOnceIn250Milliseconds) {
  TempDir dir;
  dir.write("MENUS/index.txt", "#7\tseven.html\n");
  dir.write("MENUS/seven.html", "");
  CRecordingHelpViewer viewer;
  IHelpViewer *previous = SetHelpViewer(&viewer);
  BuildForm(false);
  // The file's name as a script string: its backslashes doubled.
  std::string helpFile;
  for (char c : WindowsName(dir / "MENUS.HLP")) helpFile += c == '\\' ? std::string("\\\\") : std::string(1, c);
  ASSERT_EQ(Run("h = 0; f.bar.file.open.OnHelp = {|| h = h + 1}; f.bar.file.exit.HelpFile = \"" + helpFile +
                "\"; f.bar.file.exit.HelpId = \"#7\"; f.open()"),
            "");
  session.Pump();
  HMENU bar = GetMenu(form->m_hWnd);
  form->SendMessage(WM_MENUSELECT, MAKEWPARAM(IdOf("file.open"), 0), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(form->MenuHelp(), 1);
  EXPECT_EQ(form->MenuHelp(), 1);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("h"), "1") << "a second F1 within 250 ms gives no second call";
  session.Advance(300);
  form->MenuHelp();
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("h"), "2");
  // Without a handler the item's help file opens at its help id.
  form->SendMessage(WM_MENUSELECT, MAKEWPARAM(IdOf("file.exit"), 0), reinterpret_cast<LPARAM>(bar));
  session.Advance(300);
  form->MenuHelp();
  ASSERT_EQ(viewer.requests.size(), 1u);
  EXPECT_EQ(viewer.requests[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(viewer.requests[0].key, "7");
  SetHelpViewer(previous);
}

// The frame the MDI children of these tests live in.
class FormMenuOnFrame : public FormMenuBarWindow {
 protected:
  void SetUp() override {
    FormMenuBarWindow::SetUp();
    OpenMainFrame({0, 0, 360, 240});
  }
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    Run("a = null; keep = null");
    CloseMainFrame();
    FormMenuBarWindow::TearDown();
  }
  std::string FrameBarText(int position) {
    char text[32] = {};
    GetMenuStringA(GetMenu(frame->m_hWnd), static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
  }
};

TEST_F(FormMenuOnFrame, AnActiveChildsBarShowsOnTheFrameAndItsCommandsComeBack) {
  BuildForm(true);
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  ASSERT_EQ(GetMenu(form->m_hWnd), nullptr) << "an MDI child has no bar of its own";
  HMENU shown = GetMenu(frame->m_hWnd);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(GetMenuItemCount(shown), 2);
  EXPECT_EQ(FrameBarText(0), "File");
  ExpectGolden(*CaptureWindow(frame->m_hWnd), "server/testdata/form_menu_on_frame.png", GoldenTolerance{48, 0.005});
  // A command of the frame's bar reaches the item; the item keeps the
  // state its tree gives it though the frame has no handler for it.
  frame->SendMessage(WM_COMMAND, static_cast<WPARAM>(IdOf("file.open")), 0);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("x"), "1");
  HMENU file = GetSubMenu(shown, 0);
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_FALSE(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED);
  ASSERT_EQ(Run("f.bar.file.open.Enabled = false"), "");
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(GetMenu(frame->m_hWnd), 0)), 0);
  EXPECT_TRUE(GetMenuState(GetSubMenu(GetMenu(frame->m_hWnd), 0), 0, MF_BYPOSITION) & MF_GRAYED);
  // A change to the tree shows on the frame at once.
  ASSERT_EQ(Run("new Menu(f.bar, \"help\")"), "");
  EXPECT_EQ(GetMenuItemCount(GetMenu(frame->m_hWnd)), 3);
  // Another child without a menu takes the frame's own back.
  ASSERT_EQ(Run("g = new Form(); g.open()"), "");
  session.Pump();
  EXPECT_EQ(GetMenu(frame->m_hWnd), frame->m_hMenuDefault);
  frame->MDIActivate(form);
  session.Pump();
  EXPECT_EQ(FrameBarText(2), "Help");
  // Closing the child gives the frame its own menu before the bar goes.
  ASSERT_EQ(Run("g.close(); f.close()"), "");
  session.Pump();
  EXPECT_EQ(GetMenu(frame->m_hWnd), frame->m_hMenuDefault);
  Run("g = null");
}

TEST_F(FormMenuOnFrame, TheApplicationMenuShowsWhileTheActiveFormHasNoneOfItsOwn) {
  for (const char *line : {"a = new Menu(app, \"Main\")", "new Menu(app.Main, \"Tools\")",
                           "new Menu(app.Main.Tools, \"Run\")", "new Menu(app.Main.Tools)", "y = 0; sel = 0",
                           "app.Main.Tools.Run.onClick = {|| y = y + 1}"})
    ASSERT_EQ(Run(line), "") << line;
  EXPECT_EQ(Value("a.parent == app"), "true");
  EXPECT_EQ(Value("a.Id"), "-1") << "the root came while no application menu was";
  // Its items are named and numbered by the application's own counter.
  const std::string unnamed = Value("a.Tools.Run.Before.Name");
  EXPECT_EQ(unnamed.rfind("MENU", 0), 0u) << unnamed;
  EXPECT_NE(Value("a.Tools.Run.Id"), "-1");
  // A form without a menu shows it on the frame; its commands run the
  // items and the form's OnSelection.
  ASSERT_EQ(Run("g = new Form(); g.OnSelection = {|n| sel = n}; g.open()"), "");
  session.Pump();
  HMENU shown = GetMenu(frame->m_hWnd);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(FrameBarText(0), "Tools");
  const int32_t runId = std::stoi(Value("a.Tools.Run.Id"));
  frame->SendMessage(WM_COMMAND, static_cast<WPARAM>(runId), 0);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("y"), "1");
  EXPECT_EQ(Value("sel"), std::to_string(runId));
  // Its shortcut keys work in the form that shows it.
  ASSERT_EQ(Run("a.Tools.Run.ShortCut = \"CTRL+R\"; new Menu(a.Tools, \"Spare\")"), "");
  CDefWind *plain = GetFormWindowAt(FormWindowCount() - 1);
  ::SetFocus(plain->m_hWnd);
  for (auto [key, down] : {std::pair<BYTE, bool>{VK_CONTROL, true}, {'R', true}, {'R', false}, {VK_CONTROL, false}})
    InjectKey(key, down);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (plain->PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("y"), "2");
  // A change to the tree shows at once; a form with its own menu shows that.
  ASSERT_EQ(Run("new Menu(a, \"Window\")"), "");
  EXPECT_EQ(GetMenuItemCount(GetMenu(frame->m_hWnd)), 2);
  BuildForm(true);
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  EXPECT_EQ(FrameBarText(0), "File");
  // A new application menu replaces the old one in the frame's object.
  ASSERT_EQ(Run("keep = a; b = new Menu(app, \"Other\")"), "");
  EXPECT_EQ(Value("app.Other == b"), "true");
  EXPECT_EQ(Run("? app.Main").rfind("! ", 0), 0u);
  EXPECT_EQ(Value("keep.text"), "Main") << "the old menu stays while a script holds it";
  ASSERT_EQ(Run("f.close(); g.close(); b = null; g = null"), "");
  session.Pump();
}

TEST_F(FormMenuOnFrame, AFormThatIsNoMdiChildShowsTheApplicationMenuOnItsOwnBar) {
  for (const char *line : {"a = new Menu(app, \"Main\")", "new Menu(app.Main, \"Tools\")",
                           "new Menu(app.Main.Tools, \"Run\")", "y = 0; sel = 0",
                           "app.Main.Tools.Run.onClick = {|| y = y + 1}",
                           "g = new Form(); g.MDI = false; g.OnSelection = {|n| sel = n}; g.open()"})
    ASSERT_EQ(Run(line), "") << line;
  session.Pump();
  CDefWind *plain = GetFormWindowAt(FormWindowCount() - 1);
  HMENU shown = GetMenu(plain->m_hWnd);
  ASSERT_NE(shown, nullptr);
  char text[32] = {};
  GetMenuStringA(shown, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Tools");
  EXPECT_EQ(GetMenu(frame->m_hWnd), frame->m_hMenuDefault) << "the frame keeps its own";
  // Its commands run the item and the form's OnSelection; its keys work.
  const int32_t runId = std::stoi(Value("a.Tools.Run.Id"));
  plain->SendMessage(WM_COMMAND, static_cast<WPARAM>(runId), 0);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("y"), "1");
  EXPECT_EQ(Value("sel"), std::to_string(runId));
  ASSERT_EQ(Run("a.Tools.Run.ShortCut = \"CTRL+R\"; new Menu(a.Tools, \"Spare\")"), "");
  ::SetFocus(plain->m_hWnd);
  for (auto [key, down] : {std::pair<BYTE, bool>{VK_CONTROL, true}, {'R', true}, {'R', false}, {VK_CONTROL, false}})
    InjectKey(key, down);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (plain->PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("y"), "2");
  // Changes show at once; without an application menu the bar goes.
  ASSERT_EQ(Run("new Menu(a, \"Window\")"), "");
  EXPECT_EQ(GetMenuItemCount(GetMenu(plain->m_hWnd)), 2);
  ASSERT_EQ(Run("a.release()"), "");
  EXPECT_EQ(GetMenu(plain->m_hWnd), nullptr);
  ASSERT_EQ(Run("g.close(); g = null"), "");
  session.Pump();
}

TEST_F(FormMenuOnFrame, AnItemMovedBetweenTheApplicationMenuAndAFormTakesItsNewOwnersIds) {
  for (const char *line : {"a = new Menu(app, \"Main\")", "new Menu(a, \"Tools\")", "new Menu(a.Tools, \"Run\")",
                           "new Menu(a.Tools, \"Stop\")", "r = 0; p = 0",
                           "a.Tools.Run.onClick = {|| r = r + 1}",
                           "g = new Form(); g.MDI = false; g.open()"})
    ASSERT_EQ(Run(line), "") << line;
  BuildForm(false);
  ASSERT_EQ(Run("f.bar.edit.paste.onClick = {|| p = p + 1}; f.open()"), "");
  session.Pump();
  CDefWind *plain = GetFormWindowAt(FormWindowCount() - 2);
  ASSERT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(plain->m_hWnd), 0)), 2);
  const std::vector<std::string> formItems = {"file", "file.open", "file.exit", "edit", "edit.cut", "edit.copy"};
  // An item of the application menu moved onto the form's bar: both menus
  // show the move, and the item runs by an id of the form's.
  ASSERT_EQ(Run("a.Tools.Run.parent = f.bar.file"), "");
  EXPECT_EQ(Run("? a.Tools.Run").rfind("! ", 0), 0u) << "the item left its old parent";
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(plain->m_hWnd), 0)), 1);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(form->m_hWnd), 0)), 3);
  const std::string runId = Value("f.bar.file.Run.Id");
  EXPECT_NE(runId, "-1");
  for (const std::string &item : formItems) EXPECT_NE(Value("f.bar." + item + ".Id"), runId) << item;
  form->SendMessage(WM_COMMAND, static_cast<WPARAM>(std::stoi(runId)), 0);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("r"), "1");
  // And back the other way: an item of the form into the application menu.
  ASSERT_EQ(Run("f.bar.edit.paste.parent = a.Tools"), "");
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(plain->m_hWnd), 0)), 2);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(form->m_hWnd), 1)), 2);
  const std::string pasteId = Value("a.Tools.paste.Id");
  EXPECT_NE(pasteId, Value("a.Tools.Stop.Id"));
  plain->SendMessage(WM_COMMAND, static_cast<WPARAM>(std::stoi(pasteId)), 0);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("p"), "1");
  // The application menu's root made a form's menu: the application has
  // none, and the form shows the tree as its own.
  ASSERT_EQ(Run("a.parent = g"), "");
  EXPECT_EQ(ApplicationMenu(), nullptr);
  EXPECT_EQ(Run("? app.Main").rfind("! ", 0), 0u);
  EXPECT_EQ(Value("g.Main == a"), "true");
  ASSERT_NE(GetMenu(plain->m_hWnd), nullptr);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(plain->m_hWnd), 0)), 2);
  ASSERT_EQ(Run("f.close(); g.close(); g = null"), "");
  session.Pump();
}

std::vector<bool> afterRunCalls;

// The running program's application menu takes the frame's bar once no
// form shows (the shell asks after a form closed), and follows its tree.
TEST_F(FormMenuOnFrame, TheApplicationMenuTakesTheFramesBarOnceNoFormShows) {
  afterRunCalls.clear();
  SetAfterFormRunHandler([](bool reshow) {
    afterRunCalls.push_back(reshow);
    if (reshow) ActivateWindowMenu();
  });
  for (const char *line : {"a = new Menu(app, \"Main\")", "new Menu(a, \"Tools\")", "new Menu(a.Tools, \"Run\")",
                           "g = new Form(); g.open()"})
    ASSERT_EQ(Run(line), "") << line;
  session.Pump();
  ASSERT_EQ(GetMenu(frame->m_hWnd), BuiltApplicationMenu());
  ASSERT_EQ(Run("g.close()"), "");
  session.Pump();
  EXPECT_EQ(afterRunCalls, std::vector<bool>{true});
  EXPECT_EQ(GetMenu(frame->m_hWnd), BuiltApplicationMenu()) << "the frame kept the application menu";
  // A change shows at once on the frame, which never shows a menu gone.
  ASSERT_EQ(Run("new Menu(a.Tools, \"Stop\")"), "");
  ASSERT_EQ(GetMenu(frame->m_hWnd), BuiltApplicationMenu());
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(frame->m_hWnd), 0)), 2);
  ASSERT_EQ(Run("a.release()"), "");
  EXPECT_EQ(GetMenu(frame->m_hWnd), frame->m_hMenuDefault);
  SetAfterFormRunHandler(nullptr);
  Run("g = null");
}

// The counter of the application menu runs on past the id a form keeps for
// its popup keys.
TEST_F(FormMenuOnFrame, NoApplicationMenuItemGetsTheCommandOfThePopupKeys) {
  ASSERT_EQ(Run("a = new Menu(app, \"Main\")"), "");
  int32_t last = 0;
  for (int i = 0; i < 2400 && last < 2331; ++i) {
    ASSERT_EQ(Run("m = new Menu(a)"), "");
    last = std::stoi(Value("m.Id"));
    ASSERT_NE(last, 2330);
    Run("m.release()");
  }
  EXPECT_GE(last, 2331);
  Run("m = null");
  // Round and round, the ids fit a command's 16-bit word.
  bool outOfRange = false;
  for (int i = 0; i < 70000; ++i) {
    const int32_t id = NextApplicationCommandId();
    outOfRange |= id < 1 || id > 32765 || id == 2330;
  }
  EXPECT_FALSE(outOfRange);
}

// The commands accelerators sent to the frame, as its window received them.
std::vector<WPARAM> frameKeyCommands;
WNDPROC frameProcedureBeforeRecording = nullptr;

LRESULT CALLBACK RecordFrameKeyCommands(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == 1) frameKeyCommands.push_back(LOWORD(wParam));
  return CallWindowProcA(frameProcedureBeforeRecording, hwnd, message, wParam, lParam);
}

// The main frame loaded with the program's resources, so that it holds the
// workspace's key table, and the keys offered to the windows from the
// focused one up as the program's message loop offers them.
class FormKeysOnFrame : public FormMenuBarWindow {
 protected:
  void SetUp() override {
    FormMenuBarWindow::SetUp();
    AfxSetResourceHandle(ResourceModule());
    OpenMainFrame({0, 0, 360, 240}, kWorkspaceKeys);
    frameProcedureBeforeRecording = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordFrameKeyCommands)));
  }
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    CloseMainFrame();
    AfxSetResourceHandle(nullptr);
    frameKeyCommands.clear();
    FormMenuBarWindow::TearDown();
  }
  // The commands the frame's keys sent for Ctrl and the key, typed in the
  // focused window.
  std::vector<WPARAM> CtrlKey(BYTE key) {
    frameKeyCommands.clear();
    for (auto [code, down] : {std::pair<BYTE, bool>{VK_CONTROL, true}, {key, true}, {key, false}, {VK_CONTROL, false}})
      InjectKey(code, down);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      bool taken = false;
      for (HWND window = msg.hwnd; window && !taken; window = ::GetParent(window)) {
        CWnd *object = CWnd::FromHandlePermanent(window);
        taken = object && ::IsWindowEnabled(window) && object->PreTranslateMessage(&msg);
      }
      if (taken) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    GetTaskQueue()->RunAll();
    return frameKeyCommands;
  }

  static constexpr UINT kWorkspaceKeys = 1100;
  static constexpr WPARAM kOpenCommand = 2015, kCloseWindowCommand = 2028;
  ScopedResourceLibrary resources;
};

TEST_F(FormKeysOnFrame, TheFrameTakesTheFormKeyTableWhileAFormsMenuIsOnItsBar) {
  ASSERT_NE(frame->m_hAccelTable, nullptr) << "the workspace's keys";
  using Commands = std::vector<WPARAM>;
  ASSERT_EQ(Run("w = new Form(); w.open()"), "");
  session.Pump();
  CDefWind *plain = GetFormWindowAt(FormWindowCount() - 1);
  ::SetFocus(plain->m_hWnd);
  EXPECT_EQ(CtrlKey('O'), Commands{kOpenCommand}) << "a form without a menu keeps the workspace's keys";

  BuildForm(true);
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  ASSERT_TRUE(form->ShowsMenuOnFrame());
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(form->m_hWnd, GCLP_HICON)),
            LoadIconA(ResourceModule(), MAKEINTRESOURCEA(1)))
      << "an MDI child carries the program's icon";
  ::SetFocus(form->m_hWnd);
  EXPECT_EQ(CtrlKey('O'), Commands{}) << "the workspace's key is not the form's";
  EXPECT_EQ(CtrlKey(VK_F4), Commands{kCloseWindowCommand}) << "the frame's window key reaches its command";
  session.Pump();
  EXPECT_FALSE(form->HasWindow()) << "the command closed the active window";

  // With the form's menu gone the workspace's keys come back.
  ::SetFocus(plain->m_hWnd);
  EXPECT_EQ(CtrlKey('O'), Commands{kOpenCommand});
  // Another child's menu on the bar gives them back too.
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  ASSERT_TRUE(form->ShowsMenuOnFrame());
  frame->MDIActivate(plain);
  session.Pump();
  EXPECT_EQ(CtrlKey('O'), Commands{kOpenCommand});
  Run("f.close(); w.close(); w = null");
}

TEST_F(FormKeysOnFrame, APopupFormsWindowHoldsTheFormKeyTableWhileItIsOpen) {
  using Commands = std::vector<WPARAM>;
  ASSERT_EQ(Run("p = new Form(); p.MDI = false; p.open()"), "");
  session.Pump();
  CDefWind *popup = GetFormWindowAt(FormWindowCount() - 1);
  ::SetFocus(popup->m_hWnd);
  EXPECT_EQ(CtrlKey('O'), Commands{}) << "the key stays the popup form's";
  ASSERT_EQ(Run("q = new Form(); q.MDI = false; q.open(); q.close()"), "");
  session.Pump();
  ::SetFocus(popup->m_hWnd);
  EXPECT_EQ(CtrlKey('O'), Commands{}) << "another popup's close leaves the table while one is open";
  ASSERT_EQ(Run("p.close()"), "");
  session.Pump();
  ::SetFocus(frame->m_hWnd);
  EXPECT_EQ(CtrlKey('O'), Commands{kOpenCommand});
  Run("p = null; q = null");
}

}  // namespace
