// The memo line buffer: raw text with every kind of line end parsed into
// lines and written back with CR LF, positions kept on their characters by
// random edits checked against a flat-text model, the line cap, read-only
// refusals, sharing between holders and the safe save.
#include "controls/ed_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/foundation_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A stream over bytes in memory that can be made to fail its writes.
class ByteStream : public IFileStream {
 public:
  explicit ByteStream(std::string bytes = {}) : data(std::move(bytes)) {}
  // Returns fewer bytes than asked for near the end and 0 at the end, which tells the reader that
  // the stream is finished.
  UINT Read(void *buffer, UINT count) override {
    UINT n = static_cast<UINT>(std::min<size_t>(count, data.size() - at));
    std::memcpy(buffer, data.data() + at, n);
    at += n;
    return n;
  }
  // Bytes gather in pending and reach data only through CommitSafeWrite, so a test can see that a
  // failed save left the stored text alone.
  UINT Write(const void *bytes, UINT count) override {
    if (failWrites) AfxThrowFileException(CFileException::diskFull);
    pending.append(static_cast<const char *>(bytes), count);
    return count;
  }
  // The origin argument is ignored: an offset is taken from the start.
  LONG Seek(LONG offset, UINT) override { return static_cast<LONG>(at = static_cast<size_t>(offset)); }
  DWORD SeekToEnd() override { return static_cast<DWORD>(at = data.size()); }
  void SeekToBegin() override { at = 0; }
  void Flush() override {}
  BOOL Open(LPCTSTR, UINT, CFileException *) override { return TRUE; }
  void Close() override { ++closes; }
  BOOL IsEof() override { return at >= data.size(); }
  void BeginSafeWrite() override { pending.clear(); }
  void CommitSafeWrite(BOOL keepBackup) override {
    data = pending;
    committedWithBackup = keepBackup;
    ++commits;
  }
  // Only counted. What was pending is dropped by the next BeginSafeWrite.
  void AbortSafeWrite() override { ++aborts; }

  std::string data, pending;
  size_t at = 0;
  bool failWrites = false;
  BOOL committedWithBackup = FALSE;
  int commits = 0, aborts = 0, closes = 0;
};

struct LineView {
  std::string text;
  uint32_t flags;
  bool operator==(const LineView &) const = default;
};

// Walks the circular list from the sentinel round to it again. The text is taken by length and not
// up to a NUL, since a line may contain one.
std::vector<LineView> Lines(const CEdBuffer &buffer) {
  std::vector<LineView> lines;
  for (EdLine *line = buffer.Sentinel()->next; line != buffer.Sentinel(); line = line->next)
    lines.push_back({std::string(line->text, static_cast<size_t>(line->length)), line->flags});
  return lines;
}

