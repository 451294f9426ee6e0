// Console output of scripts in a registered console output window: "?" and
// "??" write into the window's cells and the output column follows the
// window's cursor; CLEAR clears the window; without a window the output
// stays on the console.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reports/console_page_pause.h"
#include "reports/output_text.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"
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
