// Undo and redo through command strings: groups, group undo and its class
// barrier, macro brackets, the group limit, dropped redo records, save marks,
// and records that straddle chunk boundaries.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

void RunString(TestKernel &t, Commands c) { t.Run(c); }

void TypeCommand(TestKernel &t, const std::string &text) {
  Commands c;
  c.Group().Typed(text).End();
  t.Run(c);
}

void UndoOnce(TestKernel &t) {
  Commands c;
  c.Group().Op(kOpUndo).End();
  t.Run(c);
}

void RedoOnce(TestKernel &t) {
  Commands c;
  c.Group().Op(kOpRedo).End();
  t.Run(c);
}

TEST(Undo, OneUndoTakesBackOneCommand) {
  TestKernel t;
  t.K().options &= ~kOptGroupUndo;
  TypeCommand(t, "a");
  TypeCommand(t, "b");
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "a");
  EXPECT_EQ(t.Cursor().column, 2);
  RedoOnce(t);
  EXPECT_EQ(t.Lines(), "ab");
}

TEST(Undo, GroupUndoMergesCommandsOfOneClass) {
  TestKernel t;
  t.K().options |= kOptGroupUndo;
  TypeCommand(t, "a");
  TypeCommand(t, "b");
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "");
  RedoOnce(t);
  EXPECT_EQ(t.Lines(), "ab");
}

TEST(Undo, ACommandOfClassNoneStopsAMergedUndo) {
  TestKernel t;
  t.K().options |= kOptGroupUndo;
  TypeCommand(t, "a");
  RunString(t, std::move(Commands().Group().Op(kOpHighlightBlock).End()));
  TypeCommand(t, "b");
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "a");
  UndoOnce(t);  // the class-none command alone
  EXPECT_EQ(t.Lines(), "a");
  EXPECT_EQ(t.K().options & kOptBlockHidden, kOptBlockHidden);
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "");
}

TEST(Undo, AMacroPlaybackIsUndoneAtOnce) {
  TestKernel t;
  t.Load("start");
  RunString(t, std::move(Commands().GoTo(6, 1).End()));
  RunString(t, std::move(Commands().Op(kOpBeginMacroUndo).Ret()));
  for (const char *line : {"\rone", "\rtwo", "\rthree"}) TypeCommand(t, line);
  RunString(t, std::move(Commands().Op(kOpEndMacroUndo).End()));
  EXPECT_EQ(t.Lines(), "start\none\ntwo\nthree");
  EXPECT_EQ(t.K().undoGroups, 2u);  // the cursor move and the macro
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "start");
  EXPECT_EQ(t.Cursor().column, 6);
  EXPECT_EQ(t.Cursor().line, 1);
  RedoOnce(t);
  EXPECT_EQ(t.Lines(), "start\none\ntwo\nthree");
}

TEST(Undo, TheLimitDropsTheOldestGroups) {
  TestKernel t;
  t.K().options &= ~kOptGroupUndo;
  RunString(t, std::move(Commands().Op(kOpSetUndoLimit).I32(2).End()));
  TypeCommand(t, "a");
  TypeCommand(t, "b");
  TypeCommand(t, "c");
  for (int i = 0; i < 3; ++i) UndoOnce(t);
  EXPECT_EQ(t.Lines(), "a");
  uint32_t limit = 0;
  RunString(t, std::move(Commands().Op(kOpGetUndoLimit).Ptr(&limit).End()));
  EXPECT_EQ(limit, 2u);
}

TEST(Undo, LimitZeroTurnsRecordingOffUntilALimitIsSet) {
  TestKernel t;
  TypeCommand(t, "a");
  RunString(t, std::move(Commands().Op(kOpSetUndoLimit).I32(0).End()));
  TypeCommand(t, "b");
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "ab");
  RunString(t, std::move(Commands().Op(kOpSetUndoLimit).I32(10).End()));
  TypeCommand(t, "c");
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "ab");
}

std::vector<int> clientModes;
void RecordClientMode(int mode, void *) { clientModes.push_back(mode); }

