// Code-editor windows in an MDI frame, opened through the link the compiler
// and program loading use: the title, two windows on one file, the kinds'
// saved positions, and a caller that waits until the window closes and
// learns whether the text was saved.
#include "ide/editor/code_editor_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings_test_support.h"
#include "ide/editor/design_form_link.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_test_fixture.h"
#include "ide/editor/kernel/kernel_status.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/window_hooks.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "shell/frames/frame_services.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "script/compiler/code_editor_link.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/script/vm/console_devices.h"

namespace editor {
namespace {

class CodeEditorFrameTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    library = LoadLibraryA("velm0009");
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    ASSERT_TRUE(StartEditorHost());
    InstallCodeEditor();
    mainFrame = new CMDIFrameWnd;
    ASSERT_TRUE(mainFrame->LoadFrame(999, WS_OVERLAPPEDWINDOW));
    mainFrame->ShowWindow(SW_SHOW);
    app.m_pMainWnd = mainFrame;
    previousPresenter = SetErrorPresenter(&presenter);
  }
  void TearDown() override {
    SetErrorPresenter(previousPresenter);
    app.m_pMainWnd = nullptr;
    mainFrame->DestroyWindow();
    session.Pump();
    UninstallCodeEditor();
    StopEditorHost();
    AfxSetResourceHandle(nullptr);
  }

  CEditor *ActiveEditor() { return dynamic_cast<CEditor *>(mainFrame->MDIGetActive()); }
  std::string Title(CWnd *window) {
    char text[256] = "";
    ::GetWindowTextA(window->m_hWnd, text, sizeof text);
    return text;
  }
  RECT NormalRect(CWnd *window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(window->m_hWnd, &placement);
    return placement.rcNormalPosition;
  }
  // Opens through the link as the compiler does, with the wait and the
  // given actions run from inside it.
  int OpenAndWait(const std::string &name, int kind, std::function<void()> inside) {
    driver.Post(std::move(inside));
    return ::OpenEditorWindow(name.c_str(), kEditorOpenPlaced, kind, 1);
  }

  WindowTestSession session;
  WaitDriver driver;
  HMODULE library = nullptr;
  CMDIFrameWnd *mainFrame = nullptr;
  RecordingPresenter presenter;
  IErrorPresenter *previousPresenter = nullptr;
  ConsolePrintDevices printers;
  ConsoleOutputDevices devices;
  TempDir files;
};

TEST_F(CodeEditorFrameTest, AWindowOpensTitledWithTheFileAndTheKindAndTwoWindowsShareOneText) {
  const std::string name = WindowsName(files.write("a.js", "var a = 1\r\n"));
  EXPECT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
  CEditor *first = ActiveEditor();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Title(first), "a.js - Program");
  EXPECT_GT(first->View()->CharWidth(), 0) << "the window has the editor's font to draw with";
  EXPECT_GT(first->View()->VisibleRows(), 1);
  EXPECT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
  CEditor *second = ActiveEditor();
  ASSERT_NE(second, first);
  second->View()->InsertString("x");
  EXPECT_EQ(ViewText(first->View()), "xvar a = 1") << "one text behind both windows";
  first->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();
  EXPECT_EQ(ViewText(second->View()), "xvar a = 1") << "the other window keeps the text";
  second->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();
  EXPECT_EQ(mainFrame->MDIGetActive(), nullptr);
}

