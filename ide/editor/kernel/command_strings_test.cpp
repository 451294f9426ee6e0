// The executor: command strings, nested and conditional records, locking,
// unknown opcodes, inquiries, tab stops and the cursor bound after every
// execution.
#include <gtest/gtest.h>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Each test builds a string of records with Commands, runs it on a TestKernel and compares the
// text, the cursor, the result word or a value written through a pointer. Strings run one after
// another on the same kernel share its text, cursor and options, so their order within a test
// matters. Nested strings and answer variables are passed by address and must stay alive until the
// run is over.
TEST(CommandStrings, EndCommandClosesTheGroupAndReturnLeavesItOpen) {
  TestKernel closed;
  Commands typeAndEnd;
  typeAndEnd.Type('a').End();
  EXPECT_EQ(closed.Run(typeAndEnd), 0);
  EXPECT_EQ(closed.Lines(), "a");
  EXPECT_EQ(closed.K().undoGroups, 1u);

  // Return ends the string as End does, but the undo group stays open, so the count of groups is
  // still 0 although the text has changed.
  TestKernel open;
  Commands typeAndReturn;
  typeAndReturn.Type('a').Ret();
  open.Run(typeAndReturn);
  EXPECT_EQ(open.Lines(), "a");
  EXPECT_EQ(open.K().undoGroups, 0u);
  EXPECT_TRUE(open.K().undo.groupOpen);
}

// Opcode 200 lies above the last known one. The executor returns as soon as it meets it, so the
// two characters typed before it stay and the third is not reached.
TEST(CommandStrings, AnUnknownOpcodeStopsTheStringWithResultOne) {
  TestKernel t;
  Commands c;
  c.Type('a').Type('b').Op(200).Type('c').End();
  EXPECT_EQ(t.Run(c), kResultUnknownOpcode);
  EXPECT_EQ(t.Lines(), "ab");
}

TEST(CommandStrings, ALockedTextSkipsModifyingRecordsAndRunsTheRest) {
  TestKernel t;
  t.Load("abc");
  CharStream stream{};
  Commands lock;
  lock.Op(kOpLockText).Ptr(&stream).Ret();
  t.Run(lock);
  ASSERT_EQ(t.K().lockCount, 1);
  Commands c;
  // The delete is marked as modifying and is skipped; the cursor move is not, so the column still
  // goes from 1 to 2.
  c.Op(kOpDeleteChar).Op(kOpCursorRight).End();
  EXPECT_EQ(t.Run(c), kResultSkippedLocked);
  EXPECT_EQ(t.Lines(), "abc");
  EXPECT_EQ(t.Cursor().column, 2);
  // A locked instance cannot be destroyed.
  EXPECT_FALSE(t.api->DestroyKernelInstance(t.view.status));
  // Unlocking has to work while the lock is held, so its opcode must not be marked as modifying,
  // or the executor would skip it.
  Commands unlock;
  unlock.Op(kOpUnlockText).Ret();
  t.Run(unlock);
  EXPECT_EQ(t.K().lockCount, 0);
}

TEST(CommandStrings, InsertInlineCarriesItsStringAndTheNextRecordFollowsIt) {
  TestKernel t;
  Commands c;
  c.Op(kOpInsertInline).Text("ab").Type('!').End();
  EXPECT_EQ(t.Run(c), 0);
  EXPECT_EQ(t.Lines(), "ab!");
}

// [If q=0 (column is 1), expected 1, then 1, else 1][x][Return][y] then [z][End]:
// a match runs x and skips x, Return and y; a miss skips x and Return and runs y.
TEST(CommandStrings, IfRunsTheThenRecordsOrTheElseRecordsInLine) {
  // The operands are the query, the expected answer, the number of then records and the number of
  // else records. The Return that closes the then part is in neither count.
  auto conditional = [] {
    Commands c;
    c.Op(kOpIf).U8(0).I16(1).U8(1).U8(1);
    c.Type('x').Ret();
    c.Type('y');
    c.Type('z').End();
    return c;
  };
  TestKernel t;
  Commands first = conditional();
  // The cursor is in column 1, so the answer matches: x runs up to its Return, then three records
  // (x, Return, y) are stepped over and z follows.
  t.Run(first);
  EXPECT_EQ(t.Lines(), "xz");
  Commands second = conditional();
  // After "xz" the cursor is in column 3 and the answer is 0, so only x and Return are stepped
  // over.
  t.Run(second);
  EXPECT_EQ(t.Lines(), "xzyz");
}

