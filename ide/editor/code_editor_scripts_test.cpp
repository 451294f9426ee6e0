// Code-editor windows as scripts reach them, with the run time started:
// `_sys.scripts.design` opens a window through the compiler's link and
// waits, keys typed through the key maps edit the text and F9 saves and
// closes it; running the edited file from its window runs the saved text,
// and after the window closes the next run compiles the source again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/editor_services.h"
#include "foundation/name_table.h"
#include "foundation/settings_store.h"
#include "foundation/source_string.h"
#include "ide/editor/code_editor_frame.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_test_fixture.h"
#include "objects/application_object.h"
#include "objects/sys_objects.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "script/compiler/code_editor_link.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace editor {
namespace {

// The application object with the real `_sys.scripts`.
class ScriptsApplication : public AbsentApplication {
 public:
  ScriptsApplication() : scripts(NewSysScripts()) {}
  ~ScriptsApplication() override { scripts->Release(); }
  ISupports *GetScripts() override { return scripts; }
  ISupports *scripts;
};

// The commands the editor asks the shell to run, kept.
class RecordingCommands : public IEditorCommands {
 public:
  void PlayFunctionKey(int, bool, bool) override {}
  void ExecuteCommand(const std::string &text) override { commands.push_back(text); }
  std::vector<std::string> commands;
};

// The shell's answer to a command the editor runs: the command string runs.
class RunningEditorCommands : public IEditorCommands {
 public:
  void PlayFunctionKey(int, bool, bool) override {}
  void ExecuteCommand(const std::string &text) override { RunCommandString(text.c_str()); }
};

class CodeEditorScripts : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    ASSERT_TRUE(SetProfileFileName((dir / "VELMO.INI").c_str()));
    GetCurrentDirectoryA(sizeof home, home);
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(dir.path()).c_str()));
    library = LoadLibraryA("velm0009");
    AfxSetResourceHandle(library);
    ASSERT_TRUE(StartEditorHost());
    InstallCodeEditor();
    mainFrame = new CMDIFrameWnd;
    ASSERT_TRUE(mainFrame->LoadFrame(999, WS_OVERLAPPEDWINDOW));
    mainFrame->ShowWindow(SW_SHOW);
    app.m_pMainWnd = mainFrame;
    application = std::make_unique<ScriptsApplication>();
    SetApplicationObject(application.get());
    ISupports *face = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, face);
    face->Release();
    previousCommands = SetEditorCommands(&commands);
    SetDisplayAttached(true);
  }
  void TearDown() override {
    SetDisplayAttached(false);
    SetEditorCommands(previousCommands);
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SetApplicationObject(nullptr);
    application.reset();
    app.m_pMainWnd = nullptr;
    mainFrame->DestroyWindow();
    session.Pump();
    UninstallCodeEditor();
    StopEditorHost();
    AfxSetResourceHandle(nullptr);
    SetCurrentDirectoryA(home);
    ScriptRuntimeTest::TearDown();
  }
  CEditor *ActiveEditor() { return dynamic_cast<CEditor *>(mainFrame->MDIGetActive()); }
  // Replaces the cursor line's text by typing, through the key maps.
  void RetypeLine(const std::string &text) {
    session.Key(VK_HOME);
    session.Key(VK_END, {VK_SHIFT});
    session.Key(VK_DELETE);
    session.Type(text);
  }

  TempDir dir;
  char home[MAX_PATH] = "";
  CWinApp app;
  WindowTestSession session;
  HMODULE library = nullptr;
  CMDIFrameWnd *mainFrame = nullptr;
  std::unique_ptr<ScriptsApplication> application;
  RunningEditorCommands commands;
  IEditorCommands *previousCommands = nullptr;
  WaitDriver driver;
};

// F9, and the run command of a window a caller waits for, save and close.
TEST_F(CodeEditorScripts, DesignOpensAWindowWhoseKeysEditTheTextAndF9SavesAndCloses) {
  const std::function<void(CEditor *)> closers[] = {
      [&](CEditor *) { session.Key(VK_F9); },
      [&](CEditor *editor) { editor->View()->SendMessage(WM_COMMAND, kCmdRunProgram, 0); },
  };
  for (const auto &close : closers) {
    dir.write("a.js", "? \"one\"\r\n");
    std::string title;
    driver.Post([&] {
      CEditor *editor = ActiveEditor();
      ASSERT_NE(editor, nullptr);
      char text[256] = "";
      ::GetWindowTextA(editor->m_hWnd, text, sizeof text);
      title = text;
      RetypeLine("? \"two\"");
      close(editor);
    });
    EXPECT_EQ(Run("_sys.scripts.design(\"a.js\")"), "");
    EXPECT_EQ(title, "a.js - Program");
    EXPECT_EQ(TempDir::read(dir / "a.js"), "? \"two\"\r\n");
    EXPECT_EQ(mainFrame->MDIGetActive(), nullptr) << "the window closed";
  }
}

// 2112 and 2111 save the text and compile or run the file as a command;
// after the window
// closes with the edited text saved, the next run compiles the source.
TEST_F(CodeEditorScripts, RunningFromTheWindowRunsTheFileAndAfterClosingTheNextRunCompilesIt) {
  dir.write("b.js", "? \"one\"\r\n");
  EXPECT_EQ(Run("_sys.scripts.run(\"b.js\")"), "one\n");
  ASSERT_NE(::OpenEditorWindow(WindowsName(dir / "b.js").c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
  CEditor *editor = ActiveEditor();
  ASSERT_NE(editor, nullptr);
  RetypeLine("? \"two\"");
  RecordingCommands recorded;
  SetEditorCommands(&recorded);
  editor->View()->SendMessage(WM_COMMAND, kCmdCompileProgram, 0);
  editor->View()->SendMessage(WM_COMMAND, kCmdRunProgram, 0);
  SetEditorCommands(&commands);
  const std::string name = EscapeSourceString(static_cast<const char *>(editor->View()->FileName()));
  ASSERT_EQ(recorded.commands, (std::vector<std::string>{"_sys.scripts.compile(\"" + name + "\")",
                                                         "_sys.scripts.run(\"" + name + "\")"}));
  EXPECT_EQ(TempDir::read(dir / "b.js"), "? \"two\"\r\n") << "saved first";
  TakeOutput();
  RunCommandString(recorded.commands[1].c_str());
  EXPECT_EQ(TakeOutput(), "two\n");
  ::SetFocus(editor->View()->m_hWnd);
  RetypeLine("? \"three\"");
  editor->View()->SendMessage(WM_COMMAND, kCmdCloseWithSave, 0);
  session.Pump();
  EXPECT_EQ(mainFrame->MDIGetActive(), nullptr);
  EXPECT_EQ(TempDir::read(dir / "b.js"), "? \"three\"\r\n");
  EXPECT_EQ(Run("_sys.scripts.run(\"b.js\")"), "three\n");
}

}  // namespace
}  // namespace editor