// The text as a save would write it, with CR LF after hard lines and nothing at soft breaks.
// GetText advances pos, and a result of 0 ends the loop.
std::string AllText(const CEdBuffer &buffer) {
  EdPos pos;
  buffer.GetStartPos(&pos);
  std::string out;
  char chunk[7];  // small, so that line ends fall across chunk ends
  for (int32_t n; (n = buffer.GetText(&pos, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
  return out;
}

class EdBufferTest : public ::testing::Test {
 protected:
  // Message boxes go to the recording presenter for the length of a test, so a refusal can be
  // counted and its text read.
  void SetUp() override { previous_ = SetErrorPresenter(&presenter_); }
  void TearDown() override { SetErrorPresenter(previous_); }

  // A buffer loaded by PutText from the chunks, as a stream loads it.
  CEdBuffer *Loaded(const std::vector<std::string> &chunks, uint32_t flags = 0) {
    auto *buffer = new CEdBuffer(nullptr);
    // A reference held without a position. Releaser drops it later, and as the last release
    // destroys the buffer, tests must not delete one from here themselves.
    buffer->AddRef(nullptr);
    buffer->SetFlags(flags);
    EdPos pos;
    buffer->GetStartPos(&pos);
    for (const std::string &chunk : chunks) buffer->PutText(&pos, chunk.data(), static_cast<int32_t>(chunk.size()));
    buffer->EndPutText(&pos);
    owned_.emplace_back(buffer);
    return buffer;
  }

  struct Releaser {
    void operator()(CEdBuffer *buffer) const { buffer->Release(nullptr); }
  };
  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
  // Declared last and so destroyed first: the buffers go while the members above still exist.
  std::vector<std::unique_ptr<CEdBuffer, Releaser>> owned_;
};

constexpr uint32_t kLoadedU = kEdLineUnterminated;
constexpr uint32_t kLoadedS = kEdLineSoftBreak;

TEST_F(EdBufferTest, LineEndsOfEveryKindAndAcrossChunksBecomeLines) {
  struct Case {
    const char *name;
    std::vector<std::string> chunks;
    std::vector<LineView> lines;
    // Terminated lines, soft-broken ones included. "abc" alone gives 0, and "a", CR, "b" gives 1,
    // because the last line has no end.
    int32_t count;
    // The length as written: a hard line end adds 2 bytes whichever kind was read, a soft break
    // adds 0. "a", LF, "b" is 1 + 2 + 1 = 4, while "a ", 0x8D, LF, "b" is 2 + 1 = 3.
    int64_t length;
  } cases[] = {
      {"no line end", {"abc"}, {{"abc", kLoadedU}}, 0, 3},
      {"CR LF", {"abc\r\n"}, {{"abc", 0}}, 1, 5},
      {"CR", {"a\rb"}, {{"a", 0}, {"b", kLoadedU}}, 1, 4},
      {"LF", {"a\nb"}, {{"a", 0}, {"b", kLoadedU}}, 1, 4},
      {"CR LF inside", {"a\r\nb"}, {{"a", 0}, {"b", kLoadedU}}, 1, 4},
      {"0x8D LF is a soft break", {"a \x8D\nb"}, {{"a ", kLoadedS}, {"b", kLoadedU}}, 1, 3},
      {"0x8D alone is a character", {"a\x8D" "b"}, {{"a\x8D" "b", kLoadedU}}, 0, 3},
      // UTF-8 characters that end in 0x8D stay whole at a line end.
      {"a three-byte character's last byte", {"\xE4\xB8\x8D\nb"}, {{"\xE4\xB8\x8D", 0}, {"b", kLoadedU}}, 1, 6},
      {"a two-byte character's last byte", {"x\xC4\x8D\n"}, {{"x\xC4\x8D", 0}}, 1, 5},
      {"split from its lead byte by a chunk end", {"\xD1", "\x8D\nb"}, {{"\xD1\x8D", 0}, {"b", kLoadedU}}, 1, 5},
      {"split from its LF by a chunk end", {"\xE4\xB8\x8D", "\nb"}, {{"\xE4\xB8\x8D", 0}, {"b", kLoadedU}}, 1, 6},
      {"a soft break after a whole character", {"\xC4\x8D\x8D\nb"}, {{"\xC4\x8D", kLoadedS}, {"b", kLoadedU}}, 1, 3},
      {"LF CR is two line ends", {"a\n\rb"}, {{"a", 0}, {"", 0}, {"b", kLoadedU}}, 2, 6},
      {"CR ends one chunk, LF starts the next", {"a\r", "\nb"}, {{"a", 0}, {"b", kLoadedU}}, 1, 4},
      {"a line continues across chunks", {"ab", "cd\r\n", "e"}, {{"abcd", 0}, {"e", kLoadedU}}, 1, 7},
      {"empty lines", {"\r\n\r\n"}, {{"", 0}, {"", 0}}, 2, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CEdBuffer *buffer = Loaded(c.chunks);
    EXPECT_EQ(Lines(*buffer), c.lines);
    EXPECT_EQ(buffer->GetLineCount(), c.count);
    EXPECT_EQ(buffer->GetTextLength(), c.length);
    // GetTextLength works out a number and GetText produces the bytes; the two must agree.
    EXPECT_EQ(static_cast<int64_t>(AllText(*buffer).size()), c.length);
    EXPECT_EQ(buffer->IsModified(), 1);
  }
}

TEST_F(EdBufferTest, ACrEndingOneStreamChunkAndAnLfStartingTheNextEndOneLine) {
  // 4095 characters and the CR fill one 4096 byte chunk, so the LF is the first byte of the next
  // and must not end a second line.
  std::string text(4095, 'x');
  text += "\r\ny";
  ByteStream stream(text);
  CEdBuffer *buffer = Loaded({});
  EdPos pos;
  buffer->GetStartPos(&pos);
  ASSERT_EQ(buffer->ReadStream(&pos, &stream), 1);
  EXPECT_EQ(buffer->GetLineCount(), 1);
  EXPECT_EQ(AllText(*buffer), text);
}

// What GetText makes of raw input: every line end a CR LF (LF CR two of
// them), a 0x8D LF soft break nothing.
std::string NormalizedText(const std::string &raw) {
  // The expected text is worked out without the buffer's parser. It takes each 0x8D before an LF
  // for a soft break, so it suits inputs where that byte does not end a UTF-8 character, as in the
  // tests that use it.
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(raw[i]);
    if (byte == 0x8D && i + 1 < raw.size() && raw[i + 1] == '\n') {
      ++i;
    } else if (byte == '\r') {
      out += "\r\n";
      // The LF of a CR LF pair is skipped here, while a CR after an LF is met on its own and gives
      // a second line end.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (byte == '\n') {
      out += "\r\n";
    } else {
      out += raw[i];
    }
  }
  return out;
}

// Streams are read many chunks at a time, yet the parser's chunks still end
// every 4096 bytes: a 0x8D LF split there joins the lines (word wrap off),
// one inside a chunk is a soft break, at and away from a transfer's end.
TEST_F(EdBufferTest, ChunksEndEvery4096BytesHoweverTheStreamIsRead) {
  std::string text(100, 'a');
  text += "\x8D\n";
  size_t lineEnds = 2;  // the soft break and the last line
  // Pads with 82 byte lines and then y's up to offset end, so that the 0x8D lands exactly there.
  // For 4095, 48 lines bring the 102 bytes to 4038 and 57 y's follow; the 0x8D is the last byte of
  // the first 4096 and its LF starts the next chunk.
  auto fillTo = [&](size_t end) {
    while (text.size() + 82 < end) {
      text += std::string(80, 'x') + "\r\n";
      ++lineEnds;
    }
    text += std::string(end - text.size(), 'y');
    text += "\x8D\n";
  };
  fillTo(4095);
  // The same split at the last byte of the first 65536, where a large read may end as well as a
  // parser chunk.
  fillTo(65535);
  text += "end";
  ByteStream stream(text);
  CEdBuffer *buffer = Loaded({});
  EdPos pos;
  buffer->GetStartPos(&pos);
  ASSERT_EQ(buffer->ReadStream(&pos, &stream), 1);
  // The two breaks split between chunks are not in lineEnds: had one been kept as a soft break,
  // there would be a line more.
  EXPECT_EQ(Lines(*buffer).size(), lineEnds);
  // Soft breaks and joined lines write the same bytes, so this proves that no text was lost; the
  // line count above tells the two apart.
  EXPECT_EQ(AllText(*buffer), NormalizedText(text));
}


TEST_F(EdBufferTest, HowTheInputIsCutIntoChunksChangesNothing) {
  // A fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 random(80);
  // Few letters and many line end bytes, so that CR LF, LF CR and 0x8D LF come up often, cut at
  // each possible place by chunks of 1 to 5 bytes.
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\x8D'};
  for (int round = 0; round < 300; ++round) {
    std::string raw;
    size_t length = random() % 40;
    for (size_t i = 0; i < length; ++i) raw += alphabet[random() % sizeof alphabet];
    std::vector<std::string> chunks;
    for (size_t at = 0; at < raw.size();) {
      size_t n = 1 + random() % 5;
      chunks.push_back(raw.substr(at, n));
      at += n;
    }
    SCOPED_TRACE(::testing::PrintToString(raw));
    // Word wrap may change which soft breaks are kept but not the text, so both settings are held
    // to the same expected string.
    for (uint32_t wrap : {0u, kEdBufWordWrap}) {
      CEdBuffer *buffer = Loaded(chunks, wrap);
      const std::string expected = NormalizedText(raw);
      ASSERT_EQ(AllText(*buffer), expected);
      ASSERT_EQ(buffer->GetTextLength(), static_cast<int64_t>(expected.size()));
      int32_t terminated = 0;
      // Lines ending in a soft break are counted like hard ones; an unterminated last line is the
      // one that is left out.
      for (const LineView &line : Lines(*buffer)) terminated += !(line.flags & kLoadedU);
      ASSERT_EQ(buffer->GetLineCount(), terminated);
    }
    // Releases this round's two buffers now rather than keeping 600 until the test ends.
    owned_.clear();
  }
}

// A field's value ends at a NUL; a text file is kept whole, end-of-file
// mark and all, so that a save writes back what was read.
TEST_F(EdBufferTest, OnlyAFieldsValueEndsAtANul) {
  struct Case {
    uint32_t flags;
    // Built with an explicit length, since a string made from a plain literal would stop at the
    // NUL.
    std::string bytes;
    // The result of PutText tells where the value ended: for "ab", NUL, "cd" it is 2 without the
    // text file flag and 5 with it.
    int32_t consumed;
    std::string text;
  } cases[] = {
      {kEdBufTextFile, std::string("ab\x1A" "cd", 5), 5, "ab\x1A" "cd"},
      {kEdBufTextFile, std::string("ab\x1A" "\r\ncd\x1A", 8), 8, std::string("ab\x1A" "\r\ncd\x1A", 8)},
      {kEdBufTextFile, std::string("ab\0cd", 5), 5, std::string("ab\0cd", 5)},
      {0, std::string("ab\0cd", 5), 2, "ab"},
      {0, std::string("ab\x1A" "cd", 5), 5, "ab\x1A" "cd"},
  };
  for (const Case &c : cases) {
    CEdBuffer *buffer = Loaded({}, c.flags);
    EdPos pos;
    buffer->GetStartPos(&pos);
    EXPECT_EQ(buffer->PutText(&pos, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.consumed);
    buffer->EndPutText(&pos);
    EXPECT_EQ(AllText(*buffer), c.text);
  }
}

TEST_F(EdBufferTest, TextPutInsideALineSplitsItAroundTheNewLines) {
  CEdBuffer *buffer = Loaded({"XY"});
  EdPos pos;
  buffer->GetStartPos(&pos);
  // Between X and Y. The first line end closes "Xab", and "cd" is still a partial line that has to
  // be joined to the Y left behind.
  pos.column = 1;
  const char input[] = "ab\r\ncd";
  // 6 leaves out the NUL that ends the array.
  buffer->PutText(&pos, input, 6);
  buffer->EndPutText(&pos);
  EXPECT_EQ(AllText(*buffer), "Xab\r\ncdY");
  EXPECT_EQ(buffer->GetLineCount(), 1);
}

TEST_F(EdBufferTest, TheLineCapMovesTheExcessToASoftBrokenLine) {
  CEdBuffer *buffer = Loaded({std::string(kEdMaxLineLength, 'a')});
  EdPos pos;
  buffer->GetEndPos(&pos);
  ASSERT_EQ(buffer->InsertChars(&pos, 'b', 1), 1);
  std::vector<LineView> lines = Lines(*buffer);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text.size(), static_cast<size_t>(kEdMaxLineLength));
  EXPECT_EQ(lines[0].flags, kLoadedS);
  EXPECT_EQ(lines[1], (LineView{"b", kLoadedU}));
  EXPECT_EQ(pos.lineNumber, 2);
  EXPECT_EQ(pos.column, 1);
  // Saved, the pieces are one line again.
  EXPECT_EQ(AllText(*buffer), std::string(kEdMaxLineLength, 'a') + "b");

  // Joining two lines longer together than the cap splits the second first.
  CEdBuffer *two = Loaded({std::string(30000, 'x') + "\r\n" + std::string(5000, 'y')});
  EdPos first;
  two->GetStartPos(&first);
  ASSERT_EQ(two->JoinLines(&first), 1);
  lines = Lines(*two);
  ASSERT_EQ(lines.size(), 2u);
  // 32767 - 30000 = 2767 y's fit on the first line, and the other 2233 stay on the second. The
  // first line's hard end is gone and the cut between the pieces is soft.
  EXPECT_EQ(lines[0].text, std::string(30000, 'x') + std::string(kEdMaxLineLength - 30000, 'y'));
  EXPECT_EQ(lines[0].flags, kLoadedS);
  EXPECT_EQ(lines[1].text, std::string(5000 - (kEdMaxLineLength - 30000), 'y'));

  // A line read longer than the cap comes in pieces too.
  CEdBuffer *longLine = Loaded({std::string(70000, 'z') + "\r\n"});
  lines = Lines(*longLine);
  // 70000 is 32767 + 32767 + 4466. The pieces before the last end in soft breaks, and the hard end
  // that was read belongs to the last.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].flags, kLoadedS);
  EXPECT_EQ(lines[1].flags, kLoadedS);
  EXPECT_EQ(lines[2].flags, 0u);
  EXPECT_EQ(AllText(*longLine), std::string(70000, 'z') + "\r\n");
}

TEST_F(EdBufferTest, MovesCrossLinesAndSoftBreaksAsTheTextReads) {
  // Line 1 "one two " ends in a soft break at its blank, line 2 "three"
  // hard, line 3 "  four" unterminated.
  CEdBuffer *buffer = Loaded({"one two \x8D\nthree\r\n  four"});
  struct Case {
    const char *name;
    int32_t line, column;
    // Takes the position by reference, as a move changes it. Moves that run into an end of the
    // text return 0 but may still have moved pos there.
    std::function<int(EdPos &)> move;
    int result;
    int32_t toLine, toColumn;
  } cases[] = {
      {"left into a soft-broken line stops before its break blank", 2, 0,
       [&](EdPos &p) { return buffer->Left(&p); }, 1, 1, 7},
      {"right at a soft break's blank goes on", 1, 7, [&](EdPos &p) { return buffer->Right(&p); }, 1, 2, 0},
      {"right at the unterminated end fails", 3, 6, [&](EdPos &p) { return buffer->Right(&p); }, 0, 3, 6},
      {"left at the start fails", 1, 0, [&](EdPos &p) { return buffer->Left(&p); }, 0, 1, 0},
      {"word right skips to the next word", 1, 0, [&](EdPos &p) { return buffer->WordRight(&p); }, 1, 1, 4},
      {"word right at a line end goes to the next line's word", 2, 5,
       [&](EdPos &p) { return buffer->WordRight(&p); }, 1, 3, 2},
      {"word left goes back over blanks to the word's start", 3, 2,
       [&](EdPos &p) { return buffer->WordLeft(&p); }, 1, 2, 0},
      {"lines up past line 1 stops at its start", 2, 3, [&](EdPos &p) { return buffer->LinesUp(&p, 5); }, 0, 1, 0},
      {"lines down past the end stops at its end", 1, 1, [&](EdPos &p) { return buffer->LinesDown(&p, 5); }, 0, 3, 6},
      {"lines down keeps the column", 1, 3, [&](EdPos &p) { return buffer->LinesDown(&p, 1); }, 1, 2, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EdPos pos;
    pos.line = buffer->GetLine(c.line);
    pos.lineNumber = c.line;
    pos.column = c.column;
    EXPECT_EQ(c.move(pos), c.result);
    EXPECT_EQ(pos.lineNumber, c.toLine);
    EXPECT_EQ(pos.column, c.toColumn);
    // The line pointer and the number are stored separately and must still name the same line
    // after a move.
    EXPECT_EQ(pos.line, buffer->GetLine(pos.lineNumber));
  }
}

TEST_F(EdBufferTest, AReadOnlyBufferRefusesEditsButJoinsSoftBreaks) {
  CEdBuffer *buffer = Loaded({"a \x8D\nb\r\nc"});
  buffer->SetFlags(kEdBufReadOnly);
  // Loading marked the buffer as modified. Cleared here, the mark can show that refused edits do
  // not set it.
  buffer->SetModified(0);
  EdPos pos;
  buffer->GetStartPos(&pos);
  const std::string before = AllText(*buffer);
  struct Edit {
    const char *name;
    std::function<int()> run;
  } edits[] = {
      {"insert", [&] { return buffer->InsertChars(&pos, 'x', 1); }},
      {"insert text", [&] { return buffer->InsertText(&pos, "xy", 2); }},
      {"overtype", [&] { return buffer->OvertypeChar(&pos, 'x'); }},
      {"delete", [&] { return buffer->DeleteChars(&pos, 1); }},
      {"hard split", [&] { return buffer->SplitLine(&pos, false); }},
  };
  for (const Edit &edit : edits) {
    SCOPED_TRACE(edit.name);
    // Counted afresh for each edit: one refusal must show one box, even where an edit is built on
    // others that test for read-only themselves.
    presenter_.boxes = 0;
    EXPECT_EQ(edit.run(), 0);
    EXPECT_EQ(presenter_.boxes, 1);
    EXPECT_EQ(presenter_.boxText, "This text is read-only and cannot be changed.");
    EXPECT_EQ(AllText(*buffer), before);
  }
  EXPECT_EQ(buffer->IsModified(), 0);
  // Line 1 ends in a soft break: joined. Line 1 then ends hard: refused.
  EXPECT_EQ(buffer->JoinLines(&pos), 1);
  // The joined line took over the hard end of "b", so joining once more would change the text.
  EXPECT_EQ(buffer->JoinLines(&pos), 0);
  EXPECT_EQ(AllText(*buffer), "a b\r\nc");
}

TEST_F(EdBufferTest, DeletingAtTheEndOfAnUnterminatedTextFails) {
  CEdBuffer *buffer = Loaded({"ab\r\ncd"});
  EdPos pos;
  buffer->GetEndPos(&pos);
  EXPECT_EQ(pos.lineNumber, 2);
  EXPECT_EQ(pos.column, 2);
  // The last line has no line end to remove, so JoinLines fails and DeleteChars passes the failure
  // on.
  EXPECT_EQ(buffer->DeleteChars(&pos, 1), 0);
  EXPECT_EQ(AllText(*buffer), "ab\r\ncd");
  // Enter at the end of a terminated last line adds an empty line.
  CEdBuffer *terminated = Loaded({"ab\r\n"});
  EdPos end;
  terminated->GetStartPos(&end);
  // At the end of a line that has its line end already. Such a split needs a new record, unlike
  // one at an unterminated end, which just adds the line end.
  end.column = 2;
  ASSERT_EQ(terminated->SplitLine(&end, false), 1);
  EXPECT_EQ(AllText(*terminated), "ab\r\n\r\n");
  EXPECT_EQ(end.lineNumber, 2);
}

TEST_F(EdBufferTest, AnEditThroughOneHolderTellsTheOtherHoldersPositions) {
  // Not made by Loaded, because the test drops both references itself and the last release
  // destroys the buffer.
  auto *buffer = new CEdBuffer("shared.txt");
  EdPos first, second;
  buffer->AddRef(&first);
  buffer->AddRef(&second);
  EXPECT_EQ(CEdBuffer::FindByName("shared.txt"), buffer);
  // Names are compared with case.
  EXPECT_EQ(CEdBuffer::FindByName("SHARED.TXT"), nullptr);
  buffer->GetStartPos(&first);
  buffer->GetStartPos(&second);
  ASSERT_EQ(buffer->InsertChars(&first, 'x', 1), 1);
  // The position the edit is made at learns that its own line changed, and not that others did.
  EXPECT_EQ(first.flags, kEdPosLineChanged);
  EXPECT_EQ(second.flags & kEdPosOthersChanged, kEdPosOthersChanged);
  // second stood at the insertion point: it stays before the new character.
  EXPECT_EQ(second.column, 0);
  buffer->Release(&first);
  // One holder is left, so the buffer must still be in the program's list.
  EXPECT_EQ(CEdBuffer::FindByName("shared.txt"), buffer);
  buffer->Release(&second);
  // Looked up by name, since the pointer is no longer valid after the last release.
  EXPECT_EQ(CEdBuffer::FindByName("shared.txt"), nullptr);
}

TEST_F(EdBufferTest, UnnamedBuffersGetNumberedNames) {
  CEdBuffer *one = Loaded({});
  CEdBuffer *two = Loaded({});
  std::string a = static_cast<const char *>(one->GetName());
  std::string b = static_cast<const char *>(two->GetName());
  ASSERT_EQ(a.rfind("Untitled", 0), 0u);
  // The numbers are compared with each other and not with fixed values, because unnamed buffers
  // made earlier in the same process have used some. 8 is the length of "Untitled".
  EXPECT_EQ(std::stoi(b.substr(8)), std::stoi(a.substr(8)) + 1);
}

// The flat text with CR LF line ends, a marker kept in it as the buffer
// keeps a registered position, and the edits the buffer makes.
class FlatModel {
 public:
  std::string text;
  size_t marker = 0;

  // splitRule tells what a marker exactly at the insertion point does. Typed characters leave it
  // before them; a line split or text put in carries it along behind.
  void Insert(size_t at, const std::string &s, bool splitRule) {
    text.insert(at, s);
    if (marker > at || (splitRule && marker == at)) marker += s.size();
  }
  // Deletes n characters (a line end counts as one); false when the text
  // ended first (what was deleted stays deleted).
  bool Delete(size_t at, int n) {
    while (n > 0) {
      if (at >= text.size()) return false;
      size_t k = text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
      text.erase(at, k);
      // A marker inside the deleted piece falls back to its start, and one after it moves by its
      // size: deleting the 2 bytes at 3 takes a marker from 4 to 3 and from 9 to 7.
      if (marker > at) marker = marker < at + k ? at : marker - k;
      --n;
    }
    return true;
  }
};

// Counts 2 bytes for each line end, which is right only while the buffer has no soft breaks, as in
// the test below. SIZE_MAX means that pos is on a record no longer in the list, which no model
// offset equals.
size_t FlatOffset(const EdPos &pos, const CEdBuffer &buffer) {
  size_t offset = 0;
  for (EdLine *line = buffer.Sentinel()->next; line != pos.line; line = line->next) {
    if (line == buffer.Sentinel()) return SIZE_MAX;
    offset += static_cast<size_t>(line->length) + 2;
  }
  return offset + static_cast<size_t>(pos.column);
}

TEST_F(EdBufferTest, RandomEditsKeepTextLengthLinesAndPositionsInStep) {
  std::mt19937 random(2026);
  for (int round = 0; round < 20; ++round) {
    CEdBuffer *buffer = Loaded({"alpha beta\r\ngamma\r\n\r\ndelta"});
    FlatModel model{AllText(*buffer), 0};
    EdPos marker;
    buffer->GetStartPos(&marker);
    // Registered, so the buffer has to keep it in place through 200 edits made at other positions.
    buffer->AddPosition(&marker);
    for (int step = 0; step < 200; ++step) {
      // A random place that is not between a CR and its LF.
      std::vector<size_t> places;
      for (size_t i = 0; i <= model.text.size(); ++i)
        if (i == 0 || model.text[i - 1] != '\r') places.push_back(i);
      size_t at = places[random() % places.size()];
      EdPos pos;
      pos.lineNumber = 1;
      size_t rest = at;
      pos.line = buffer->Sentinel()->next;
      while (pos.line != buffer->Sentinel() && rest > static_cast<size_t>(pos.line->length)) {
        rest -= static_cast<size_t>(pos.line->length) + 2;
        pos.line = pos.line->next;
        ++pos.lineNumber;
      }
      pos.column = static_cast<int32_t>(rest);
      int op = static_cast<int>(random() % 5);
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " op " + std::to_string(op));
      switch (op) {
        case 0: {
          int n = 1 + static_cast<int>(random() % 4);
          char ch = "ab -"[random() % 4];
          ASSERT_EQ(buffer->InsertChars(&pos, ch, n), 1);
          model.Insert(at, std::string(static_cast<size_t>(n), ch), false);
          break;
        }
        case 1:
          ASSERT_EQ(buffer->InsertChars(&pos, '\r', 1), 1);
          model.Insert(at, "\r\n", true);
          break;
        case 2: {
          int n = 1 + static_cast<int>(random() % 6);
          // Near the end of the text both sides may run out. They must then report failure alike
          // and keep what was deleted up to there.
          EXPECT_EQ(buffer->DeleteChars(&pos, n), model.Delete(at, n) ? 1 : 0);
          break;
        }
        case 3:
          // Only on a character: at a line end overtyping inserts without deleting, which the two
          // model steps below do not describe.
          if (at < model.text.size() && model.text[at] != '\r') {
            ASSERT_EQ(buffer->OvertypeChar(&pos, 'Q'), 1);
            // Deleting and inserting separately matters for a marker just behind the character: it
            // falls back to the place and then stays before the Q, in the model as in the buffer.
            model.Delete(at, 1);
            model.Insert(at, "Q", false);
          }
          break;
        case 4: {
          std::string piece = "x\r\ny";
          buffer->PutText(&pos, piece.data(), static_cast<int32_t>(piece.size()));
          buffer->EndPutText(&pos);
          // A marker at the put place stays on its character, after the text.
          model.Insert(at, piece, true);
          break;
        }
      }
      ASSERT_EQ(AllText(*buffer), model.text);
      ASSERT_EQ(buffer->GetTextLength(), static_cast<int64_t>(model.text.size()));
      int32_t lineEnds = 0;
      // No soft breaks arise in this test, so each terminated line shows up as one CR LF in the
      // flat text.
      for (size_t i = 0; i + 1 < model.text.size(); ++i) lineEnds += model.text.compare(i, 2, "\r\n") == 0;
      ASSERT_EQ(buffer->GetLineCount(), lineEnds);
      ASSERT_EQ(FlatOffset(marker, *buffer), model.marker);
      // Catches a marker that is on the right record but carries a stale line number, which the
      // offset check cannot see.
      ASSERT_EQ(buffer->GetLine(marker.lineNumber), marker.line);
    }
    // The marker goes out of scope with the round while the buffer lives on in owned_, so it must
    // be unlinked first.
    buffer->RemovePosition(&marker);
  }
}

TEST_F(EdBufferTest, CommitWritesCrLfSafelyAndAFailureKeepsTheStoredText) {
  // The buffer owns the stream after SetStream and destroys it; this pointer is kept just to look
  // at what was stored.
  auto *stream = new ByteStream("one\ntwo\r\n");
  CEdBuffer *buffer = Loaded({});
  buffer->SetStream(stream);
  buffer->SetFlags(kEdBufFileExisted | kEdBufTextFile);
  EdPos pos;
  ASSERT_EQ(buffer->Reload(&pos), 1);
  EXPECT_EQ(buffer->IsModified(), 0);
  EXPECT_EQ(buffer->Commit(&pos), 1);
  // The stored text still has a bare LF, yet an unmodified buffer is not written merely to change
  // its line ends.
  EXPECT_EQ(stream->commits, 0);  // nothing changed, nothing written

  pos.column = 3;
  ASSERT_EQ(buffer->InsertChars(&pos, '!', 1), 1);
  stream->failWrites = true;
  EXPECT_EQ(buffer->Commit(&pos), 0);
  EXPECT_EQ(stream->aborts, 1);
  // The write threw before the commit, so the stored bytes are the old ones, and the buffer stays
  // modified for another try.
  EXPECT_EQ(stream->data, "one\ntwo\r\n");
  EXPECT_EQ(buffer->IsModified(), 1);
  EXPECT_EQ(pos.column, 4);  // the position comes back
  EXPECT_EQ(presenter_.boxes, 1);

  stream->failWrites = false;
  EXPECT_EQ(buffer->Commit(&pos), 1);
  // The LF read after "one" is written back as CR LF, like the line end after "two".
  EXPECT_EQ(stream->data, "one!\r\ntwo\r\n");
  EXPECT_TRUE(stream->committedWithBackup);
  EXPECT_EQ(buffer->IsModified(), 0);
  // After the save the mark for a file that was there before is gone and the saved mark has taken
  // its place.
  EXPECT_EQ(buffer->GetFlags() & (kEdBufFileExisted | kEdBufSaved), kEdBufSaved);
}

TEST_F(EdBufferTest, CopiesAndTakenLinesLeaveBothBuffersWhole) {
  CEdBuffer *source = Loaded({"a\r\nb \x8D\nc"});
  CEdBuffer *copy = Loaded({"old"});
  EdPos pos;
  copy->AddPosition(&pos);
  copy->GetEndPos(&pos);
  ASSERT_EQ(copy->CopyFrom(*source), 1);
  EXPECT_EQ(Lines(*copy), Lines(*source));
  EXPECT_EQ(copy->GetLineCount(), source->GetLineCount());
  EXPECT_EQ(pos.lineNumber, 1);
  EXPECT_EQ(pos.flags, kEdPosLineChanged | kEdPosOthersChanged);
  CEdBuffer *taker = Loaded({"x"});
  taker->TakeLines(*copy);
  // The x that taker held is replaced, not added to, and the soft break taken over still writes
  // nothing.
  EXPECT_EQ(AllText(*taker), "a\r\nb c");
  EXPECT_EQ(copy->GetLineCount(), 0);
  EXPECT_EQ(AllText(*copy), "");
  // An emptied buffer has no line left to stand on but the sentinel.
  EXPECT_EQ(pos.line, copy->Sentinel());
  copy->RemovePosition(&pos);
}

TEST_F(EdBufferTest, ACreatedFileGoesWithItsUnsavedBufferAndAReadFileStays) {
  TempDir dir;
  const std::string created = dir / "new.txt";
  const std::string existing = dir.write("old.txt", "kept");
  // The two rounds differ in whether the file was there before and in the flag that says so;
  // neither buffer is ever saved.
  for (const std::string &name : {created, existing}) {
    auto *buffer = new CEdBuffer(name.c_str());
    buffer->AddRef(nullptr);
    auto *stream = new CFileStream;
    bool exists = name == existing;
    ASSERT_TRUE(stream->Open(name.c_str(), exists ? 0x20 : 0x1012, nullptr));
    buffer->SetStream(stream);
    buffer->SetFlags(kEdBufTextFile | (exists ? kEdBufFileExisted : kEdBufCreatedFile));
    // The last reference: the buffer is destroyed here with its stream, and the file goes too if
    // the buffer created it and was not saved.
    buffer->Release(nullptr);
  }
  EXPECT_FALSE(std::ifstream(created).good());
  EXPECT_EQ(TempDir::read(existing), "kept");
}

}  // namespace