TEST(CommandStrings, AnIfThatSkipsStepsOverAnInlineStringWhole) {
  TestKernel t;
  Commands c;
  c.Op(kOpIf).U8(0).I16(0).U8(1).U8(0);  // column is 1, so the then-part is skipped
  // The bytes 1 and 2 would be taken for opcodes if the skip landed inside the string instead of
  // behind it.
  c.Op(kOpInsertInline).Text("skipped\x01\x02").Ret();
  c.Type('k').End();
  t.Run(c);
  EXPECT_EQ(t.Lines(), "k");
}

TEST(CommandStrings, InquiryFourteenAsksWhetherTheCursorIsInsideAColumnBlock) {
  TestKernel t;
  std::string text;
  for (int i = 0; i < 15; ++i) text += "abcdefghijklmnopqrst\r\n";
  t.Load(text);
  Commands block;
  block.Op(kOpSetBlockType).U8(kBlockColumn)
      .GoTo(5, 10).Op(kOpMarkerSlot).U8(0x12)
      .GoTo(8, 12).Op(kOpMarkerSlot).U8(0x13)
      .Op(kOpHighlightBlock).End();
  t.Run(block);
  struct Case {
    int column, line;
    // Both corners, (5,10) and (8,12), count as inside; one line above or one column to the right
    // does not.
    uint8_t expected;
  } cases[] = {{6, 11, 1}, {6, 9, 0}, {5, 10, 1}, {8, 12, 1}, {9, 11, 0}};
  for (const Case &each : cases) {
    // The start value is neither 0 nor 1, so an inquiry that wrote nothing would fail the
    // comparison.
    uint8_t answer = 0xEE;
    Commands ask;
    ask.GoTo(each.column, each.line).Op(kOpInquire).U8(14).I16(1).Ptr(&answer).End();
    t.Run(ask);
    EXPECT_EQ(answer, each.expected) << "column " << each.column << " line " << each.line;
  }
}

TEST(CommandStrings, TheCursorComesBackToTheLineEndAfterEveryExecution) {
  TestKernel t;
  t.Load("0123456789");
  // The cursor is set directly in the view, past the end. Ten characters give a line width of 11,
  // the column just behind the last one, and the cursor is pulled back to it.
  t.view.cursor = {50, 1};
  Commands nothing;
  nothing.Op(kOpNop).End();
  t.Run(nothing);
  EXPECT_EQ(t.Cursor().column, 11);

  Commands beyond;
  beyond.Op(kOpSetUndoClass).U8(0).End();
  // With this option the bound is the maximum line length plus one instead of the line's width, so
  // column 50 stays.
  t.K().options |= kOptCursorBeyondLineEnd;
  t.view.cursor = {50, 1};
  t.Run(beyond);
  EXPECT_EQ(t.Cursor().column, 50);
}

TEST(CommandStrings, ScanReportsATextChangeInsideANestedString) {
  TestKernel t;
  Commands nested;
  nested.Op(kOpDeleteChar).Ret();
  Commands outer;
  // The outer string itself only moves and calls. The scan must follow the pointer to find the
  // delete.
  outer.Op(kOpCursorRight).Op(kOpCall).Ptr(nested.Data()).End();
  EXPECT_EQ(t.api->ScanKernelCommands(outer.Data(), &t.view), kResultSkippedLocked);
  Commands moves;
  moves.Op(kOpCursorRight).Op(kOpCursorLeft).End();
  EXPECT_EQ(t.api->ScanKernelCommands(moves.Data(), &t.view), 0);
  EXPECT_EQ(t.Lines(), "");  // nothing ran
}

TEST(CommandStrings, ACallRunsItsStringWithTheSameView) {
  TestKernel t;
  Commands nested;
  nested.Typed("in").Ret();
  Commands outer;
  outer.Type('<').Op(kOpCall).Ptr(nested.Data()).Type('>').End();
  t.Run(outer);
  EXPECT_EQ(t.Lines(), "<in>");
}