TEST(Undo, RecordsDroppedFromRedoAreDiscarded) {
  clientModes.clear();
  TestKernel t;
  t.K().options &= ~kOptGroupUndo;
  Commands client;
  client.Group().Type('a').Op(kOpPushClientUndo).Ptr(reinterpret_cast<const void *>(&RecordClientMode)).Ptr(nullptr).End();
  t.Run(client);
  UndoOnce(t);
  EXPECT_EQ(clientModes, (std::vector<int>{kUndoModeUndo}));
  EXPECT_EQ(t.K().canRedo, 1);
  TypeCommand(t, "b");
  EXPECT_EQ(clientModes, (std::vector<int>{kUndoModeUndo, kUndoModeDiscard}));
  EXPECT_EQ(t.K().canRedo, 0);
  EXPECT_EQ(t.Lines(), "b");
}

// After a save mark, undoing the first change makes the text unmodified. A
// later change undone with 0x40000 set makes it modified again (it differs
// from what was saved); with 0x40000 clear no record says so.
TEST(Undo, SaveMarksAndTheModifiedState) {
  for (bool everyMark : {false, true}) {
    TestKernel t;
    t.K().options &= ~kOptGroupUndo;
    if (everyMark) t.K().options |= kOptUndoEveryModifiedMark;
    TypeCommand(t, "a");
    TypeCommand(t, "b");
    RunString(t, std::move(Commands().Op(kOpMarkUnmodified).End()));
    EXPECT_EQ(t.K().modified & 1, 0);
    UndoOnce(t);
    EXPECT_EQ(t.K().modified & 1, everyMark ? 1 : 0) << everyMark;

    TestKernel s;
    s.K().options &= ~kOptGroupUndo;
    if (everyMark) s.K().options |= kOptUndoEveryModifiedMark;
    RunString(s, std::move(Commands().Op(kOpMarkUnmodified).End()));
    TypeCommand(s, "a");
    EXPECT_EQ(s.K().modified & 1, 1);
    UndoOnce(s);
    EXPECT_EQ(s.K().modified & 1, 0);
  }
}

// Thousands of records fill many 4096-byte chunks, so frames straddle chunk
// boundaries in every way; undoing and redoing all of it must give the texts back.
TEST(Undo, WalksAcrossChunkBoundaries) {
  TestKernel t;
  t.K().options &= ~kOptGroupUndo;
  RunString(t, std::move(Commands().Op(kOpSetUndoLimit).I32(100000).End()));
  std::string expected;
  for (int i = 0; i < 1500; ++i) {
    char c = static_cast<char>('a' + i % 26);
    TypeCommand(t, std::string(1, c));
    expected += c;
    if (i % 97 == 0) {
      TypeCommand(t, "\r");
      expected += '\n';
    }
  }
  ASSERT_EQ(t.Lines(), expected);
  int groups = static_cast<int>(t.K().undoGroups);
  for (int i = 0; i < groups; ++i) UndoOnce(t);
  EXPECT_EQ(t.Lines(), "");
  EXPECT_EQ(t.K().canUndo, 0);
  for (int i = 0; i < groups; ++i) RedoOnce(t);
  EXPECT_EQ(t.Lines(), expected);
}

// Deleted text waits in the scratch store until its undo record goes; the
// ranges released together are removed as one, and the records left behind
// still find their text after the store's lines moved.
TEST(Undo, SavedTextIsReleasedWithItsRecordsAndTheRestStillUndoes) {
  TestKernel t;
  t.K().options &= ~kOptGroupUndo;
  t.Load("abcdef");
  auto deleteFirst = [&] { RunString(t, std::move(Commands().Group().GoTo(1, 1).Op(kOpDeleteChar).End())); };
  deleteFirst();  // a
  deleteFirst();  // b
  EXPECT_EQ(t.K().temp.LineCount(), 3);
  UndoOnce(t);
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "abcdef");
  deleteFirst();  // a again: the redo records of a and b and their saved text go
  EXPECT_EQ(t.K().temp.LineCount(), 2);
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "abcdef");
  RedoOnce(t);
  EXPECT_EQ(t.Lines(), "bcdef");

  RunString(t, std::move(Commands().Op(kOpSetUndoLimit).I32(2).End()));
  for (int i = 0; i < 3; ++i) deleteFirst();  // b, c, d: the oldest groups go with their text
  EXPECT_EQ(t.Lines(), "ef");
  EXPECT_LE(t.K().temp.LineCount(), 4);
  for (int i = 0; i < 5; ++i) UndoOnce(t);
  EXPECT_EQ(t.Lines(), "cdef");
}

