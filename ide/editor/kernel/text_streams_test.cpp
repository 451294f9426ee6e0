// Loading and writing texts through host readers and writers, character
// streams over a locked text, the temporary-position walk and word scans.
#include <gtest/gtest.h>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Every kind of line end, a missing final one and a trailing Ctrl-Z come back
// byte for byte, also when the reader hands out a few bytes at a time (a CR
// LF pair then straddles two reads).
TEST(TextStreams, LoadThenWriteGivesTheSameBytes) {
  const std::string texts[] = {
      "one\r\ntwo\r\n", "one\rtwo\r", "one\ntwo\n", "one\n\rtwo\n\r", "one\r\ntwo", "one\r\ntwo\r\n\x1A",
      "one\ntwo\x1A", "", "\r\n", "\r\n\r\n", "mixed\r\nends\rhere\nand\n\rthere",
  };
  for (const std::string &text : texts)
    for (int16_t chunk : {int16_t{8192}, int16_t{1}, int16_t{4}}) {
      // A fresh kernel for each pairing keeps one load from affecting the next. With chunks of 4
      // the first read of "one\r\ntwo" ends in "one\r", and its LF only comes with the second
      // read.
      TestKernel t;
      EXPECT_EQ(t.Load(text, chunk), 0);
      EXPECT_EQ(t.Text(), text) << "chunk " << chunk;
    }
}

TEST(TextStreams, LineEndsAreKeptOrAllWrittenAsCrLf) {
  TestKernel t;
  t.Load("a\nb\n");
  EXPECT_EQ(t.Text(true), "a\nb\n");
  EXPECT_EQ(t.Text(false), "a\r\nb\r\n");
}

TEST(TextStreams, ACrLfPairSplitAcrossReadsIsOneLineEnd) {
  TestKernel t;
  // The CR is byte 8192 and the LF byte 8193, so a reader that hands out 8192 bytes at a time
  // parts them. Counting each half as its own line end would give three lines.
  std::string text = std::string(8191, 'x') + "\r\ny";
  t.Load(text);
  ASSERT_EQ(t.K().doc.LineCount(), 2);
  EXPECT_EQ(t.K().doc.Line(1)->endKind, kEndCRLF);
  EXPECT_EQ(t.K().doc.Line(2)->text, "y");
}

TEST(TextStreams, WriteBlockNeverWritesCtrlZ) {
  TestKernel t;
  t.Load("abc\r\ndef\x1A");
  Commands mark;
  mark.Op(kOpExtendBlockBeg).Op(kOpCursorCharRight).Op(kOpCursorCharRight).Op(kOpExtendBlockEnd)
      .Op(kOpHighlightBlock).End();
  t.Run(mark);
  EXPECT_EQ(t.BlockText(), "ab");
  EXPECT_EQ(t.Text(), "abc\r\ndef\x1A");
}

TEST(TextStreams, WriteBlockWithoutABlockAnswersTwo) {
  TestKernel t;
  t.Load("abc");
  std::string out;
  Commands write;
  write.Op(kOpWriteBlock).Ptr(reinterpret_cast<const void *>(&AppendToString)).Ptr(&out).U8(1).End();
  // Run carries the command's status above the low byte, so status 2 comes back as 2 << 8, which
  // is 512. The writer adds nothing to out.
  EXPECT_EQ(t.Run(write), 2 << 8);
  EXPECT_EQ(out, "");
}

TEST(TextStreams, AColumnBlockIsWrittenLineByLineWithCrLf) {
  TestKernel t;
  t.Load("abcdefg\nhijklmn\nopq");
  Commands mark;
  mark.Op(kOpSetBlockType).U8(kBlockColumn).GoTo(3, 1).Op(kOpMarkerSlot).U8(0x12)
      .GoTo(5, 2).Op(kOpMarkerSlot).U8(0x13).Op(kOpHighlightBlock).End();
  t.Run(mark);
  EXPECT_EQ(t.BlockText(), "cde\r\njkl\r\n");
}