TEST(CommandStrings, SetTabStopsContinuesPastTheExplicitStopsByTheInterval) {
  TestKernel t;
  t.Load(std::string(40, 'x'));
  int16_t table[] = {2, 4, 5, 9};
  Commands set;
  set.Op(kOpSetTabStops).Ptr(table).End();
  t.Run(set);
  // Stops 5 and 9 come from the table; after them the stops go on in steps of 4, to 13, 17 and 21.
  // One step back from 21 gives 17.
  for (int expected : {5, 9, 13, 17, 21}) {
    Commands tab;
    tab.Op(kOpForeTab).End();
    t.Run(tab);
    EXPECT_EQ(t.Cursor().column, expected);
  }
  Commands back;
  back.Op(kOpBackTab).End();
  t.Run(back);
  EXPECT_EQ(t.Cursor().column, 17);
}

TEST(CommandStrings, ProtectedLinesRefuseTypingWithStatus255) {
  TestKernel t;
  t.Load("locked\r\nfree");
  Commands protect;
  protect.Op(kOpSetLineValue).I32(1).I16(kProtectedLineBit).End();
  t.Run(protect);
  Commands type;
  type.Type('x').End();
  // A record's status byte is returned in the high byte of the result. The low byte stays 0, since
  // a refusal is not a kernel error.
  EXPECT_EQ(t.Run(type), kStatusProtected << 8);
  EXPECT_EQ(t.Lines(), "locked\nfree");
}

TEST(CommandStrings, LineCountAndLineQueriesAnswerThroughPointers) {
  TestKernel t;
  uint32_t count = 99;
  Commands lines;
  lines.Op(kOpGetLineCount).Ptr(&count).End();
  t.Run(lines);
  EXPECT_EQ(count, 0u);  // one empty line without line end is no line
  t.Load("ab\r\n\tcd");
  t.Run(lines);
  EXPECT_EQ(count, 2u);
  uint32_t length = 0, cell = 9;
  // The buffer is filled with x, so the comparison holds only if the kernel writes the terminating
  // zero too.
  char buffer[8] = "xxxxxxx";
  Commands ask;
  // Column 9 is the first one behind the tab, so the text read from there is "cd", while the
  // length counts the tab as a single byte.
  ask.Op(kOpGetLineLength).I32(2).Ptr(&length).Op(kOpGetLineText).I16(9).I32(2).I16(7).Ptr(buffer)
      .GoTo(3, 2).Op(kOpGetCursorCell).Ptr(&cell).Ret();
  t.Run(ask);
  EXPECT_EQ(length, 3u);
  EXPECT_STREQ(buffer, "cd");
  EXPECT_EQ(cell, 1u);  // inside the tab cell
}

std::vector<uint16_t> notified;
void RecordNotification(void *, uint16_t bits, KernelStatus *) { notified.push_back(bits); }

TEST(CommandStrings, TheHostIsToldWhatChangedOncePerString) {
  notified.clear();
  // The kernel lives on the heap so that it can be destroyed before the comparison, which expects
  // the destruction notice as the last entry.
  auto *t = new TestKernel;
  t->K().listeners[1] = {0xFFFF, RecordNotification, nullptr};
  Commands type;
  type.Typed("ab").End();
  t->Run(type);
  Commands move;
  // A plain cursor move sets no notification bit, so the listener is not called.
  move.Op(kOpCursorLeft).End();
  t->Run(move);
  Commands mark;
  mark.Op(kOpExtendBlockBeg).Op(kOpCursorLeft).Op(kOpExtendBlockEnd).Op(kOpHighlightBlock).End();
  t->Run(mark);
  // With the text bit masked, typing again adds no entry: undo was already possible, so that state
  // does not change either.
  t->K().notifyMask = static_cast<uint16_t>(~kNotifyTextChanged);
  t->Run(type);
  delete t;
  EXPECT_EQ(notified, (std::vector<uint16_t>{kNotifyTextChanged | kNotifyUndoRedoChanged, kNotifyBlockChanged,
                                             kNotifyDestroyed}));
}

TEST(CommandStrings, GetApiRefusesAnotherMajorVersion) {
  IDEEditAPI *standard = GetStandardEditKernelApi();
  // The callbacks come from a complete standard table, so a missing callback cannot be what causes
  // the null result.
  EXPECT_EQ(GetEditKernelApi(1, standard->isBlank, standard->isWordChar, standard->isUpper, standard->toLower,
                             standard->toUpper, standard->move, standard->free, standard->allocate, 0x020A1400),
            nullptr);
  standard->free(standard);
}

}  // namespace
}  // namespace edit_kernel
