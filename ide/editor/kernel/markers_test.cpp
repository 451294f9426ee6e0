// Markers follow edits; client position lists lose entries inside deleted
// multi-line ranges; blocks are marked by extension, dropped or replaced by
// typing; bookmarks stay with their text.
#include <gtest/gtest.h>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Checks the marker table directly and then the block and bookmark commands built on it. The
// fixture tests run Markers on a bare storage and compare positions after single adjustments. The
// later tests load text into a TestKernel, run command strings and read back text, spans and
// bookmarks, often after an undo. Positions are written {column, line}, with offsets from 0 in
// markers and columns from 1 for GoTo and the cursor.
class MarkerFixture : public testing::Test {
 protected:
  IDEEditAPI *api = GetStandardEditKernelApi();
  Storage storage{api};
  ~MarkerFixture() override { api->free(api); }
};

#pragma pack(push, 1)
// Packed to match the layout Adjust reads: the line directly after the two column bytes, 6 bytes
// per entry. Default alignment would put padding between them.
struct ClientEntry {
  uint16_t column;
  int32_t line;
};
struct ClientList {
  uint16_t count;
  ClientEntry entries[1];
};
#pragma pack(pop)

TEST_F(MarkerFixture, InsertedCharactersMoveMarkersAtOrAfterTheInsertion) {
  Markers markers(storage);
  int32_t at = markers.Add({4, 7}), before = markers.Add({3, 7});
  markers.CharsInserted({4, 7}, 3);
  EXPECT_EQ(markers.Get(at), (TextPos{7, 7}));
  EXPECT_EQ(markers.Get(before), (TextPos{3, 7}));
}

// The split at offset 4 leaves 6 - 4 = 2 on the new line; the marker further down changes only its
// line.
TEST_F(MarkerFixture, ASplitMovesTheRestOfTheLineAndTheLinesBelow) {
  Markers markers(storage);
  int32_t rest = markers.Add({6, 7}), below = markers.Add({0, 9});
  markers.LineSplit({4, 7});
  EXPECT_EQ(markers.Get(rest), (TextPos{2, 8}));
  EXPECT_EQ(markers.Get(below), (TextPos{0, 10}));
}

void CountCall(void *, void *user) { ++*static_cast<int *>(user); }

TEST_F(MarkerFixture, AMultiLineDeletionCollapsesMarkersAndLosesClientEntries) {
  Markers markers(storage);
  // One marker for each case: inside the range, behind it on its last line, and on a line below,
  // where 12 - 2 gives 10.
  int32_t inside = markers.Add({4, 6}), tail = markers.Add({9, 7}), later = markers.Add({1, 12});
  ClientList list{1, {{5, 6}}};  // column 5 is offset 4 (columns are 1-based here)
  int calls = 0;
  markers.AddClientList(&list, -7, 0, 0, sizeof(ClientEntry), CountCall, &calls);
  markers.RangeDeleted({2, 5}, {3, 7});
  EXPECT_EQ(markers.Get(inside), (TextPos{2, 5}));
  EXPECT_EQ(markers.Get(tail), (TextPos{8, 5}));
  EXPECT_EQ(markers.Get(later), (TextPos{1, 10}));
  // The braces make a copy, because EXPECT_EQ takes references and the packed field may be
  // unaligned.
  EXPECT_EQ(int32_t{list.entries[0].line}, -7);
  EXPECT_EQ(calls, 1);
}

TEST_F(MarkerFixture, TheSixtyFifthMarkerTakesANewBlockAndItsRemovalFreesIt) {
  Markers markers(storage);
  // The six fixed slots and these 58 markers fill the first block, which is part of the Markers
  // object, so the next Add has to allocate.
  for (int i = 0; i < 64 - kFirstDynamicMarker; ++i) markers.Add({0, 1});
  uint32_t oneBlock = storage.BytesInUse();
  int32_t extra = markers.Add({0, 2});
  EXPECT_GT(storage.BytesInUse(), oneBlock);
  EXPECT_EQ(markers.Get(extra), (TextPos{0, 2}));
  markers.Remove(extra);
  EXPECT_EQ(storage.BytesInUse(), oneBlock);
  EXPECT_EQ(markers.Get(extra), (TextPos{}));
  // Removing the newest marker also gives its number back.
  EXPECT_EQ(markers.NextId(), extra);
}

TEST(MarkedBlock, ExtendingOverThreeCharactersMarksThem) {
  TestKernel t;
  t.Load("abcdef");
  Commands c;
  // Starting an extension with no marked block hides it, so kOpHighlightBlock is needed before the
  // block shows.
  c.Op(kOpExtendBlockBeg).Op(kOpCursorRight).Op(kOpCursorRight).Op(kOpCursorRight).Op(kOpExtendBlockEnd)
      .Op(kOpHighlightBlock).End();
  t.Run(c);
  EXPECT_EQ(t.BlockText(), "abc");
  EXPECT_EQ(t.K().GetBlockSpan().start, (TextPos{0, 1}));
  EXPECT_EQ(t.K().GetBlockSpan().end, (TextPos{3, 1}));
}