// A line past the limit is cut and told (notification 64); once the host
// has raised the instance's limit the same text loads whole, also when it is
// inserted rather than loaded.
TEST(TextStreams, ARaisedLineLimitTakesTheLongLineWhole) {
  TestKernel t;
  int notices = 0;
  t.K().listeners[0] = {kNotifyLineTooLong, +[](void *user, uint16_t, KernelStatus *) { ++*static_cast<int *>(user); },
                        &notices};
  const std::string longLine = std::string(t.K().maxLineLength + 10, 'x');
  t.Load("a\r\n" + longLine + "\r\nb");
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(t.K().doc.Line(2)->text.size(), static_cast<size_t>(t.K().maxLineLength));
  // 128 more is ample: the loaded line is 10 over the old limit, and the insertion below makes one
  // that is 11 over, with "b" behind it.
  t.K().maxLineLength = static_cast<int16_t>(t.K().maxLineLength + 128);
  EXPECT_EQ(t.Load("a\r\n" + longLine + "\r\nb"), 0);
  EXPECT_EQ(t.K().doc.Line(2)->text, longLine);
  StringSource source{longLine, 0, 8192};
  Commands insert;
  insert.GoTo(1, 3).Op(kOpInsertStream).Ptr(reinterpret_cast<const void *>(&ReadFromString)).Ptr(&source).End();
  t.Run(insert);
  EXPECT_EQ(t.K().doc.Line(3)->text, longLine + "b");
  EXPECT_EQ(notices, 1);
}

TEST(TextStreams, AFailingReaderLeavesAnEmptyModifiedText) {
  TestKernel t;
  t.Load("old text");
  StringSource source{"new", 0, 8192, true};
  Commands load;
  load.Op(kOpLoadText).Ptr(reinterpret_cast<const void *>(&ReadFromString)).Ptr(&source).End();
  // The old text is not kept when the reader fails: status 1, no text left, and bit 0 of modified
  // set, the bit LeaveLine tests before it tidies a line.
  EXPECT_EQ(t.Run(load), 1 << 8);
  EXPECT_EQ(t.Lines(), "");
  EXPECT_EQ(t.K().modified & 1, 1);
}

TEST(TextStreams, StreamsReadTheLockedTextAndSeekPastTheEndStopsThere) {
  TestKernel t;
  t.Load("ab\r\ncd\n");
  CharStream stream{};
  Commands lock;
  lock.Op(kOpLockText).Ptr(&stream).Ret();
  t.Run(lock);
  char buffer[16] = {};
  uint32_t count = 0;
  Commands read;
  // Line ends count as bytes of the stream: five bytes are "ab", CR, LF and "c".
  read.Op(kOpReadStream).Ptr(&stream).Ptr(buffer).I16(5).Ptr(&count).Ret();
  t.Run(read);
  EXPECT_EQ(std::string(buffer, count), "ab\r\nc");
  Commands rest;
  rest.Op(kOpReadStream).Ptr(&stream).Ptr(buffer).I16(16).Ptr(&count).Ret();
  t.Run(rest);
  EXPECT_EQ(std::string(buffer, count), "d\n");
  EXPECT_EQ(int32_t{stream.position}, 7);

  Commands seek;
  seek.Op(kOpSeekStream).Ptr(&stream).I32(2).I16(0).Ret();
  t.Run(seek);
  EXPECT_EQ(int32_t{stream.line}, 1);
  EXPECT_EQ(int16_t{stream.offset}, 2);
  Commands far;
  far.Op(kOpSeekStream).Ptr(&stream).I32(1000000).I16(0).Ret();
  t.Run(far);
  // A seek far beyond the text is held at 7, the length with both line ends counted, and the next
  // read then gives zero bytes.
  EXPECT_EQ(int32_t{stream.position}, 7);
  Commands after;
  after.Op(kOpReadStream).Ptr(&stream).Ptr(buffer).I16(16).Ptr(&count).Ret();
  t.Run(after);
  EXPECT_EQ(count, 0u);
  Commands unlock;
  unlock.Op(kOpUnlockText).End();
  t.Run(unlock);
}

TEST(TextStreams, NextTempCharWalksTheTextWithCrLfAndThenZero) {
  TestKernel t;
  t.Load("ab");
  Commands set;
  set.Op(kOpSetMarker).I32(kSlotTempStart).I16(0).I32(1).End();
  t.Run(set);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 6; ++i) {
    uint32_t c = 0xFFFF;
    Commands next;
    next.Op(kOpNextTempChar).Ptr(&c).End();
    t.Run(next);
    seen.push_back(c);
  }
  // The only line has no line end, yet the walk gives CR and LF after it; from there on each call
  // answers zero.
  EXPECT_EQ(seen, (std::vector<uint32_t>{'a', 'b', '\r', '\n', 0, 0}));
}

struct SkipCase {
  uint8_t mode;
  int from, to;
};

