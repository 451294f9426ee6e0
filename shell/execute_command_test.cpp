// A command string run from the workspace: at once without the Script Pad,
// through its command window while one is open, and nothing for an empty
// text; an error ends only its own command.
#include "shell/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/memo_edit.h"
#include "foundation/editor_services.h"
#include "script/vm/registers.h"
#include "shell/editor_commands.h"
#include "shell/workspace_tools.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// The Script Pad's command window, standing for the one the designer opens.
class CommandWindowTools : public AbsentWorkspaceTools {
 public:
  bool ScriptPadOpen() override { return true; }
  HWND CommandWindow() override { return reinterpret_cast<HWND>(this); }
  void RunInCommandWindow(const char *text) override { typed.push_back(text); }
  std::vector<std::string> typed;
};

class ExecuteCommandTest : public ScriptRuntimeTest {};

TEST_F(ExecuteCommandTest, ACommandRunsAtOnceAndAnErrorEndsOnlyItself) {
  CTheApp::ExecuteCommand(nullptr);
  CTheApp::ExecuteCommand("");
  EXPECT_EQ(TakeOutput(), "");
  CTheApp::ExecuteCommand("? 6 * 7");
  EXPECT_EQ(TakeOutput(), "        42\n");
  CTheApp::ExecuteCommandString("? nosuchname");
  EXPECT_EQ(presenter.boxes, 1) << "the error is shown";
  EXPECT_EQ(Registers().stop, 0);
  TakeOutput();
  CTheApp::ExecuteCommand("? 1 + 1");
  EXPECT_EQ(TakeOutput(), "         2\n") << "the next command runs";
}

TEST_F(ExecuteCommandTest, AnOpenCommandWindowTakesTheCommand) {
  CommandWindowTools tools;
  SetWorkspaceTools(&tools);
  CTheApp::ExecuteCommand("? 6 * 7");
  CTheApp::ExecuteCommand("");
  SetWorkspaceTools(nullptr);
  EXPECT_EQ(tools.typed, std::vector<std::string>{"? 6 * 7"});
  EXPECT_EQ(TakeOutput(), "") << "the command window runs it, not the workspace";
}

// A memo editor's execute command reaches the shell, which runs the
// caret's line like a typed command.
TEST_F(ExecuteCommandTest, AMemoEditorsLineRunsAsACommand) {
  InstallEditorCommands();
  CMEdit editor;
  ASSERT_EQ(editor.OpenFile(""), 1);
  EdPos pos;
  editor.Buffer()->GetStartPos(&pos);
  const char text[] = "? 6 * 7\r\n";
  editor.Buffer()->PutText(&pos, text, sizeof text - 1);
  editor.Buffer()->EndPutText(&pos);
  editor.ResetView();
  editor.ExecuteSelection();
  SetEditorCommands(nullptr);
  EXPECT_EQ(TakeOutput(), "        42\n");
}

}  // namespace