TEST(Undo, ANestedStringKeepsItsCallersPendingRelease) {
  TestKernel t;
  t.K().options &= ~kOptGroupUndo;
  t.Load("abc");
  RunString(t, std::move(Commands().Group().Op(kOpDeleteChar).End()));
  UndoOnce(t);
  // The deletion drops the redo record and its saved text is pending release
  // when the nested string starts.
  Commands nested;
  nested.Op(kOpNop).Ret();
  Commands outer;
  outer.Group().Op(kOpCursorRight).Op(kOpDeleteChar).Op(kOpCall).Ptr(nested.Data()).End();
  t.Run(outer);
  EXPECT_EQ(t.Lines(), "ac");
  EXPECT_EQ(t.K().temp.LineCount(), 2);  // only the last deletion's text is kept
  UndoOnce(t);
  EXPECT_EQ(t.Lines(), "abc");
}

TEST(Undo, AClassOverrideHoldsUntilTheGroupCloses) {
  TestKernel t;
  t.K().options |= kOptGroupUndo;
  TypeCommand(t, "a");
  RunString(t, std::move(Commands().Group().Op(kOpSetUndoClass).U8(kClassInsert).Op(kOpCursorLeft).End()));
  TypeCommand(t, "b");
  UndoOnce(t);  // typing, the cursor move counted as typing, typing: one merged undo
  EXPECT_EQ(t.Lines(), "");
  EXPECT_EQ(t.K().classOverride, 0);
}

}  // namespace
}  // namespace edit_kernel

namespace edit_kernel {
namespace {

bool failAllocations = false;
void *MaybeAllocate(uint32_t bytes) { return failAllocations ? nullptr : std::malloc(bytes); }

// An allocation that fails while typing ends the command with result bit 4
// and leaves text and undo records in step: undoing everything afterwards
// gives the empty text back.
TEST(Undo, AnAllocationFailureKeepsTextAndRecordsInStep) {
  IDEEditAPI *standard = GetStandardEditKernelApi();
  IDEEditAPI *api = GetEditKernelApi(1, standard->isBlank, standard->isWordChar, standard->isUpper,
                                     standard->toLower, standard->toUpper, standard->move, standard->free,
                                     MaybeAllocate, kEditKernelVersion);
  standard->free(standard);
  KernelView view(25, 80);
  ASSERT_TRUE(api->CreateKernelInstance(0, &view, api));
  EditKernel &k = KernelOf(view);
  k.options &= ~kOptGroupUndo;
  auto type = [&](char c) {
    Commands command;
    command.Group().Type(c).End();
    return api->ExecuteKernelCommands(command.Data(), &view);
  };
  failAllocations = true;
  EXPECT_EQ(type('x'), kResultOutOfMemory);  // not even the first undo chunk
  EXPECT_EQ(k.doc.Line(1)->text, "");
  failAllocations = false;
  std::string typed;
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(type('a'), 0);
    typed += 'a';
    if (i % 40 == 39) {
      ASSERT_EQ(type('\r'), 0);
      typed += '\n';
    }
  }
  failAllocations = true;
  bool failed = false;
  for (int i = 0; i < 2000 && !failed; ++i) {
    char c = i % 50 == 49 ? '\r' : 'b';
    uint16_t result = type(c);
    if (result & kResultOutOfMemory) failed = true;
    else typed += c == '\r' ? '\n' : c;
  }
  ASSERT_TRUE(failed);
  failAllocations = false;
  std::string text;
  for (int32_t line = 1; line <= k.doc.LineCount(); ++line) text += (line > 1 ? "\n" : "") + k.doc.Line(line)->text;
  EXPECT_EQ(text, typed);
  Commands undo;
  undo.Group().Op(kOpUndo).End();
  while (k.undo.CanUndo()) api->ExecuteKernelCommands(undo.Data(), &view);
  EXPECT_EQ(k.doc.LineCount(), 1);
  EXPECT_EQ(k.doc.Line(1)->text, "");
  api->DestroyKernelInstance(view.status);
  api->free(api);
}

}  // namespace
}  // namespace edit_kernel
