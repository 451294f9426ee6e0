// Console output of scripts in a registered console output window: "?" and
// "??" write into the window's cells and the output column follows the
// window's cursor; CLEAR and the script output's clear clear the window;
// without a window the output stays on the console and a clear writes
// nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/name_table.h"
#include "objects/application_object.h"
#include "objects/sys_objects.h"
#include "reports/console_page_pause.h"
#include "reports/output_text.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/reports/script_runtime.h"

namespace {

class ConsoleWindowOutput : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    PrintDriverRuntimeTest::SetUp();
    pane_.reset(new CDisplayWindow(0, WS_POPUP | WS_VISIBLE, nullptr, "Results", false, 0, 0, 25, 80, 25, 80, ' ',
                                   DefaultDisplayColors(), nullptr, true, nullptr, nullptr));
    SetConsoleOutputWindow(pane_.get());
    session_.Pump();
  }
  void TearDown() override {
    pane_.reset();
    session_.Pump();
    PrintDriverRuntimeTest::TearDown();
  }
  std::string Row(int32_t row) {
    std::string text = pane_->RowText(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  WindowTestSession session_;
  DisplayWindowPtr<CDisplayWindow> pane_;
};

TEST_F(ConsoleWindowOutput, QuestionMarksWriteIntoOneRowOfCells) {
  EXPECT_EQ(Run("? \"abc\"; ?? \"def\""), "") << "nothing reaches the console";
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(Row(1), "abcdef");
  EXPECT_EQ(pane_->CursorRow(), 1);
  EXPECT_EQ(pane_->CursorColumn(), 6);
  EXPECT_EQ(OutputColumn(), 6);
}

// A line longer than the window wraps; the output column is where the
// window's cursor stands, not the count of characters written.
TEST_F(ConsoleWindowOutput, AWrappedLineLeavesTheOutputColumnAtTheCursor) {
  EXPECT_EQ(Run("? \"" + std::string(85, 'x') + "\""), "");
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "xxxxx");
  EXPECT_EQ(OutputColumn(), 5);
  Run("?? \"y\"");
  EXPECT_EQ(Row(2), "xxxxxy");
}

TEST_F(ConsoleWindowOutput, ClearEmptiesTheWindowAndAGoneWindowLeavesTheConsole) {
  Run("? \"gone soon\"");
  Run("clear");
  EXPECT_EQ(Row(1), "");
  pane_.reset();
  EXPECT_EQ(ConsoleOutputWindow(), nullptr);
  EXPECT_EQ(Run("? \"on the console\""), "on the console\n");
}

// `_sys` answering only its script output.
class ScriptOutApplication : public AbsentApplication {
 public:
  ScriptOutApplication() : scriptOut(NewSysScriptOutput()) {}
  ~ScriptOutApplication() override { scriptOut->Release(); }
  ISupports *GetScriptOut() override { return scriptOut; }
  ISupports *scriptOut;
};

// The script output's clear fills the window with the first character of
// its text, or a blank for an empty text; without a text (character 255)
// the window keeps the fill it has. With no window it writes nothing
// anywhere.
TEST_F(ConsoleWindowOutput, TheScriptOutputsClearFillsTheWindowWithItsCharacter) {
  ScriptOutApplication application;
  SetApplicationObject(&application);
  ISupports *sys = GetApplicationObject();
  CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, sys);
  sys->Release();
  Run("? \"written\"");
  const struct {
    const char *call;
    std::string row;
  } cases[] = {
      {"_sys.scriptOut.clear(\"xyz\")", std::string(80, 'x')},
      {"? \"more\"; _sys.scriptOut.clear()", std::string(80, 'x')},
      {"_sys.scriptOut.clear(\"\")", std::string(80, ' ')},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Run(c.call), "") << c.call;
    EXPECT_EQ(pane_->RowText(0), c.row) << c.call;
    EXPECT_EQ(pane_->RowText(24), c.row) << c.call;
  }
  pane_.reset();
  EXPECT_EQ(Run("_sys.scriptOut.clear(\"x\")"), "") << "no window: nothing is written";
  CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
  SetApplicationObject(nullptr);
}

// A value's later lines start in its column: the window's cursor moves
// there over the cells the line left empty.
TEST_F(ConsoleWindowOutput, ALaterLineOfAValueStartsInItsColumn) {
  EXPECT_EQ(Run("? \"ab\", \"x\\r\\ny\", \"z\""), "");
  EXPECT_EQ(Row(1), "ab x");
  EXPECT_EQ(Row(2), "   y z");
  EXPECT_EQ(OutputColumn(), 6);
}

class CountedMorePrompt final : public IMorePrompt {
 public:
  void ShowMorePrompt() override { ++shown; }
  int shown = 0;
};

// Line ends that ask for the page pause count the window's rows and show
// the "more" prompt each time they fill it; others never pause.
TEST_F(ConsoleWindowOutput, AFullWindowOfPausingLinesShowsTheMorePrompt) {
  CountedMorePrompt prompt;
  IMorePrompt *previous = SetMorePrompt(&prompt);
  const int rows = pane_->VisibleRows();
  ASSERT_GT(rows, 1);
  for (int i = 0; i < rows; ++i) OutputLineBreaks(kOutputNoBreakCheck);
  EXPECT_EQ(prompt.shown, 0) << "no pause asked";
  for (int i = 0; i < rows; ++i) OutputLineBreaks(kOutputPagePause | kOutputNoBreakCheck);
  EXPECT_EQ(prompt.shown, 1);
  for (int i = 0; i < rows - 1; ++i) OutputLineBreaks(kOutputPagePause | kOutputNoBreakCheck);
  EXPECT_EQ(prompt.shown, 1);
  OutputLineBreaks(kOutputPagePause | kOutputNoBreakCheck);
  EXPECT_EQ(prompt.shown, 2);
  SetMorePrompt(previous);
}

}  // namespace
