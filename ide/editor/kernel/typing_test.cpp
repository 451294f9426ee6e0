// Typing through command strings: padding, tab cells, overtype, line breaks
// with auto indent, backspace outdent, the smart tab and line joins.
#include <gtest/gtest.h>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

struct TypingCase {
  const char *name;
  const char *start;      // loaded text
  int column, line;       // cursor before the input
  uint32_t setOptions, clearOptions;
  std::vector<uint8_t> keys;  // TypeChar bytes, or an opcode when above 127 (minus 128)
  const char *expected;   // lines joined by '\n'
  int expectedColumn, expectedLine;
};

constexpr uint8_t Key(KernelOpcode op) { return static_cast<uint8_t>(128 + op); }

class TypingTable : public testing::TestWithParam<TypingCase> {};

TEST_P(TypingTable, GivesTheTextAndCursor) {
  const TypingCase &each = GetParam();
  TestKernel t;
  t.Load(each.start);
  t.K().options = (t.K().options | each.setOptions) & ~each.clearOptions;
  Commands c;
  c.GoTo(each.column, each.line);
  for (uint8_t key : each.keys) {
    if (key >= 128) c.Op(static_cast<uint8_t>(key - 128));
    else c.Type(static_cast<char>(key));
  }
  c.End();
  t.Run(c);
  EXPECT_EQ(t.Lines(), each.expected);
  EXPECT_EQ(t.Cursor().column, each.expectedColumn);
  EXPECT_EQ(t.Cursor().line, each.expectedLine);
  EXPECT_EQ(t.K().undoGroups, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, TypingTable,
    testing::Values(
        // A cursor past the line's end is padded with spaces first.
        TypingCase{"PastTheEnd", "ab", 5, 1, 0, 0, {'x'}, "ab  x", 6, 1},
        // Inside a tab cell the typed character goes before the tab, after spaces.
        TypingCase{"InATabCell", "\t", 3, 1, 0, 0, {'x'}, "  x\t", 4, 1},
        TypingCase{"Overtype", "abc", 1, 1, 0, kOptInsert, {'x'}, "xbc", 2, 1},
        TypingCase{"OvertypePastTheEndInserts", "ab", 3, 1, 0, kOptInsert, {'x'}, "abx", 4, 1},
        // Auto indent: without 0x100000 the new line gets the white space...
        TypingCase{"AutoIndent", "    foo", 8, 1, 0, kOptCursorBeyondLineEnd, {'\r'}, "    foo\n    ", 5, 2},
        // ...with it only the cursor goes there.
        TypingCase{"AutoIndentCursorOnly", "    foo", 8, 1, kOptCursorBeyondLineEnd, 0, {'\r'}, "    foo\n", 5, 2},
        TypingCase{"AutoIndentInTheMiddle", "    foobar", 8, 1, kOptCursorBeyondLineEnd, 0, {'\r'},
                   "    foo\n    bar", 5, 2},
        // Enter in the leading white space opens an empty line above.
        TypingCase{"EnterInTheIndentation", "    foo", 3, 1, 0, 0, {'\r'}, "\n    foo", 3, 2},
        // Backspace outdents to the indentation of the line above.
        TypingCase{"BackspaceOutdents", "    foo\r\n        bar", 9, 2, 0, 0, {Key(kOpBackspaceDelete)},
                   "    foo\n    bar", 5, 2},
        TypingCase{"BackspaceOutdentsToColumnOne", "foo\r\n    bar", 5, 2, 0, 0, {Key(kOpBackspaceDelete)},
                   "foo\nbar", 1, 2},
        TypingCase{"BackspaceDeletesTheCharacterBefore", "abc", 3, 1, 0, 0, {Key(kOpBackspaceDelete)}, "ac", 2, 1},
        TypingCase{"BackspaceAtColumnOneJoins", "ab\r\ncd", 1, 2, 0, 0, {Key(kOpBackspaceDelete)}, "abcd", 3, 1},
        TypingCase{"DeleteAtTheEndJoins", "ab\r\ncd", 3, 1, 0, 0, {Key(kOpDeleteChar)}, "abcd", 3, 1},
        // A tab typed without tabbing becomes spaces up to the next stop.
        TypingCase{"TabWithoutTabbing", "ab", 3, 1, 0, kOptTabbing, {'\t', 'x'}, "ab      x", 10, 1},
        TypingCase{"TabWithTabbing", "ab", 3, 1, 0, 0, {'\t', 'x'}, "ab\tx", 10, 1},
        TypingCase{"SmartTabToTheNextWord", "abc  def\r\nx", 1, 2, 0, 0, {Key(kOpSmartTab)}, "abc  def\n     x", 6, 2}),
    [](const testing::TestParamInfo<TypingCase> &info) { return std::string(info.param.name); });

TEST(Typing, OvertypeIsUndoneByteForByte) {
  TestKernel t;
  t.Load("abc");
  Commands c;
  c.Op(kOpToggleInsert).Typed("xy").End();
  t.Run(c);
  EXPECT_EQ(t.Lines(), "xyc");
  Commands undo;
  undo.Op(kOpUndo).End();
  t.Run(undo);
  EXPECT_EQ(t.Lines(), "abc");
  EXPECT_EQ(t.Cursor().column, 1);
}

// Undo of a join gives both lines their own line ends back, byte for byte.
TEST(Typing, UndoingAJoinRestoresBothLineEnds) {
  for (const char *text : {"a\nb\r\nc", "a\rb", "a\n\rb\n"}) {
    TestKernel t;
    t.Load(text);
    Commands join;
    join.Group().GoTo(2, 1).Op(kOpDeleteChar).End();
    t.Run(join);
    Commands undo;
    undo.Group().Op(kOpUndo).End();
    t.Run(undo);
    EXPECT_EQ(t.Text(), text);
    Commands redo;
    redo.Group().Op(kOpRedo).End();
    t.Run(redo);
    t.Run(undo);
    EXPECT_EQ(t.Text(), text);
  }
}

TEST(Typing, IndentBlockShiftsTheMarkedLinesAndSkipsBlankOnes) {
  TestKernel t;
  t.Load("one\r\n\r\n  two\r\nthree");
  t.K().options &= ~kOptOptimalFill;
  Commands mark;
  mark.Op(kOpSetBlockType).U8(kBlockLine).GoTo(1, 1).Op(kOpMarkerSlot).U8(0x12)
      .GoTo(1, 3).Op(kOpMarkerSlot).U8(0x13).Op(kOpHighlightBlock).End();
  t.Run(mark);
  Commands indent;
  indent.Group().Op(kOpIndentBlock).I16(4).End();
  t.Run(indent);
  EXPECT_EQ(t.Lines(), "    one\n\n      two\nthree");
  Commands outdent;
  outdent.Group().Op(kOpIndentBlock).I16(-6).End();
  t.Run(outdent);
  EXPECT_EQ(t.Lines(), "one\n\ntwo\nthree");
  Commands undo;
  undo.Group().Op(kOpUndo).End();
  t.Run(undo);
  EXPECT_EQ(t.Lines(), "    one\n\n      two\nthree");
}

TEST(Typing, IndentBlockOfAColumnBlockWorksAtItsLeftColumn) {
  TestKernel t;
  t.Load("ab  cd\r\nef  gh\r\nx");
  Commands mark;
  mark.Op(kOpSetBlockType).U8(kBlockColumn).GoTo(3, 1).Op(kOpMarkerSlot).U8(0x12)
      .GoTo(5, 2).Op(kOpMarkerSlot).U8(0x13).Op(kOpHighlightBlock).End();
  t.Run(mark);
  Commands outdent;
  outdent.Group().Op(kOpIndentBlock).I16(-2).End();
  t.Run(outdent);
  EXPECT_EQ(t.Lines(), "abcd\nefgh\nx");
  Commands indent;
  indent.Group().Op(kOpIndentBlock).I16(3).End();
  t.Run(indent);
  EXPECT_EQ(t.Lines(), "ab   cd\nef   gh\nx");
}

TEST(Typing, DeleteAtTheEndOfTheLastLineChangesNothing) {
  TestKernel t;
  t.Load("ab");
  Commands c;
  c.GoTo(3, 1).Op(kOpDeleteChar).End();
  t.Run(c);
  EXPECT_EQ(t.Lines(), "ab");
  EXPECT_EQ(t.K().modified & 1, 0);
}

TEST(Typing, AJoinBeyondTheLineLengthIsRefusedAndReported) {
  IDEEditAPI *api = GetStandardEditKernelApi();
  api->maxLineLength = 10;
  KernelView view(25, 80);
  ASSERT_TRUE(api->CreateKernelInstance(0, &view, api));
  uint16_t seen = 0;
  EditKernel &k = KernelOf(view);
  k.listeners[0] = {kNotifyLineTooLong, [](void *user, uint16_t bits, KernelStatus *) {
                      *static_cast<uint16_t *>(user) |= bits;
                    }, &seen};
  Commands c;
  c.Typed("abcdef\rghijkl").GoTo(7, 1).Op(kOpDeleteChar).End();
  api->ExecuteKernelCommands(c.Data(), &view);
  EXPECT_EQ(k.doc.LineCount(), 2);
  EXPECT_EQ(seen, kNotifyLineTooLong);
  // Undo takes back the typing only: no record of the refused join is left.
  Commands undo;
  undo.Op(kOpUndo).End();
  api->ExecuteKernelCommands(undo.Data(), &view);
  EXPECT_EQ(k.doc.LineCount(), 1);
  EXPECT_EQ(k.doc.Line(1)->text, "");
  api->DestroyKernelInstance(view.status);
  api->free(api);
}

TEST(Typing, SetIndentWritesTabsThenSpacesWithOptimalFill) {
  TestKernel t;
  int16_t every4[] = {0, 4};
  Commands set;
  set.Op(kOpSetTabStops).Ptr(every4).End();
  t.Run(set);
  t.Load("\t\t x");
  t.Run(set);
  Commands enter;
  enter.GoTo(12, 1).Type('\r').End();
  t.Run(enter);
  EXPECT_EQ(t.K().doc.Line(2)->text, "\t\t ");
  EXPECT_EQ(t.Cursor().column, 10);
}

TEST(Typing, LeavingALineStripsTrailingBlanksAndRefillsTheIndentation) {
  TestKernel t;
  t.Load("\r\ny");
  Commands c;
  c.Typed("        ab  ").GoTo(1, 2).End();
  t.Run(c);
  // Eight spaces reach column 9: one tab with stops every 8; the blanks after ab go.
  EXPECT_EQ(t.K().doc.Line(1)->text, "\tab");
  Commands keep;
  keep.GoTo(11, 1).Typed("  ").Op(kOpCursorDown).End();
  t.K().options |= kOptKeepTrailingBlanks;
  t.Run(keep);
  EXPECT_EQ(t.K().doc.Line(1)->text, "\tab  ");
}

TEST(Typing, InsertInlineTypesLinesWithRealTabsAndKeepsBlanks) {
  TestKernel t;
  t.K().options &= ~kOptAutoIndent;
  Commands c;
  c.Op(kOpInsertInline).Text("a\tb  \r\nc").End();
  t.Run(c);
  EXPECT_EQ(t.Lines(), "a\tb  \nc");
  EXPECT_EQ(t.K().options & kOptOptimalFill, kOptOptimalFill);  // restored
}

}  // namespace
}  // namespace edit_kernel
