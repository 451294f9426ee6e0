// Views: keeping the cursor visible, the pad past the end, the preferred
// column of vertical moves, tab cells, and repaint marks after edits.
#include <gtest/gtest.h>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Checks view behaviour through the kernel: each test loads text into a TestKernel, runs Commands
// lists and reads back the cursor, the window and, in some tests, the row marks. State carries
// over between runs in a test, which the preferred-column and paging checks depend on.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(KernelViews, TheCursorStaysInTheFirstRowsMinusOne) {
  TestKernel t(0, 10);
  t.Load(NumberedLines(30));
  Commands down;
  for (int i = 0; i < 9; ++i) down.Op(kOpCursorDown);
  down.End();
  t.Run(down);
  EXPECT_EQ(t.Cursor().line, 10);
  EXPECT_EQ(t.view.topLine, 2);
}

TEST(KernelViews, PadPastTheEndLetsTheCursorGoBelowTheLastLine) {
  for (bool pad : {false, true}) {
    TestKernel t(0, 10);
    t.Load("a\r\nb\r\nc");
    if (pad) t.K().options |= kOptPadPastEnd;
    Commands down;
    for (int i = 0; i < 20; ++i) down.Op(kOpCursorDown);
    down.End();
    t.Run(down);
    // The pad adds height - 2 = 8 lines to the three in the text, so twenty moves stop at 11.
    EXPECT_EQ(t.Cursor().line, pad ? 3 + 8 : 3);
  }
  // Typing down there first adds the missing lines, undone with the typing.
  TestKernel t(0, 10);
  t.Load("a");
  t.K().options |= kOptPadPastEnd;
  Commands type;
  type.Op(kOpCursorDown).Op(kOpCursorDown).Type('x').End();
  t.Run(type);
  EXPECT_EQ(t.Lines(), "a\n\nx");
  Commands undo;
  undo.Op(kOpUndo).End();
  t.Run(undo);
  EXPECT_EQ(t.Lines(), "a");
}

TEST(KernelViews, VerticalMovesKeepTheirColumnAcrossAShortLine) {
  TestKernel t;
  t.Load("a long line\r\nab\r\nanother long line");
  Commands start;
  start.GoTo(9, 1).End();
  t.Run(start);
  Commands down;
  down.Op(kOpCursorDown).End();
  t.Run(down);
  // Column 3 is just after "ab", yet the next move returns to column 9 because the remembered
  // position is not replaced by the short line's.
  EXPECT_EQ(t.Cursor(), (TextPos{3, 2}));
  t.Run(down);
  EXPECT_EQ(t.Cursor(), (TextPos{9, 3}));
}

TEST(KernelViews, MovesThroughATabCellJumpToItsEnds) {
  TestKernel t;
  int16_t every4[] = {0, 4};
  Commands stops;
  stops.Op(kOpSetTabStops).Ptr(every4).End();
  t.Run(stops);
  t.Load("\tx");
  t.Run(stops);
  t.K().options &= ~kOptCursorThroughTabs;
  Commands right;
  right.Op(kOpCursorSwitchedRight).End();
  t.Run(right);
  EXPECT_EQ(t.Cursor().column, 5);
  Commands left;
  left.Op(kOpCursorSwitchedLeft).End();
  t.Run(left);
  EXPECT_EQ(t.Cursor().column, 1);
  t.K().options |= kOptCursorThroughTabs;
  // With the option set the step stays inside the tab cell, at column 2.
  t.Run(right);
  EXPECT_EQ(t.Cursor().column, 2);
}

TEST(KernelViews, DeletingLinesAboveAWindowMovesItUpAndMarksItsLastRow) {
  TestKernel t(0, 10);
  t.Load(NumberedLines(40));
  KernelView other(10, 80);
  other.JoinRing(t.view);
  // ShiftRows compares paintedTopLine with the changed line and moves both tops, so both are set.
  other.topLine = other.paintedTopLine = 20;
  Commands remove;  // join lines 3 to 5 onto line 2 from its end: three lines go
  remove.GoTo(7, 2);
  for (int i = 0; i < 3; ++i) remove.Op(kOpRightOfLine).Op(kOpDeleteChar);
  remove.End();
  t.Run(remove);
  EXPECT_EQ(t.K().doc.LineCount(), 37);
  EXPECT_EQ(other.topLine, 17);
  EXPECT_EQ(other.rows.back().repaintColumn, 1);
  // `other` is destroyed before `t`, so it must leave first or the ring of t.view would keep
  // pointers to a dead view.
  other.LeaveRing();
}

TEST(KernelViews, SplittingALineMarksItsRestAndTheNextLine) {
  TestKernel t(0, 10);
  t.Load(NumberedLines(5));
  // Marks keep their lowest column, so any left from loading would hide the column the split
  // records.
  for (KernelRow &row : t.view.rows) row = {};
  Commands split;
  split.GoTo(4, 2).Type('\r').End();
  t.K().options &= ~kOptAutoIndent;
  t.Run(split);
  EXPECT_EQ(t.view.rows[1].repaintColumn, 4);
  EXPECT_EQ(t.view.rows[2].repaintColumn, 1);
  EXPECT_EQ(t.view.rows[2].lineShift, 1);
  EXPECT_EQ(t.view.rows[0].repaintColumn, 0);
}

TEST(KernelViews, PageDownAndUpMoveTheWindowAndTheCursorTogether) {
  TestKernel t(0, 10);
  t.Load(NumberedLines(50));
  Commands page;
  page.Op(kOpPageDown).End();
  t.Run(page);
  // A page is height - 2 lines, so 1 + 8 gives 9 for both window and cursor.
  EXPECT_EQ(t.view.topLine, 9);
  EXPECT_EQ(t.Cursor().line, 9);
  Commands up;
  up.Op(kOpPageUp).End();
  t.Run(up);
  EXPECT_EQ(t.view.topLine, 1);
  EXPECT_EQ(t.Cursor().line, 1);
}

}  // namespace
}  // namespace edit_kernel