// A click into the view of an editor window behind another brings that
// window forward, whether the program's window was active or not.
TEST_F(CodeEditorFrameTest, AClickIntoAWindowBehindActivatesIt) {
  const std::string a = WindowsName(files.write("a.txt", "a\r\n"));
  const std::string b = WindowsName(files.write("b.txt", "b\r\n"));
  ASSERT_NE(::OpenEditorWindow(a.c_str(), 0, kEditorKindText, 1), kEditorNotOpened);
  CEditor *behind = ActiveEditor();
  ASSERT_NE(::OpenEditorWindow(b.c_str(), 0, kEditorKindText, 1), kEditorNotOpened);
  CEditor *front = ActiveEditor();
  ASSERT_NE(front, behind);
  ASSERT_TRUE(behind->IsMdiChild());
  mainFrame->MoveWindow(0, 0, 800, 600);
  behind->MoveWindow(0, 0, 300, 200);
  front->MoveWindow(350, 0, 300, 200);
  // The window layer asks the clicked window first when its top-level
  // window is not active; the answer must let the click through.
  const LRESULT answer = behind->View()->SendMessage(
      WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(mainFrame->m_hWnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_TRUE(answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT);
  session.Pump();
  EXPECT_EQ(ActiveEditor(), behind);
  session.Click(front->View()->m_hWnd, POINT{5, 5});
  EXPECT_EQ(ActiveEditor(), front);
  EXPECT_EQ(::GetFocus(), front->View()->m_hWnd);
  for (CEditor *editor : {behind, front}) editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();
}

// A scripted designer holding one open form: its source is what its
// writer answers, and it tells its subscribers of changes.
class ScriptedDesignForms final : public IDesignForms, public IDesignFormSource {
 public:
  explicit ScriptedDesignForms(std::string fileName) : fileName_(std::move(fileName)) {}
  IDesignFormSource *FindDesignForm(const char *fileName) override {
    ++searches;
    return fileName_ == fileName ? this : nullptr;
  }
  bool WriteSource(std::string &text) override {
    text = source;
    return writes;
  }
  void Subscribe(const void *owner, std::function<void(int)> callback) override {
    subscribers.emplace_back(owner, std::move(callback));
  }
  void Unsubscribe(const void *owner) override {
    std::erase_if(subscribers, [owner](const auto &entry) { return entry.first == owner; });
  }
  void Tell(int flags) {
    auto copy = subscribers;
    for (auto &entry : copy) entry.second(flags);
  }

  std::string source;
  bool writes = true;
  int searches = 0;
  std::vector<std::pair<const void *, std::function<void(int)>>> subscribers;

 private:
  std::string fileName_;
};

// A file an open design form holds shows the form's source, read-only, and
// follows the form's changes until the form closes; a waiting window never
// binds, and without a designer the file opens as it is on disk.
TEST_F(CodeEditorFrameTest, AFileOfAnOpenDesignFormShowsTheFormsSource) {
  const std::string name = WindowsName(files.write("f.wfm", "on disk\r\n"));
  ASSERT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
  ASSERT_NE(ActiveEditor(), nullptr);
  EXPECT_EQ(ViewText(ActiveEditor()->View()), "on disk") << "no designer: nothing binds";
  EXPECT_FALSE(ActiveEditor()->View()->IsBoundToDesignForm());
  const std::string stored = static_cast<const char *>(ActiveEditor()->View()->FileName());
  ActiveEditor()->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();

  ScriptedDesignForms designer(stored);
  designer.source = "class F of Form\r\n  this.top = 1\r\nendclass\r\n";
  SetDesignForms(&designer);
  ASSERT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
  CEditor *editor = ActiveEditor();
  ASSERT_NE(editor, nullptr);
  CScrivEditor *view = editor->View();
  EXPECT_TRUE(view->IsBoundToDesignForm());
  EXPECT_EQ(ViewText(view), "class F of Form\n  this.top = 1\nendclass");
  EXPECT_TRUE(view->IsReadOnly());
  session.Type("abc");
  EXPECT_EQ(ViewText(view), "class F of Form\n  this.top = 1\nendclass") << "typing changes nothing";
  EXPECT_FALSE(view->IsModified());

  designer.source = "class F of Form\r\n  this.top = 2\r\nendclass\r\n";
  designer.Tell(kDesignFormChanged);
  EXPECT_EQ(ViewText(view), "class F of Form\n  this.top = 2\nendclass");
  EXPECT_FALSE(view->IsModified());

  designer.writes = false;
  presenter.boxes = 0;
  designer.Tell(kDesignFormChanged);
  EXPECT_EQ(ViewText(view), "") << "a source that could not be written leaves no stale text";
  EXPECT_GT(presenter.boxes, 0) << "and says so";

  designer.Tell(kDesignFormClosing);
  EXPECT_TRUE(designer.subscribers.empty());
  EXPECT_FALSE(view->IsBoundToDesignForm());
  designer.writes = true;
  designer.source = "changed after closing\r\n";
  designer.Tell(kDesignFormChanged);
  EXPECT_EQ(ViewText(view), "");
  view->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();

  // A window opened to wait for the caller edits the file itself (here,
  // with nobody to see it, it closes at once after loading).
  const int searches = designer.searches;
  ::OpenEditorWindow(name.c_str(), kEditorOpenPlaced, kEditorKindScript, 1);
  session.Pump();
  EXPECT_EQ(designer.searches, searches);
  SetDesignForms(nullptr);
}

// Bit 15 offsets the window by a quarter inch (24 pixels at 96 dots an
// inch) and waits; the answer tells whether the text was saved meanwhile.
TEST_F(CodeEditorFrameTest, AWaitingCallerLearnsWhetherTheTextWasSaved) {
  // A person who could close the window.
  struct DisplayScope {
    DisplayScope() { SetDisplayAttached(true); }
    ~DisplayScope() { SetDisplayAttached(false); }
  } display;
  WriteBehind("Editor", "Position", "10 20 410 320");
  const std::string name = WindowsName(files.write("b.js", "old\r\n"));
  RECT placed{};
  const int unsaved = OpenAndWait(name, kEditorKindScript, [&] {
    CEditor *editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    placed = NormalRect(editor);
    editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  });
  EXPECT_EQ(placed.left, 34);
  EXPECT_EQ(placed.top, 44);
  EXPECT_EQ(placed.right, 434);
  EXPECT_NE(unsaved, kEditorNotOpened);
  EXPECT_NE(unsaved, 1) << "closed without saving";
  EXPECT_EQ(TempDir::read(files / "b.js"), "old\r\n");
  const int saved = OpenAndWait(name, kEditorKindScript, [&] {
    CEditor *editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->View()->InsertString("new ");
    editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithSave, 0);
  });
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(TempDir::read(files / "b.js"), "new old\r\n");
  EXPECT_EQ(mainFrame->MDIGetActive(), nullptr);
}

// Without a display nobody could close a window the caller waits for: it
// closes at once, unsaved, instead of waiting for ever.
TEST_F(CodeEditorFrameTest, WithoutADisplayAWaitingOpenDoesNotWait) {
  const std::string name = WindowsName(files.write("d.js", "d\r\n"));
  const int answer = ::OpenEditorWindow(name.c_str(), kEditorOpenPlaced, kEditorKindScript, 1);
  EXPECT_NE(answer, kEditorNotOpened);
  EXPECT_NE(answer, 1);
  session.Pump();
  EXPECT_EQ(mainFrame->MDIGetActive(), nullptr);
  EXPECT_EQ(TempDir::read(files / "d.js"), "d\r\n");
}

TEST_F(CodeEditorFrameTest, EachKindOpensAtItsPositionAndClosesIntoItsOwn) {
  struct Case {
    uint32_t kind;
    const char *openedAt;   // the section whose position the window takes
    const char *savedTo;    // the section it writes when it closes, or null
  };
  const Case cases[] = {
      {kEditorKindMemo, "Editor", "MemoEditor"},
      {kEditorKindProgram, "Editor", "Editor"},
      {kEditorKindPlain, "TextEditor", "TextEditor"},
      {kEditorKindSql, "TextEditor", "TextEditor"},
  };
  for (const Case &c : cases) {
    WriteBehind("Editor", "Position", "5 6 305 206");
    WriteBehind("TextEditor", "Position", "7 8 307 208");
    WriteBehind("MemoEditor", "Position", "0 0 0 0");
    const std::string name = WindowsName(files.write("c.txt", "text\r\n"));
    EXPECT_EQ(OpenEditorWindow(name.c_str(), 1, c.kind, nullptr), 0) << "a window that does not wait answers 0";
    CEditor *editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    const RECT at = NormalRect(editor);
    EXPECT_EQ(at.left, std::string(c.openedAt) == "Editor" ? 5 : 7) << c.kind;
    editor->MoveWindow(40, 50, 200, 100, TRUE);
    editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
    session.Pump();
    EXPECT_EQ(FileValue(c.savedTo, "Position"), "40 50 240 150") << c.kind;
    if (std::string(c.savedTo) != c.openedAt)
      EXPECT_EQ(FileValue(c.openedAt, "Position"), "5 6 305 206") << "the opening position stays";
  }
}

// The view as it shows a script: the text in the editor's
// font with the script's colours.
TEST_F(CodeEditorFrameTest, TheWindowShowsTheScriptInItsColours) {
  WriteBehind("Editor", "Position", "0 0 360 160");
  const std::string name = WindowsName(files.write("pic.js", "// a comment\r\nvar n = 42\r\n? \"text\", n\r\n"));
  ASSERT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
  CEditor *editor = ActiveEditor();
  ASSERT_NE(editor, nullptr);
  session.Pump();
  std::unique_ptr<Surface> picture = CaptureWindow(editor->View()->m_hWnd);
  ExpectGolden(*picture, "ide/editor/testdata/code_editor_window.png");
  editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();
}

// Moving past the last visible row scrolls the view: the rows that come
// into view are painted at once, so the picture equals a full repaint's,
// whether the keys move the cursor or extend a block, for window heights
// that cut the last row or end on a row's edge.
TEST_F(CodeEditorFrameTest, RowsScrolledIntoViewArePaintedAtOnce) {
  std::string text;
  for (int line = 1; line <= 40; ++line) text += "var line" + std::to_string(line) + " = " + std::to_string(line) + "\r\n";
  const std::string name = WindowsName(files.write("long.js", text));
  for (int extra : {0, 5}) {
    for (bool shift : {false, true}) {
      SCOPED_TRACE(std::string(shift ? "Shift+Down" : "Down") + ", " + std::to_string(extra) + " pixels of a row");
      ASSERT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
      CEditor *editor = ActiveEditor();
      ASSERT_NE(editor, nullptr);
      CScrivEditor *view = editor->View();
      RECT client{}, outer{};
      ::GetClientRect(view->m_hWnd, &client);
      ::GetWindowRect(editor->m_hWnd, &outer);
      // The frame sized so that the view shows whole rows and `extra`
      // pixels of the next.
      const int rows = 8, height = rows * view->LineHeight() + extra;
      editor->MoveWindow(0, 0, outer.right - outer.left, outer.bottom - outer.top + height - client.bottom, TRUE);
      session.Pump();
      ::GetClientRect(view->m_hWnd, &client);
      ASSERT_EQ(client.bottom, height);
      for (int step = 0; step < rows + 3; ++step) session.Key(VK_DOWN, shift ? std::initializer_list<BYTE>{VK_SHIFT}
                                                                             : std::initializer_list<BYTE>{});
      const std::unique_ptr<Surface> scrolled = CaptureWindow(view->m_hWnd);
      EXPECT_GT(view->VerticalScroll(), 0) << "the view scrolled";
      ::InvalidateRect(view->m_hWnd, nullptr, TRUE);
      ::UpdateWindow(view->m_hWnd);
      const std::unique_ptr<Surface> repainted = CaptureWindow(view->m_hWnd);
      int differing = 0;
      for (int y = 0; y < repainted->height(); ++y)
        for (int x = 0; x < repainted->width(); ++x) differing += scrolled->Get(x, y) != repainted->Get(x, y);
      EXPECT_EQ(differing, 0) << "pixels differ from a full repaint";
      view->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
      session.Pump();
    }
  }
}

// A file that is read-only on disk opens protected: typing changes nothing.
TEST_F(CodeEditorFrameTest, AReadOnlyFileOpensProtected) {
  const std::string path = files.write("ro.txt", "fixed\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ASSERT_NE(::OpenEditorWindow(WindowsName(path).c_str(), 0, kEditorKindText, 1), kEditorNotOpened);
  CEditor *editor = ActiveEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->View()->IsReadOnly());
  session.Type("abc");
  session.Key(VK_DELETE);
  EXPECT_EQ(ViewText(editor->View()), "fixed");
  EXPECT_FALSE(editor->View()->IsModified());
  editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The frame whose view already closed goes without a question; a file that
// cannot be loaded closes the new window again.
TEST_F(CodeEditorFrameTest, AFailedLoadLeavesNoWindow) {
  files.write("long.txt", std::string(5000, 'x') + "\r\n");
  presenter.boxes = 0;
  EXPECT_EQ(::OpenEditorWindow(WindowsName(files / "long.txt").c_str(), 0, kEditorKindText, 1), kEditorNotOpened);
  session.Pump();
  EXPECT_EQ(mainFrame->MDIGetActive(), nullptr);
  EXPECT_GT(presenter.boxes, 0) << "the load said why";
}

// The font objects windows get once the object model fills the hooks: each
// keeps the descriptions its interface 17 is given.
std::vector<std::string> fontDescriptions;
class DescribingFont : public CSupports {
 public:
  void *GetInterface(int id) override { return id == 17 ? this : nullptr; }
};

// A window opens in the Script Pad's input font when one is set, else in
// the editor's fixed-pitch font.
TEST_F(CodeEditorFrameTest, TheScriptPadsInputFontIsTheWindowsFont) {
  CWndObjectHooks hooks;
  hooks.newDefaultFont = []() -> ISupports * { return new DescribingFont; };
  hooks.adviseFont = [](ISupports *, CWnd *) { return -1; };
  hooks.unadviseFont = [](ISupports *, int) {};
  AfxSetWindowObjectHooks(hooks);
  SetFontDescriptionSetter([](void *, const char *text) { fontDescriptions.push_back(text); });
  fontDescriptions.clear();
  const std::string name = WindowsName(files.write("f.txt", "f\r\n"));
  for (const char *font : {"", "Liberation Mono, 12"}) {
    WriteBehind("ScriptPad", "InputPaneFont", font);
    ASSERT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindText, 1), kEditorNotOpened);
    ActiveEditor()->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
    session.Pump();
  }
  SetFontDescriptionSetter(nullptr);
  AfxSetWindowObjectHooks(CWndObjectHooks{});
  EXPECT_EQ(fontDescriptions, std::vector<std::string>{"Liberation Mono, 12"});
}

