// The code-editor view in a parent window over the English resource library
// and the editor host: keys typed through the key maps, the owner's
// notifications, commenting, case conversion, the open-file-under-cursor
// item, the command enabling of a read-only view, running a selection and
// closing.
#include "ide/editor/scriv_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/editor_services.h"
#include "foundation/resource_library.h"
#include "foundation/settings_test_support.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_test_fixture.h"
#include "ide/editor/editor_workspace.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "controls/numeric_dialog.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/script/vm/console_devices.h"
#include "tests/support/platform/temp_dir.h"

namespace editor {
namespace {

// The window that holds the view: it records the commands it hears.
std::vector<UINT> ownerCommands;
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the command's id; the high word, which carries the notification
  // code, is dropped, so the tests compare bare ids.
  if (message == WM_COMMAND) ownerCommands.push_back(LOWORD(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

// The workspace's file opening, recorded.
class RecordingWorkspace : public IEditorWorkspace {
 public:
  CMultiDocTemplate *FindDocTemplate(UINT) override { return nullptr; }
  bool OpenFileByTypeAvailable() override { return true; }
  bool OpenFileByType(int type, int mode, const char *name) override {
    // One call becomes one string, "type mode name": type 19 in mode 3 gives "19 3 " followed by
    // the name, so a test can check the numbers by prefix without knowing the directory.
    opened.push_back(std::to_string(type) + " " + std::to_string(mode) + " " + name);
    return true;
  }
  bool EditorOptionsAvailable() override { return false; }
  void RunEditorOptions() override {}
  std::vector<std::string> opened;
};

// The shell's answers, recorded.
class RecordingEditorCommands : public IEditorCommands {
 public:
  void PlayFunctionKey(int index, bool, bool) override { functionKeys.push_back(index); }
  void ExecuteCommand(const std::string &text) override { commands.push_back(text); }
  std::vector<int> functionKeys;
  std::vector<std::string> commands;
};

class ScrivEditorTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the owner window would be made on a half-prepared base.
    if (HasFatalFailure()) return;
    // The list lives at namespace scope and outlasts the fixture, so commands heard in an earlier
    // test would otherwise show up in this one.
    ownerCommands.clear();
    HWND window = CreateWindowExA(0, ownerClass.name(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    owner.Attach(window);
    // Each setter hands back the object it replaces; TearDown needs those pointers to put the
    // former ones in place again.
    previousCommands = SetEditorCommands(&shell);
    previousPresenter = SetErrorPresenter(&presenter);
    previousWorkspace = SetEditorWorkspace(&workspace);
  }
  void TearDown() override {
    SetEditorWorkspace(previousWorkspace);
    SetErrorPresenter(previousPresenter);
    SetEditorCommands(previousCommands);
    // The handle is taken out of the CWnd first, so that the member no longer refers to a window
    // once it has been destroyed.
    HWND window = owner.Detach();
    DestroyWindow(window);
    // Messages left over from the destruction are handled while the base fixture is still set up.
    session.Pump();
    EditorWindowTest::TearDown();
  }

  // A view of the kind in the owner window, focused, holding the text.
  CScrivEditor *MakeView(uint32_t flags, const std::string &text = "") {
    // No test deletes the view; each ends it through DestroyWindow, and the pointer must not be
    // used afterwards.
    auto *view = new CScrivEditor(0x54800000, &owner, nullptr, nullptr, flags);
    EXPECT_NE(view->m_hWnd, nullptr);
    // Typed keys go to the window with the focus, so a test that makes two views types into the
    // later one.
    SetFocus(view->m_hWnd);
    session.Pump();
    if (!text.empty()) {
      view->InsertString(text.c_str());
      view->GoTo(1, 1);
    }
    return view;
  }
  // Marks from one column to another (display columns, the end one past
  // the block); the cursor stays at the block's end.
  void Mark(CScrivEditor *view, int32_t firstLine, int16_t firstColumn, int32_t lastLine, int16_t lastColumn) {
    view->MarkRange(edit_kernel::BlockSpan{0, {firstColumn, firstLine}, {lastColumn, lastLine}},
                    edit_kernel::kBlockNonInclusive);
  }

  WindowTestSession session;
  TestWindowClass ownerClass{"ScrivEditorOwner", OwnerProc};
  CWnd owner;
  RecordingEditorCommands shell;
  IEditorCommands *previousCommands = nullptr;
  RecordingPresenter presenter;
  IErrorPresenter *previousPresenter = nullptr;
  RecordingWorkspace workspace;
  IEditorWorkspace *previousWorkspace = nullptr;
  // File names are resolved with the program's output devices in place.
  ConsolePrintDevices printers;
  ConsoleOutputDevices devices;
  TempDir files;
};

TEST_F(ScrivEditorTest, KeysTypedThroughTheKeyMapsEditTheTextAndTellTheOwner) {
  CScrivEditor *view = MakeView(kEditorKindProgram | kEditorNotifyOwner);
  session.Type("var a");
  session.Key(VK_RETURN);
  session.Type("b");
  EXPECT_EQ(ViewText(view), "var a\nb");
  EXPECT_EQ(ownerCommands.front(), kNotifyTextModified);
  // Typing has already produced notifications; clearing them lets the next comparison demand
  // exactly one, the one for Esc.
  ownerCommands.clear();
  session.Key(VK_ESCAPE);
  EXPECT_EQ(ownerCommands, std::vector<UINT>{kNotifyEscapePressed});
  EXPECT_EQ(ViewText(view), "var a\nb") << "Esc only tells the owner";
  view->DestroyWindow();
}

// Commenting and uncommenting the block's lines or the cursor line, each
// taken back by one undo.
TEST_F(ScrivEditorTest, CommentingPutsSlashesBeforeEachLineAndUncommentingTakesOnlyThem) {
  struct Case {
    const char *text;
    UINT command;
    int32_t firstLine, lastLine;  // the block's lines; 0: no block, the cursor on line 2
    const char *after;
  };
  const Case cases[] = {
      {"a\n/* b\n//c\nd", kCmdCommentLines, 1, 3, "//a\n///* b\n////c\nd"},
      {"a\n/* b\n//c\nd", kCmdCommentLines, 0, 0, "a\n///* b\n//c\nd"},
      {"//a\n/* b\n//c\n  //d", kCmdUncommentLines, 1, 4, "a\n/* b\nc\n  //d"},
      {"a\n//b", kCmdUncommentLines, 0, 0, "a\nb"},
      {"a\n/* b */", kCmdUncommentLines, 0, 0, "a\n/* b */"},
  };
  for (const Case &c : cases) {
    CScrivEditor *view = MakeView(kEditorKindProgram, c.text);
    if (c.firstLine)
      Mark(view, c.firstLine, 1, c.lastLine, 1);
    else
      view->GoTo(2, 1);
    view->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(ViewText(view), c.after) << c.text;
    // The last case changes nothing, and even then the undo has to leave the text that MakeView
    // inserted.
    view->SendMessage(WM_COMMAND, kCmdEditUndo, 0);
    EXPECT_EQ(ViewText(view), c.text) << "one undo takes it back: " << c.text;
    view->DestroyWindow();
  }
}

TEST_F(ScrivEditorTest, CaseConversionReplacesTheBlockWithItsConvertedText) {
  struct Case {
    UINT command;
    const char *after;
  };
  // Capitalising also lowers the rest of each word, so "wORLD" becomes "World". A letter after a
  // digit counts as a word's start, which turns "3rd" into "3Rd".
  const Case cases[] = {
      {kCmdUpperCase, "HELLO WORLD 3RD!"},
      {kCmdLowerCase, "hello world 3rd!"},
      {kCmdCapitalise, "Hello World 3Rd!"},
  };
  for (const Case &c : cases) {
    CScrivEditor *view = MakeView(kEditorKindProgram, "hello wORLD 3rd!");
    // The text has 16 characters, so the end column 17, one past the last, takes in the
    // exclamation mark.
    Mark(view, 1, 1, 1, 17);
    view->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(ViewText(view), c.after);
    view->DestroyWindow();
  }
}

// A read-only view refuses every change with the message and disables the
// commands that change the text; copying still works.
TEST_F(ScrivEditorTest, AReadOnlyViewRefusesChangesAndGreysTheirCommands) {
  // The text still gets in through InsertString although the view is read-only; the flag stops the
  // commands, not this call.
  CScrivEditor *view = MakeView(kEditorKindProgram | kEditorReadOnly, "abc def");
  // With "abc" marked, cutting and copying both have something to work on, so the greyed cut is
  // due to the read-only flag and not to a missing block.
  Mark(view, 1, 1, 1, 4);
  EXPECT_TRUE(CommandEnabled(view, kCmdEditCopy));
  for (UINT id : {kCmdEditCut, kCmdEditClear, kCmdUpperCase, kCmdCommentLines, kCmdEditPaste, kCmdSaveFile})
    EXPECT_FALSE(CommandEnabled(view, id)) << id;
  view->SendMessage(WM_COMMAND, kCmdUpperCase, 0);
  EXPECT_EQ(ViewText(view), "abc def");
  EXPECT_EQ(presenter.boxText, "This text is read-only and cannot be changed.");
  view->SetReadOnlyFlag(false);
  EXPECT_TRUE(CommandEnabled(view, kCmdEditCut));
  EXPECT_TRUE(view->CanModify());
  view->DestroyWindow();
}

TEST_F(ScrivEditorTest, TheOpenFileItemNamesTheFileUnderTheCursor) {
  const std::string longName(36, 'n');
  struct Case {
    std::string name;
    bool found;
    std::string shown;
  };
  // The directory is dropped in every case. The 40-character name is cut to 31 characters plus
  // dots when the include search did not find it, and shown whole when it did.
  const Case cases[] = {
      {"/src/" + longName + ".inc", false, "Open \"" + longName.substr(0, 31) + "...\""},
      {"/src/" + longName + ".inc", true, "Open \"" + longName + ".inc\""},
      {"short.h", false, "Open \"short.h\""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MenuTextForFileUnderCursor("Open \"x\"", c.name, c.found), c.shown) << c.name << c.found;

  // The name under the cursor, completed in the current directory: found by
  // the include search only when the file is there.
  char before[MAX_PATH] = "";
  // The current directory belongs to the whole process, so it is kept here and restored at the end
  // of the test.
  GetCurrentDirectoryA(sizeof before, before);
  ASSERT_TRUE(SetCurrentDirectoryA(files.path().c_str()));
  const std::string name = longName + ".inc";
  CScrivEditor *view = MakeView(kEditorKindProgram, "#include \"" + name + "\"");
  // The name starts in column 11, after the opening quote, so column 14 lies inside it. Quotes end
  // a word for this command, which keeps them out of the name.
  view->GoTo(1, 14);
  CMenu menu;
  menu.Attach(CreatePopupMenu());
  // The item's text must contain a quote: the update handler looks for a file name only then, and
  // replaces everything from the first quote on.
  AppendMenuA(menu.m_hMenu, MF_STRING, kCmdOpenFileUnderCursor, "&Open \"\"");
  CCmdUI item;
  item.m_nID = kCmdOpenFileUnderCursor;
  item.m_pMenu = &menu;
  item.DoUpdate(view, FALSE);
  char text[128] = "";
  GetMenuStringA(menu.m_hMenu, kCmdOpenFileUnderCursor, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "&Open \"" + longName.substr(0, 31) + "...\"");
  EXPECT_FALSE(CScrivEditor::FileUnderCursorFoundByInclude());
  // Once the file exists the include search finds it. The name is looked up during an update, so a
  // second DoUpdate is needed before the change shows.
  files.write(name, "x");
  item.DoUpdate(view, FALSE);
  GetMenuStringA(menu.m_hMenu, kCmdOpenFileUnderCursor, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "&Open \"" + name + "\"");
  EXPECT_TRUE(CScrivEditor::FileUnderCursorFoundByInclude());
  // The command opens the name remembered by the last update and does not look under the cursor
  // again.
  view->SendMessage(WM_COMMAND, kCmdOpenFileUnderCursor, 0);
  ASSERT_EQ(workspace.opened.size(), 1u);
  EXPECT_EQ(workspace.opened[0].substr(0, 5), "19 3 ") << "an unknown extension opens as a header";
  view->DestroyWindow();
  DestroyMenu(menu.Detach());
  SetCurrentDirectoryA(before);
}

// Running and compiling need a saved file: an untitled text runs nothing.
TEST_F(ScrivEditorTest, AnUntitledTextNeitherRunsNorCompiles) {
  CScrivEditor *view = MakeView(kEditorKindProgram, "? 1");
  // Both commands go through SaveBeforeRun, which returns false as long as the view is untitled or
  // has no file name, so no command text reaches the shell.
  view->SendMessage(WM_COMMAND, kCmdRunProgram, 0);
  view->SendMessage(WM_COMMAND, kCmdCompileProgram, 0);
  EXPECT_TRUE(shell.commands.empty());
  view->DestroyWindow();
}

TEST_F(ScrivEditorTest, TheBlockOrTheCursorLineRunsAsACommand) {
  CScrivEditor *view = MakeView(kEditorKindProgram, "? 1\n? 2 + 3");
  view->GoTo(2, 1);
  view->SendMessage(WM_COMMAND, kCmdExecuteSelection, 0);
  // Columns 3 to 4 of "? 1" hold just the "1". With a block marked, its text is run instead of the
  // cursor line.
  Mark(view, 1, 3, 1, 4);
  view->SendMessage(WM_COMMAND, kCmdExecuteSelection, 0);
  EXPECT_EQ(shell.commands, (std::vector<std::string>{"? 2 + 3", "1"}));
  view->DestroyWindow();
}

// F2 to F10 in the command window type the function keys' texts; a file
// editor leaves them to its key map.
TEST_F(ScrivEditorTest, FunctionKeysOfTheCommandWindowPlayTheirTexts) {
  CScrivEditor *view = MakeView(kEditorKindCommand);
  view->SetF9Closes(false);
  session.Key(VK_F3);
  session.Key(VK_F9);
  // The index passed on is one less than the key's number: F3 gives 2 and F9 gives 8.
  EXPECT_EQ(shell.functionKeys, (std::vector<int>{2, 8}));
  view->DestroyWindow();
}

// The line prompt takes a number within the text and goes to its first
// column; the status pane of a view that shows its position follows.
TEST_F(ScrivEditorTest, GoingToALineAsksForItsNumberAndThePaneShowsWhereTheCursorIs) {
  // The destructor switches the display off again however the test ends, including an early
  // return.
  struct DisplayScope {
    DisplayScope() { SetDisplayAttached(true); }
    ~DisplayScope() { SetDisplayAttached(false); }
  } display;
  CScrivEditor *view = MakeView(kEditorKindProgram, "a\nbb\nccc\ndddd");
  view->SetShowsPosition(true);
  // Starting in column 2 makes the later check of column 1 meaningful: the command has to move the
  // column as well as the line.
  view->GoTo(1, 2);
  int32_t offered = 0;
  // The handler has to be in place before the command is sent, because SendMessage does not return
  // until the modal prompt is closed.
  session.OnModal([&](HWND modal) {
    char initial[16] = "";
    GetDlgItemTextA(modal, CNumericDialog::kEdit, initial, sizeof initial);
    offered = std::atoi(initial);
    SetDlgItemTextA(modal, CNumericDialog::kEdit, "3");
    // Posted rather than sent, so the dialog handles OK from its own message loop after this
    // handler has returned.
    PostMessageA(modal, WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, kCmdGoToLine, 0);
  EXPECT_EQ(offered, 1) << "the current line is offered";
  EXPECT_EQ(view->CursorLine(), 3);
  EXPECT_EQ(view->CursorColumn(), 1);
  view->SendMessage(WM_COMMAND, kCmdEndOfText, 0);
  // Catches the text the view gives its position pane, so no status bar is needed. After the jump
  // to the end of "dddd" the cursor is one past the fourth character, hence column 5.
  struct Pane : CCmdUI {
    void SetText(LPCSTR text) override { shown = text; }
    std::string shown;
  } pane;
  pane.m_nID = kPanePosition;
  pane.DoUpdate(view, FALSE);
  EXPECT_EQ(pane.shown, "Line 4, Col 5");
  view->DestroyWindow();
}

TEST_F(ScrivEditorTest, BracketMatchingMovesToThePartnerAndIsEnabledOnlyOnABracket) {
  // The round brackets stand in columns 2 and 10, with the square pair between them to be passed
  // over. The comment opens in column 12, and its closing star is in column 17.
  CScrivEditor *view = MakeView(kEditorKindProgram, "f(a[1], b) /* x */");
  EXPECT_FALSE(CommandEnabled(view, kCmdMatchForward));
  view->GoTo(1, 2);
  EXPECT_TRUE(CommandEnabled(view, kCmdMatchForward));
  view->SendMessage(WM_COMMAND, kCmdMatchForward, 0);
  EXPECT_EQ(view->CursorColumn(), 10);
  view->SendMessage(WM_COMMAND, kCmdMatchBackward, 0);
  EXPECT_EQ(view->CursorColumn(), 2);
  view->GoTo(1, 12);
  view->SendMessage(WM_COMMAND, kCmdMatchForward, 0);
  EXPECT_EQ(view->CursorColumn(), 17) << "a comment's opening finds its end";
  view->DestroyWindow();
}

TEST_F(ScrivEditorTest, RecordedKeysPlayBackAsOneUndoStep) {
  CScrivEditor *view = MakeView(kEditorKindProgram);
  EXPECT_FALSE(CommandEnabled(view, kCmdPlaybackKeyMacro));
  // The same command starts and stops the recording. The keys also take effect while recorded, so
  // "ab" is in the text once before the two playbacks add it twice more.
  view->SendMessage(WM_COMMAND, kCmdRecordKeyMacro, 0);
  session.Type("ab");
  view->SendMessage(WM_COMMAND, kCmdRecordKeyMacro, 0);
  EXPECT_TRUE(CommandEnabled(view, kCmdPlaybackKeyMacro));
  view->SendMessage(WM_COMMAND, kCmdPlaybackKeyMacro, 0);
  view->SendMessage(WM_COMMAND, kCmdPlaybackKeyMacro, 0);
  EXPECT_EQ(ViewText(view), "ababab");
  // One undo removes both characters of the last playback, not just the "b".
  view->SendMessage(WM_COMMAND, kCmdEditUndo, 0);
  EXPECT_EQ(ViewText(view), "abab");
  view->DestroyWindow();
}

TEST_F(ScrivEditorTest, ClosingTellsTheOwnerAndTheViewsListForgetsIt) {
  CScrivEditor *first = MakeView(kEditorKindProgram);
  CScrivEditor *second = MakeView(kEditorKindPlain);
  // Views are listed in the order they were made. This also relies on earlier tests having
  // destroyed theirs, since the list is shared by all views.
  EXPECT_EQ(CScrivEditor::FirstView(), first);
  EXPECT_EQ(first->NextView(), second);
  ownerCommands.clear();
  // The closing notice arrives although this view was made without kEditorNotifyOwner. The owner
  // here merely records it and destroys nothing, so the test destroys the view itself.
  first->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  EXPECT_EQ(ownerCommands, std::vector<UINT>{kNotifyViewClosing});
  first->DestroyWindow();
  EXPECT_EQ(CScrivEditor::FirstView(), second);
  second->DestroyWindow();
  EXPECT_EQ(CScrivEditor::FirstView(), nullptr);
}

}  // namespace
}  // namespace editor
