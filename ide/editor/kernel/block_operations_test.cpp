// The block commands: deleting, moving, copying (also from another kernel)
// and changing case, each with its undo and redo, and random block sessions
// whose every step must undo back to the text before it and redo forward
// again byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Marks a block of a type from (column, line) to (column, line) and shows it.
void MarkBlock(TestKernel &t, uint8_t type, int startColumn, int startLine, int endColumn, int endLine) {
  Commands c;
  c.Op(kOpSetBlockType).U8(type).GoTo(startColumn, startLine).Op(kOpMarkerSlot).U8(0x10 + kSlotBlockStart);
  c.GoTo(endColumn, endLine).Op(kOpMarkerSlot).U8(0x10 + kSlotBlockEnd).Op(kOpHighlightBlock).End();
  t.Run(c);
}

uint16_t RunOne(TestKernel &t, uint8_t opcode, int column = 0, int line = 0) {
  Commands c;
  if (line) c.GoTo(column, line);
  c.Op(opcode);
  if (opcode == kOpDeleteBlock) c.U8(0);
  c.End();
  return t.Run(c);
}

// The block's text with '\n' line ends; a column block's rows without the
// line end the writer puts after the last.
std::string BlockLines(TestKernel &t) {
  std::string text = t.BlockText(), lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  if (t.K().blockType == kBlockColumn && !lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}

void Undo(TestKernel &t) {
  Commands c;
  c.Op(kOpUndo).End();
  t.Run(c);
}

void Redo(TestKernel &t) {
  Commands c;
  c.Op(kOpRedo).End();
  t.Run(c);
}

TestKernel &Persistent(TestKernel &t) {
  t.K().options |= kOptPersistentBlocks;
  return t;
}

struct BlockCase {
  const char *name;
  const char *start;
  uint8_t type;
  int startColumn, startLine, endColumn, endLine;
  uint8_t opcode;
  int column, line;  // cursor for the command
  const char *expected;
  const char *block;  // the block's text afterwards ("" when none is marked)
};

class BlockTable : public testing::TestWithParam<BlockCase> {};

// Each command gives its text and block, one undo gives the text back, and
// one redo the command's text again.
TEST_P(BlockTable, DoesUndoesAndRedoes) {
  const BlockCase &each = GetParam();
  TestKernel t;
  t.Load(each.start);
  Persistent(t);
  std::string before = t.Text();
  MarkBlock(t, each.type, each.startColumn, each.startLine, each.endColumn, each.endLine);
  EXPECT_EQ(RunOne(t, each.opcode, each.column, each.line), 0);
  EXPECT_EQ(t.Lines(), each.expected);
  EXPECT_EQ(t.K().BlockMarked() ? BlockLines(t) : std::string(), each.block);
  std::string after = t.Text();
  Undo(t);
  EXPECT_EQ(t.Text(), before);
  Redo(t);
  EXPECT_EQ(t.Text(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, BlockTable,
    testing::Values(
        BlockCase{"DeleteStream", "abcdef", kBlockNonInclusive, 2, 1, 5, 1, kOpDeleteBlock, 0, 0, "aef", ""},
        BlockCase{"DeleteInclusiveAcrossLines", "abc\r\ndef", kBlockInclusive, 2, 1, 1, 2, kOpDeleteBlock, 0, 0, "aef",
                  ""},
        BlockCase{"DeleteLines", "a\r\nb\r\nc", kBlockLine, 1, 1, 1, 2, kOpDeleteBlock, 0, 0, "c", ""},
        // The tab before the left edge turns into spaces: the rest keeps its columns.
        BlockCase{"DeleteColumnThroughATab", "a\tbcd\r\nxyzuvwxyz", kBlockColumn, 4, 1, 9, 2, kOpDeleteBlock, 0, 0,
                  "a  cd\nxyz", ""},
        BlockCase{"CopyStream", "abc def", kBlockNonInclusive, 1, 1, 4, 1, kOpCopyBlock, 8, 1, "abc defabc", "abc"},
        BlockCase{"MoveStreamRight", "abc def", kBlockNonInclusive, 1, 1, 4, 1, kOpMoveBlock, 8, 1, " defabc", "abc"},
        BlockCase{"MoveStreamLeft", "abc def", kBlockNonInclusive, 5, 1, 8, 1, kOpMoveBlock, 1, 1, "defabc ", "def"},
        BlockCase{"MoveAcrossLines", "ab\r\ncd\r\nef", kBlockNonInclusive, 2, 1, 2, 2, kOpMoveBlock, 2, 3,
                  "ad\neb\ncf", "b\nc"},
        // A line block goes in at the start of the cursor's line.
        BlockCase{"CopyLineBlock", "one\r\ntwo\r\nthree", kBlockLine, 1, 1, 1, 1, kOpCopyBlock, 3, 3,
                  "one\ntwo\none\nthree", "one\n"},
        BlockCase{"MoveLineBlockDown", "one\r\ntwo\r\nthree", kBlockLine, 1, 1, 1, 1, kOpMoveBlock, 1, 3,
                  "two\none\nthree", "one\n"},
        BlockCase{"CopyColumns", "abcd\r\nefgh", kBlockColumn, 2, 1, 3, 2, kOpCopyBlock, 6, 1, "abcd bc\nefgh fg",
                  "bc\nfg"},
        BlockCase{"MoveColumnsDown", "abcd\r\nefgh\r\n\r\n", kBlockColumn, 2, 1, 3, 2, kOpMoveBlock, 1, 3,
                  "ad\neh\nbc\nfg", "bc\nfg"},
        // Copying a stream block past the end of a line pads it with spaces first.
        BlockCase{"CopyPastTheEnd", "ab\r\nxy", kBlockNonInclusive, 1, 2, 3, 2, kOpCopyBlock, 5, 1, "ab  xy\nxy", "xy"},
        BlockCase{"UpperCase", "abc Def", kBlockNonInclusive, 2, 1, 6, 1, kOpUpperCaseBlock, 0, 0, "aBC Def", "BC D"},
        BlockCase{"LowerCaseColumns", "ABC\r\nDEF", kBlockColumn, 2, 1, 2, 2, kOpLowerCaseBlock, 0, 0, "AbC\nDeF",
                  "b\ne"},
        BlockCase{"ExchangeCase", "aB1", kBlockInclusive, 1, 1, 3, 1, kOpToggleCase, 0, 0, "Ab1", "Ab1"}),
    [](const testing::TestParamInfo<BlockCase> &info) { return std::string(info.param.name); });

// A copy the line store cannot hold whole is refused whole with the
// kernel's out-of-memory result: the text stays as it was, and the undo
// history keeps the edits before it, which UnDo still takes back.
TEST(BlockOperations, ACopyTheStoreCannotHoldChangesNothing) {
  TestKernel t;
  // Three short lines to a page as lines go in, a dozen once the pages
  // are merged: the text loads, but a copy of all of it cannot go in.
  t.K().doc.SetPageSize(256);
  const int count = 2900;
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(10000 + i) + "\r\n";
  ASSERT_EQ(t.Load(text), 0);
  Persistent(t);
  Commands typed;
  typed.GoTo(1, 1).Op(kOpInsertInline).Text("x").End();
  ASSERT_EQ(t.Run(typed), 0);
  const std::string before = t.Text();
  MarkBlock(t, kBlockLine, 1, 1, 1, count);
  Commands there;
  there.GoTo(1, count).End();
  t.Run(there);
  EXPECT_EQ(RunOne(t, kOpCopyBlock) & kResultOutOfMemory, kResultOutOfMemory);
  EXPECT_EQ(t.Text(), before);
  // Undo steps back through the block's marking to the typed x, and past it
  // to the text as loaded; no step shows a part of the copy.
  for (int step = 0; step < 10 && t.Text() != text; ++step) {
    Undo(t);
    const std::string now = t.Text();
    ASSERT_TRUE(now == before || now == text) << "step " << step;
  }
  EXPECT_EQ(t.Text(), text);
}

TEST(BlockOperations, MovingIntoTheBlockDoesNothing) {
  for (int column : {1, 2, 4}) {  // its start, inside, its end
    TestKernel t;
    t.Load("abc def");
    Persistent(t);
    MarkBlock(t, kBlockNonInclusive, 1, 1, 4, 1);
    uint32_t groups = t.K().undoGroups;
    EXPECT_EQ(RunOne(t, kOpMoveBlock, column, 1), 0);
    EXPECT_EQ(t.Lines(), "abc def") << column;
    EXPECT_EQ(t.K().undoGroups, groups + 1) << "only the cursor move is recorded";
  }
}

// The target rows run one line past the end: a line is appended first, and
// one undo removes the copy and that line again.
TEST(BlockOperations, ColumnCopyAtTheSecondLastLineAppendsALine) {
  TestKernel t;
  t.Load("abc\r\ndef\r\nghi\r\njkl");
  Persistent(t);
  std::string before = t.Text();
  MarkBlock(t, kBlockColumn, 1, 1, 1, 3);
  RunOne(t, kOpCopyBlock, 4, 3);
  EXPECT_EQ(t.Lines(), "abc\ndef\nghia\njkld\n   g");
  EXPECT_EQ(BlockLines(t), "a\nd\ng");
  Undo(t);
  EXPECT_EQ(t.Text(), before);
  EXPECT_EQ(t.K().doc.LineCount(), 4);
}

TEST(BlockOperations, UndoOfAMoveShowsTheBlockAgainAndRedoMovesItOnceMore) {
  TestKernel t;
  t.Load("one two three");
  Persistent(t);
  MarkBlock(t, kBlockNonInclusive, 5, 1, 9, 1);
  RunOne(t, kOpMoveBlock, 1, 1);
  EXPECT_EQ(t.Lines(), "two one three");
  t.K().options |= kOptBlockHidden;
  Undo(t);
  EXPECT_EQ(t.Lines(), "one two three");
  EXPECT_TRUE(t.K().BlockMarked());
  EXPECT_EQ(BlockLines(t), "two ");
  Redo(t);
  EXPECT_EQ(t.Lines(), "two one three");
}

TEST(BlockOperations, ProtectedLinesRefuseWithStatus255) {
  TestKernel t;
  t.Load("locked\r\nfree");
  Persistent(t);
  Commands protect;
  protect.Op(kOpSetLineValue).I32(1).I16(kProtectedLineBit).End();
  t.Run(protect);
  MarkBlock(t, kBlockNonInclusive, 1, 1, 3, 2);
  EXPECT_EQ(RunOne(t, kOpDeleteBlock), kStatusProtected << 8);
  EXPECT_EQ(RunOne(t, kOpMoveBlock, 5, 2), kStatusProtected << 8);
  EXPECT_EQ(RunOne(t, kOpUpperCaseBlock), kStatusProtected << 8);
  EXPECT_EQ(RunOne(t, kOpCopyBlock, 2, 1), kStatusProtected << 8);
  EXPECT_EQ(RunOne(t, kOpCopyBlock, 5, 2), 0);  // only the cursor's line counts for a copy
  EXPECT_EQ(t.Lines(), "locked\nfreelocked\nfr");
}

TEST(BlockOperations, WithoutAShownBlockNothingHappens) {
  TestKernel t;
  t.Load("abc");
  Persistent(t);
  MarkBlock(t, kBlockNonInclusive, 1, 1, 3, 1);
  Commands hide;
  hide.Op(kOpHideBlock).End();
  t.Run(hide);
  for (uint8_t opcode : {kOpDeleteBlock, kOpCopyBlock, kOpMoveBlock, kOpUpperCaseBlock}) {
    EXPECT_EQ(RunOne(t, opcode, 4, 1), 0);
    EXPECT_EQ(t.Lines(), "abc");
  }
}

TEST(BlockOperations, DeleteTempBlockTakesTheSpanBetweenTheTemporaryMarkers) {
  TestKernel t;
  t.Load("abcdef");
  Commands c;
  c.Op(kOpSetMarker).I32(kSlotTempStart).I16(1).I32(1).Op(kOpSetMarker).I32(kSlotTempEnd).I16(4).I32(1);
  c.Op(kOpDeleteBlock).U8(1).End();
  t.Run(c);
  EXPECT_EQ(t.Lines(), "aef");
  Undo(t);
  EXPECT_EQ(t.Lines(), "abcdef");
}

TEST(BlockOperations, AnotherKernelsBlockGoesInAtTheCursorAndBecomesTheBlock) {
  TestKernel source, t;
  source.Load("xx hello\r\nworld yy");
  Persistent(source);
  MarkBlock(source, kBlockNonInclusive, 4, 1, 6, 2);
  t.Load("[]");
  Persistent(t);
  Commands c;
  c.GoTo(2, 1).Op(kOpInsertOtherBlock).Ptr(&source.view).End();
  t.Run(c);
  EXPECT_EQ(t.Lines(), "[hello\nworld]");
  EXPECT_EQ(BlockLines(t), "hello\nworld");
  Undo(t);
  EXPECT_EQ(t.Lines(), "[]");
  // A column block goes in row by row, padding the rows to the cursor's column.
  MarkBlock(source, kBlockColumn, 1, 1, 2, 2);
  Commands again;
  again.GoTo(4, 1).Op(kOpInsertOtherBlock).Ptr(&source.view).End();
  t.Run(again);
  EXPECT_EQ(t.Lines(), "[] xx\n   wo");
  EXPECT_EQ(t.K().blockType, kBlockColumn);
  Undo(t);
  EXPECT_EQ(t.Lines(), "[]");
  EXPECT_EQ(source.Lines(), "xx hello\nworld yy");
}

TEST(BlockOperations, ACopyThatWouldMakeALineTooLongIsRefused) {
  TestKernel t;
  t.Load(std::string(1000, 'a') + "\r\n" + std::string(30, 'b'));
  Persistent(t);
  MarkBlock(t, kBlockNonInclusive, 1, 2, 31, 2);
  int told = 0;
  t.K().listeners[0] = {kNotifyLineTooLong, [](void *user, uint16_t, KernelStatus *) { ++*static_cast<int *>(user); },
                        &told};
  RunOne(t, kOpCopyBlock, 1001, 1);
  EXPECT_EQ(t.K().doc.Line(1)->text.size(), 1000u);
  EXPECT_EQ(told, 1);
}

// Random block sessions: every string is one undo group; undoing them one by
// one must give back each earlier text byte for byte, and redoing them the
// later ones, whatever the block type, its place and the cursor.
TEST(BlockOperations, RandomSessionsUndoAndRedoStepByStep) {
  std::mt19937 random(931);
  const uint8_t operations[] = {kOpCopyBlock, kOpMoveBlock, kOpDeleteBlock, kOpUpperCaseBlock, kOpLowerCaseBlock,
                                kOpToggleCase, kOpTypeChar, kOpDeleteChar, kOpInsertOtherBlock};
  // The other kernel whose block InsertOtherBlock copies: a stream block
  // over two lines, or a column block.
  TestKernel other;
  other.Load("Other TEXT\r\n\tmore\there\r\nend");
  Persistent(other);
  for (int session = 0; session < 120; ++session) {
    TestKernel t(session % 2 ? 80 : 0);  // tiny pages on every other session
    t.Load("first Line\r\n\tsecond\twith TABS\r\n    third\n\nlast\r\nmore text here\r\n");
    t.K().options = (t.K().options | kOptPersistentBlocks) & ~kOptGroupUndo;
    Commands limit;
    limit.Op(kOpSetUndoLimit).I32(10000).End();
    t.Run(limit);
    std::vector<std::string> texts{t.Text()};
    std::string trail;
    for (int step = 0; step < 30; ++step) {
      int lines = t.K().doc.LineCount();
      auto line = [&] { return 1 + static_cast<int>(random() % static_cast<unsigned>(lines)); };
      auto column = [&] { return 1 + static_cast<int>(random() % 24); };
      int l1 = line(), l2 = line();
      MarkBlock(t, static_cast<uint8_t>(random() % 4), column(), std::min(l1, l2), column(), std::max(l1, l2));
      // Leaving a line drops its trailing blanks: a step of its own.
      if (t.Text() != texts.back()) texts.push_back(t.Text());
      uint8_t opcode = operations[random() % std::size(operations)];
      Commands c;
      c.GoTo(column(), line()).Op(opcode);
      if (opcode == kOpDeleteBlock) c.U8(0);
      if (opcode == kOpTypeChar) c.U8(static_cast<uint8_t>("aZ\r "[random() % 4]));
      if (opcode == kOpInsertOtherBlock) {
        MarkBlock(other, static_cast<uint8_t>(random() % 4), 1 + static_cast<int>(random() % 6), 1,
                  1 + static_cast<int>(random() % 12), 2);
        c.Ptr(&other.view);
      }
      c.End();
      t.Run(c);
      trail += std::string(kOpcodeInfo[opcode].name) + " ";
      std::string now = t.Text();
      if (now == texts.back()) continue;
      // The step undone and redone at once.
      Undo(t);
      ASSERT_EQ(t.Text(), texts.back()) << "session " << session << " undoing " << trail;
      Redo(t);
      ASSERT_EQ(t.Text(), now) << "session " << session << " redoing " << trail;
      texts.push_back(now);
    }
    // Undo back to the loaded text, meeting every text on the way.
    size_t at = texts.size() - 1;
    for (int walk = 0; walk < 200 && at > 0; ++walk) {
      Undo(t);
      std::string now = t.Text();
      if (now == texts[at]) continue;
      ASSERT_EQ(now, texts[at - 1]) << "session " << session << " after " << trail;
      --at;
    }
    ASSERT_EQ(at, 0u) << "session " << session;
    for (int walk = 0; walk < 200 && at + 1 < texts.size(); ++walk) {
      Redo(t);
      std::string now = t.Text();
      if (now == texts[at]) continue;
      ASSERT_EQ(now, texts[at + 1]) << "session " << session << " redo after " << trail;
      ++at;
    }
    ASSERT_EQ(at + 1, texts.size()) << "session " << session;
  }
}

}  // namespace
}  // namespace edit_kernel

namespace edit_kernel {
namespace {

bool refuseAllocations = false;
void *RefusingAllocate(uint32_t bytes) { return refuseAllocations ? nullptr : std::malloc(bytes); }

// When the allocator gives up in the middle of block commands (undo chunks,
// marker blocks), each command either completes with its records or ends
// with result bit 4 before changing the text: undoing everything afterwards
// gives back the loaded text.
TEST(BlockOperations, AnAllocationFailureLeavesTextAndUndoInStep) {
  std::mt19937 random(7);
  for (int session = 0; session < 40; ++session) {
    IDEEditAPI *standard = GetStandardEditKernelApi();
    IDEEditAPI *api = GetEditKernelApi(1, standard->isBlank, standard->isWordChar, standard->isUpper,
                                       standard->toLower, standard->toUpper, standard->move, standard->free,
                                       RefusingAllocate, kEditKernelVersion);
    standard->free(standard);
    KernelView view(25, 80);
    ASSERT_TRUE(api->CreateKernelInstance(0, &view, api));
    auto run = [&](Commands &c) { return api->ExecuteKernelCommands(c.Data(), &view); };
    std::string loaded = "alpha beta\r\ngamma\tdelta\r\nepsilon\r\nzeta eta theta\r\n";
    StringSource source{loaded};
    Commands load;
    load.Op(kOpLoadText).Ptr(reinterpret_cast<const void *>(&ReadFromString)).Ptr(&source).End();
    run(load);
    Commands limit;
    limit.Op(kOpSetUndoLimit).I32(100000).End();
    run(limit);
    KernelOf(view).options = (KernelOf(view).options | kOptPersistentBlocks | kOptKeepTrailingBlanks) & ~kOptGroupUndo;
    const uint8_t operations[] = {kOpCopyBlock, kOpMoveBlock, kOpDeleteBlock, kOpUpperCaseBlock, kOpToggleCase};
    int failures = 0;
    for (int step = 0; step < 400 && failures < 3; ++step) {
      Commands c;
      c.Op(kOpSetBlockType).U8(static_cast<uint8_t>(random() % 4));
      c.GoTo(1 + static_cast<int>(random() % 10), 1 + static_cast<int>(random() % 4));
      c.Op(kOpMarkerSlot).U8(0x10 + kSlotBlockStart);
      c.GoTo(1 + static_cast<int>(random() % 10), 1 + static_cast<int>(random() % 4));
      c.Op(kOpMarkerSlot).U8(0x10 + kSlotBlockEnd).Op(kOpHighlightBlock);
      c.GoTo(1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 5));
      uint8_t opcode = operations[random() % std::size(operations)];
      c.Op(opcode);
      if (opcode == kOpDeleteBlock) c.U8(0);
      c.End();
      refuseAllocations = step > 20 && random() % 4 == 0;
      if (run(c) & kResultOutOfMemory) ++failures;
      refuseAllocations = false;
    }
    Commands undo;
    undo.Op(kOpUndo).End();
    for (int i = 0; i < 3000 && KernelOf(view).undo.CanUndo(); ++i) run(undo);
    std::string text;
    Commands write;
    write.Op(kOpWriteText).Ptr(reinterpret_cast<const void *>(&AppendToString)).Ptr(&text).U8(1).End();
    run(write);
    EXPECT_EQ(text, loaded) << "session " << session << " with " << failures << " failures";
    api->DestroyKernelInstance(view.status);
    api->free(api);
  }
}

}  // namespace
}  // namespace edit_kernel