// The window layer's print services with the record printer chosen in the
// print dialog.
class RecordPrinting : public IWindowPrinting {
 public:
  bool RunPrintDialog(CPrintDialog &dialog, HWND) override {
    ++dialogs;
    flags = dialog.m_pd.Flags;
    dialog.m_pd.hDC = CreateDC("WINSPOOL", "Test Record", nullptr, nullptr);
    return dialog.m_pd.hDC != nullptr;
  }
  std::unique_ptr<IPrintAbortBox> CreateAbortBox(HWND) override { return nullptr; }
  bool CurrentPrintDevice(PrintDevice &) override { return false; }
  bool PortraitOrientation() override { return true; }
  int dialogs = 0;
  DWORD flags = 0;
};

// 2029 prints the view's text page by page, not a picture of the window;
// the dialog offers the selection only while the cursor is in the block.
TEST_F(CodeEditorFrameTest, PrintingTheWindowPrintsItsTextPageByPage) {
  TempDir settingsDir;
  ScopedEnv settingsEnv{"VELMORA_SETTINGS_DIR", settingsDir.path().c_str()};
  const std::string job = WindowsName(files / "job");
  settingsDir.write("win.ini", "[windows]\ndevice=Test Record,Record," + job + "\n[devices]\nTest Record=Record," +
                                   job + "\n[Test Record," + job + "]\nResolution=100\nPapers=9\n");
  RecordPrinting printing;
  SetWindowPrinting(&printing);
  std::string text;
  for (int i = 1; i <= 130; ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::string name = WindowsName(files.write("long.txt", text));
  ASSERT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindText, 1), kEditorNotOpened);
  CEditor *editor = ActiveEditor();
  ASSERT_NE(editor, nullptr);
  editor->SendMessage(WM_COMMAND, 2029, 0);
  SetWindowPrinting(nullptr);
  EXPECT_EQ(printing.dialogs, 1);
  EXPECT_NE(printing.flags & PD_NOSELECTION, 0u) << "no block: no selection to offer";
  int pages = 0;
  while (std::filesystem::exists(files / ("job-" + std::to_string(pages + 1) + ".emf"))) ++pages;
  EXPECT_GT(pages, 1) << "the text's pages, not one picture of the window";
  EXPECT_LT(pages, 130);
  editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithAbandon, 0);
  session.Pump();
}

}  // namespace
}  // namespace editor