TEST(MarkedBlock, TypingAtANonPersistentBlockDropsItOrReplacesItsText) {
  for (bool replaces : {false, true}) {
    TestKernel t;
    t.Load("abcdef");
    // A persistent block is left alone by typing, so the option has to be off for either outcome.
    t.K().options &= ~kOptPersistentBlocks;
    if (replaces) t.K().options |= kOptTypingReplacesBlock;
    Commands mark;
    mark.Op(kOpExtendBlockBeg).Op(kOpCursorRight).Op(kOpCursorRight).Op(kOpExtendBlockEnd)
        .Op(kOpHighlightBlock).End();
    t.Run(mark);
    Commands type;
    type.Type('X').End();
    t.Run(type);
    // Replacing deletes "ab" and puts X at the start; dropping keeps the text and inserts X at the
    // cursor, after "ab".
    EXPECT_EQ(t.Lines(), replaces ? "Xcdef" : "abXcdef");
    EXPECT_FALSE(t.K().BlockMarked());
    Commands undo;
    // A single undo must bring back both the typed character and the replaced text.
    undo.Op(kOpUndo).End();
    t.Run(undo);
    EXPECT_EQ(t.Lines(), "abcdef");
  }
}

TEST(MarkedBlock, BlockTypeTwoTurnsAStreamBlockIntoColumns) {
  TestKernel t;
  t.Load("0123456789\r\n0123456789\r\n0123456789\r\n0123456789\r\n0123456789\r\n0123456789\r\n0123456789\r\n0123456789");
  Commands mark;
  // The start is set at column 9 and the end at column 3, so the switch to columns has to swap
  // them.
  mark.GoTo(9, 3).Op(kOpMarkerSlot).U8(0x12).GoTo(3, 5).Op(kOpMarkerSlot).U8(0x13).Op(kOpHighlightBlock)
      .Op(kOpSetBlockType).U8(kBlockColumn).End();
  t.Run(mark);
  BlockSpan span = t.K().GetBlockSpan();
  EXPECT_EQ(span.isColumn, 1);
  EXPECT_EQ(span.start, (TextPos{3, 3}));
  EXPECT_EQ(span.end, (TextPos{9, 5}));
  Commands undo;
  undo.Op(kOpUndo).End();
  t.Run(undo);
  EXPECT_EQ(t.K().blockType, kBlockNonInclusive);
}

TEST(Bookmarks, FollowTheirLineIntoAJoinAndBackOnUndo) {
  TestKernel t;
  t.Load("abc\r\ndefg\r\nhij");
  Commands set;
  set.GoTo(3, 2).Op(kOpSetMark).I16(1).GoTo(2, 3).Op(kOpSetMark).I16(2).End();
  t.Run(set);
  Commands join;
  // Deleting at column 4, just past "abc", removes the line break and joins the lines.
  join.Group().GoTo(4, 1).Op(kOpDeleteChar).End();
  t.Run(join);
  ASSERT_EQ(t.Lines(), "abcdefg\nhij");
  // The mark moves by the length of "abc", 2 + 3 = 5, and the one below only goes up a line; undo
  // splits at 3 and restores both.
  EXPECT_EQ(t.K().doc.Get(static_cast<int32_t>(t.K().bookmarks[1])), (TextPos{5, 1}));
  EXPECT_EQ(t.K().doc.Get(static_cast<int32_t>(t.K().bookmarks[2])), (TextPos{1, 2}));
  Commands undo;
  undo.Group().Op(kOpUndo).End();
  t.Run(undo);
  EXPECT_EQ(t.K().doc.Get(static_cast<int32_t>(t.K().bookmarks[1])), (TextPos{2, 2}));
  EXPECT_EQ(t.K().doc.Get(static_cast<int32_t>(t.K().bookmarks[2])), (TextPos{1, 3}));
}

TEST(Bookmarks, StayWithTheirTextAcrossEdits) {
  TestKernel t;
  t.Load("one\r\ntwo\r\nthree");
  Commands set;
  set.GoTo(3, 3).Op(kOpSetMark).I16(4).End();
  t.Run(set);
  Commands edit;
  edit.GoTo(1, 1).Typed("new\r").End();
  t.Run(edit);
  Commands go;
  go.Op(kOpMoveToMark).I16(4).End();
  EXPECT_EQ(t.Run(go), 0);
  EXPECT_EQ(t.Cursor(), (TextPos{3, 4}));
  Commands unset;
  unset.Op(kOpMoveToMark).I16(5).End();
  // The failure of the unset bookmark arrives in the second byte of the result.
  EXPECT_EQ(t.Run(unset), 1 << 8);
  uint32_t id = 0;
  Commands ask;
  ask.Op(kOpGetMarkId).U8(4).Ptr(&id).End();
  t.Run(ask);
  // The command yields the marker's number, not the bookmark's, so it cannot be one of the fixed
  // slots.
  EXPECT_GE(id, static_cast<uint32_t>(kFirstDynamicMarker));
}

}  // namespace
}  // namespace edit_kernel
