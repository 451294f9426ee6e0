// The fixed command strings on a real kernel: inserting, fetching the block
// text with exact buffer bounds, state questions, undo and its clearing,
// block type and syntax.
#include "ide/editor/kernel/kernel_shortcuts.h"

#include <gtest/gtest.h>

#include <string>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Gives each test its own kernel holding three CRLF-ended lines, and the execute entry taken from
// that kernel's API table.
class Shortcuts : public testing::Test {
 protected:
  void SetUp() override {
    t.Load("first line\r\nsecond line\r\nthird\r\n");
    execute = t.api->ExecuteKernelCommands;
  }
  // Marks from (column, line) to (column, line) and shows the block.
  void Mark(int c1, int l1, int c2, int l2) {
    // Each marker is set where the preceding GoTo left the cursor, so the cursor ends at (c2, l2).
    // The end column is not part of the block.
    Commands commands;
    commands.GoTo(c1, l1).Op(kOpMarkerSlot).U8(0x12).GoTo(c2, l2).Op(kOpMarkerSlot).U8(0x13).Op(kOpHighlightBlock)
        .End();
    t.Run(commands);
  }
  TestKernel t;
  ExecuteEntry execute = nullptr;
};

TEST_F(Shortcuts, BlockTextWithinTheBufferGiven) {
  EXPECT_EQ(GetKernelTextLength(execute, &t.view), 0u) << "no block";
  // Filled beforehand, so an empty result proves that the terminator was written; 4 bytes is size
  // 3 plus 1.
  char empty[4] = "xyz";
  EXPECT_TRUE(GetKernelText(3, empty, execute, &t.view));
  EXPECT_STREQ(empty, "") << "nothing to deliver still terminates";
  Mark(1, 1, 4, 2);  // "first line\r\nsec"
  EXPECT_EQ(GetKernelTextLength(execute, &t.view), 15u);
  // Covers no room, cut texts, the exact length (10 + 2 + 3 = 15) and more room than text.
  for (uint32_t size : {0u, 1u, 5u, 15u, 40u}) {
    // The 8 spare bytes keep buffer[end + 1] in range even for size 0 and show any write past the
    // terminator.
    std::string buffer(size + 8, '#');
    EXPECT_TRUE(GetKernelText(size, buffer.data(), execute, &t.view));
    std::string expected = std::string("first line\r\nsec").substr(0, size);
    EXPECT_EQ(std::string(buffer.c_str()), expected) << size;
    size_t end = std::min<size_t>(size, 15);
    EXPECT_EQ(buffer[end + 1], '#') << "nothing past the terminator";
    EXPECT_EQ(buffer[end], '\0');
  }
}

TEST_F(Shortcuts, StateQuestions) {
  EXPECT_FALSE(KernelStateIs(8, execute, &t.view));
  Mark(1, 1, 6, 1);
  EXPECT_TRUE(KernelStateIs(8, execute, &t.view)) << "shown highlighted";
  Commands inside;
  inside.GoTo(3, 1).Ret();
  t.Run(inside);
  EXPECT_TRUE(KernelStateIs(14, execute, &t.view)) << "cursor in the block";
  Commands outside;
  // Same column as the inside case but a line lower, so only the line puts the cursor outside.
  outside.GoTo(3, 2).Ret();
  t.Run(outside);
  EXPECT_FALSE(KernelStateIs(14, execute, &t.view));
  // 2 is kBlockColumn, which differs from the initial kBlockNonInclusive, so reading it back
  // proves the change.
  SetKernelBlockType(2, execute, &t.view);
  EXPECT_EQ(GetKernelBlockType(execute, &t.view), 2);
  EXPECT_EQ(GetKernelSyntax(execute, &t.view), 0);
}

TEST_F(Shortcuts, InsertingUndoingAndClearingTheHistory) {
  Commands at;
  at.GoTo(1, 3).End();
  t.Run(at);
  // Set by hand, so the clearing shows without running a search.
  t.K().matchActive = 1;
  // The mask keeps the KernelResult bits and drops the status bytes in bits 8 to 15.
  EXPECT_EQ(InsertKernelText("", execute, &t.view) & 0xFF, 0);
  EXPECT_EQ(t.K().matchActive, 0) << "an empty text still clears the match";
  EXPECT_EQ(t.Lines(), "first line\nsecond line\nthird");
  InsertKernelText("new ", execute, &t.view);
  RunKernelEnd(execute, &t.view);
  EXPECT_EQ(t.Lines(), "first line\nsecond line\nnew third");
  KernelUndo(execute, &t.view);
  EXPECT_EQ(t.Lines(), "first line\nsecond line\nthird");
  KernelRedo(execute, &t.view);
  EXPECT_EQ(t.Lines(), "first line\nsecond line\nnew third");
  uint32_t limit = t.K().undoLimit;
  ClearKernelUndo(execute, &t.view);
  EXPECT_EQ(t.K().undoLimit, limit) << "the limit is set back";
  KernelUndo(execute, &t.view);
  EXPECT_EQ(t.Lines(), "first line\nsecond line\nnew third") << "nothing left to undo";
  Mark(1, 1, 1, 2);
  ClearMatchAndDeleteBlock(execute, &t.view);
  EXPECT_EQ(t.Lines(), "second line\nnew third");
}

}  // namespace
}  // namespace edit_kernel