TEST(TextStreams, SkipMovesOverWordsAndBlanks) {
  // In "abc word  next" the word fills columns 5 to 8, the blanks 9 and 10, and "next" starts at
  // 11. Modes with 0x10 set move right here, the others left.
  const SkipCase cases[] = {
      {3, 7, 5},              // left over non-blanks: the word's first character
      {0, 7, 5},              // left over word characters
      {0x10, 5, 9},           // right over word characters
      {0x12, 9, 11},          // right over blanks
      {0x11, 9, 11},          // right over non-word characters
      {2, 11, 9},             // left over blanks
  };
  for (const SkipCase &each : cases) {
    TestKernel t;
    t.Load("abc word  next");
    Commands c;
    c.GoTo(each.from, 1).Op(kOpSkipMove).U8(each.mode).End();
    t.Run(c);
    EXPECT_EQ(t.Cursor().column, each.to) << "mode " << int(each.mode);
  }
  TestKernel t;
  t.Load("ab\r\ncd");
  Commands stream;
  stream.GoTo(1, 2).Op(kOpSkipMove).U8(0x20).End();  // left, crossing lines
  t.Run(stream);
  EXPECT_EQ(t.Cursor().line, 1);
  EXPECT_EQ(t.Cursor().column, 3);
}

// Enter at column 1 of line 10 opens a line above it: the text keeps its
// original number, the new line has none.
TEST(TextStreams, TrackingFollowsALineOpenedAboveAnother) {
  TestKernel t;
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  t.Load(text);
  Commands enter;
  enter.GoTo(1, 10).Type('\r').End();
  t.Run(enter);
  uint32_t original = 99;
  Commands ask;
  ask.Op(kOpGetOriginalLine).I32(11).Ptr(&original).End();
  t.Run(ask);
  EXPECT_EQ(original, 10u);
  Commands go;
  go.Op(kOpGoToOriginalLine).I32(10).End();
  t.Run(go);
  EXPECT_EQ(t.Cursor().line, 11);
  EXPECT_EQ(t.K().doc.CurrentToOriginal(10), 0);
}

int16_t RefuseWrite(int16_t, const char *, void *) { return -1; }

TEST(TextStreams, AFailingWriterGivesStatusOne) {
  TestKernel t;
  t.Load("abc");
  Commands write;
  write.Op(kOpWriteText).Ptr(reinterpret_cast<const void *>(&RefuseWrite)).Ptr(nullptr).U8(1).End();
  EXPECT_EQ(t.Run(write), 1 << 8);
}

TEST(TextStreams, InsertStreamPutsTheTextAtTheCursorAndUndoTakesItOut) {
  TestKernel t;
  t.Load("head tail");
  StringSource source{"one\r\ntwo ", 0, 8192};
  Commands insert;
  insert.Group().GoTo(6, 1).Op(kOpInsertStream).Ptr(reinterpret_cast<const void *>(&ReadFromString)).Ptr(&source).End();
  EXPECT_EQ(t.Run(insert), 0);
  EXPECT_EQ(t.Lines(), "head one\ntwo tail");
  EXPECT_EQ(t.Text(), "head one\r\ntwo tail");
  Commands undo;
  undo.Group().Op(kOpUndo).End();
  t.Run(undo);
  // One undo takes out the inserted characters and the line break together, and one redo brings
  // both back.
  EXPECT_EQ(t.Lines(), "head tail");
  Commands redo;
  redo.Group().Op(kOpRedo).End();
  t.Run(redo);
  EXPECT_EQ(t.Lines(), "head one\ntwo tail");
}

TEST(TextStreams, InsertStreamIntoAColumnBlockFormsARectangle) {
  TestKernel t;
  t.Load("ab\r\ncd");
  StringSource source{"XY\r\nZ\r\nW", 0, 8192};
  Commands insert;
  insert.Group().Op(kOpSetBlockType).U8(kBlockColumn).GoTo(2, 1).Op(kOpInsertStream)
      .Ptr(reinterpret_cast<const void *>(&ReadFromString)).Ptr(&source).End();
  EXPECT_EQ(t.Run(insert), 0);
  EXPECT_EQ(t.Lines(), "aXYb\ncZd\n W");
  BlockSpan block = t.K().GetBlockSpan();
  EXPECT_EQ(block.start, (TextPos{2, 1}));
  // The block covers columns 2 and 3, the width of "XY", the widest row, on all three lines,
  // though "Z" and "W" fill just one column.
  EXPECT_EQ(block.end, (TextPos{3, 3}));
  Commands undo;
  undo.Group().Op(kOpUndo).End();
  t.Run(undo);
  EXPECT_EQ(t.Lines(), "ab\ncd");
}

}  // namespace
}  // namespace edit_kernel
