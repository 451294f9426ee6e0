/*
 * Checks text streams by what they hand back. A disk test writes exact bytes to a temporary file,
 * opens it and compares each line read, the line number reported after it and the moment the end
 * flag rises. Errors are provoked inside RaisedError, which yields the code to compare. The write
 * test goes the other way and reads the finished file back as raw bytes. The last two tests put
 * the memory stream through similar calls, where several results differ.
 */
#include "foundation/text_file_stream.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/mem_text_file_stream.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/last_error.h"
#include "foundation/runtime_error.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

using Lines = std::vector<std::pair<std::string, long>>;

class TextFileStreamTest : public ::testing::Test {
 protected:
  TempDir dir;

  std::unique_ptr<CTextFileStream> OpenOn(const std::string &bytes, bool sourceMode = false, bool join = false) {
    std::string name = dir.write("text.txt", bytes);
    auto stream = std::make_unique<CTextFileStream>();
    // `join` counts only together with `sourceMode`; alone it is ignored.
    if (sourceMode) stream->SetSourceMode(join);
    // Sharing is not denied because a test may write text.txt again while an earlier stream still
    // holds it open, as LongLines does.
    EXPECT_TRUE(stream->Open(name.c_str(), CFile::modeRead | CFile::shareDenyNone, nullptr));
    return stream;
  }

  // Every line with the line number reported after it, up to the end flag.
  static Lines ReadAll(ITextFileStream &stream) {
    Lines lines;
    // The (UINT)-1 below selects the stream's own maximum. In source mode that is 4096, so at most
    // 4095 characters and the NUL are stored.
    char buffer[4097];
    for (;;) {
      stream.ReadLine(buffer, (UINT)-1);
      // The flag rises only on a read that finds nothing, so a last line without a line end is
      // still collected and the empty read after it is not.
      if (stream.IsEof()) break;
      lines.emplace_back(buffer, stream.GetLineNumber());
    }
    return lines;
  }
};

TEST_F(TextFileStreamTest, LineConventions) {
  // Joined lines report the number of their last physical line: "a ;  \nb\n" is cut at the ';' to
  // "a ", takes "b" and reports 2. A marker numbers the line just ended, low byte first: 0x2C 0x01
  // gives 0x012C, or 300, and counting goes on from there. Literals are split after some hex
  // escapes because an escape swallows every hex digit that follows it, such as the "ef" after
  // \x1A.
  struct Case {
    const char *what;
    std::string bytes;
    bool sourceMode, join;
    Lines lines;
  } cases[] = {
      {"CR LF and LF CR pairs are one line end each", "ab\r\ncd\n\ref\ngh", false, false,
       {{"ab", 1}, {"cd", 2}, {"ef", 3}, {"gh", 4}}},
      {"lone CR and LF", "ab\rcd\n\nef", false, false, {{"ab", 1}, {"cd", 2}, {"", 3}, {"ef", 4}}},
      {"Ctrl-Z ends the text", "ab\ncd\x1A" "ef\ngh\n", false, false, {{"ab", 1}, {"cd", 2}}},
      {"a tab is 8 blanks", "a\tb\n", false, false, {{"a        b", 1}}},
      {"a tab is 1 blank in source mode", "a\tb\n", true, false, {{"a b", 1}}},
      {"0x8D LF is a soft break within the line", "ab\x8D\ncd\r\nx", false, false, {{"abcd", 1}, {"x", 2}}},
      {"0x8D before anything else is a character", "a\x8D" "b\n", false, false, {{"a\x8D" "b", 1}}},
      {"0x8D at the end of the text stays", "ab\x8D", false, false, {{"ab\x8D", 1}}},
      {"0xFF before LF continues the line", "ab\xFF\ncd\nx", false, false, {{"abcd", 1}, {"x", 2}}},
      {"0xFF before CR does not", "ab\xFF\rcd", false, false, {{"ab\xFF", 1}, {"cd", 2}}},
      {"a marker gives the line its number", std::string("x\r\n\x01\x2C\x01y\r\n", 9) + "z", false, false,
       {{"x", 300}, {"y", 301}, {"z", 302}}},
      {"continuation with the join flag", "x = 1 + ;   && more\n2\nz", true, true, {{"x = 1 + 2", 2}, {"z", 3}}},
      {"continuation at the line's end", "a ;  \nb\n", true, true, {{"a b", 2}}},
      {"no continuation without the flag", "x = 1 + ;   && more\n2\n", true, false,
       {{"x = 1 + ;   && more", 1}, {"2", 2}}},
      {"&& without a ; before it", "a && b;\nc\n", true, true, {{"a && bc", 2}}},
  };
  for (const Case &c : cases) {
    auto stream = OpenOn(c.bytes, c.sourceMode, c.join);
    EXPECT_EQ(ReadAll(*stream), c.lines) << c.what;
  }
}

// The preprocessor writes a line's number as its two bytes; every number
// comes back, those with a byte 0xFF or 0x1A too.
TEST_F(TextFileStreamTest, LineNumberMarkersCarryEveryNumber) {
  // The values put the awkward bytes in either place: 26 and 282 have 0x1A low, 255 and 511 have
  // 0xFF low, 256 has a zero low byte, 6682 is 0x1A1A and 65535 is 0xFFFF.
  for (long line : {1L, 26L, 255L, 256L, 282L, 511L, 6682L, 65535L}) {
    std::string bytes = "a\r\n";
    bytes += '\x01';
    bytes += (char)(line & 0xFF);
    bytes += (char)(line >> 8);
    bytes += "b";
    auto stream = OpenOn(bytes, true);
    // The marker stands after the end of "a", so it numbers "a", and "b" is one more. After 65535
    // that is 65536, as only the marker is limited to two bytes.
    EXPECT_EQ(ReadAll(*stream), (Lines{{"a", line}, {"b", line + 1}})) << line;
    auto source = OpenOn(bytes, true);
    char buffer[64];
    source->ReadSourceLine(buffer, sizeof buffer);
    EXPECT_EQ(source->GetLineNumber(), line) << line;
  }
}

TEST_F(TextFileStreamTest, LastLineWithoutLineEnd) {
  auto stream = OpenOn("ab\ncd");
  char buffer[64];
  // The result points at the NUL, so the caller gets the length, here 2, without a scan.
  EXPECT_EQ(stream->ReadLine(buffer, 64), buffer + 2);
  EXPECT_STREQ(buffer, "ab");
  stream->ReadLine(buffer, 64);
  EXPECT_STREQ(buffer, "cd");
  // "cd" was stopped by the end of the data, but a line with characters in it does not set the
  // flag.
  EXPECT_FALSE(stream->IsEof());
  EXPECT_EQ(stream->GetLineNumber(), 2);
  stream->ReadLine(buffer, 64);
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(stream->IsEof());
  // The empty read at the end is not counted as a line.
  EXPECT_EQ(stream->GetLineNumber(), 2);
  stream->ReadLine(buffer, 64);
  EXPECT_TRUE(stream->IsEof()) << "the text stays ended";
}

TEST_F(TextFileStreamTest, LongLines) {
  char buffer[16];
  // The maximum includes the NUL: with 16, the fifteenth character is stored and the sixteenth is
  // refused.
  auto fits = OpenOn(std::string(15, 'x') + "\nnext");
  fits->ReadLine(buffer, 16);
  EXPECT_EQ(std::string(buffer), std::string(15, 'x'));

  auto tooLong = OpenOn(std::string(16, 'x') + "\nnext");
  EXPECT_EQ(RaisedError([&] { tooLong->ReadLine(buffer, 16); }), 55);
  EXPECT_EQ(std::string(buffer), std::string(15, 'x')) << "cut where it stands";
  // The line is ended and counted before the error is raised, so the text and the number hold even
  // when the call does not return normally.
  EXPECT_EQ(tooLong->GetLineNumber(), 1);

  auto tab = OpenOn("abcdefgh\tx\n");
  EXPECT_EQ(RaisedError([&] { tab->ReadLine(buffer, 16); }), 55) << "the tab's blanks would reach the maximum";

  auto source = OpenOn(std::string(16, 'x') + "\n", true);
  EXPECT_EQ(RaisedError([&] { source->ReadSourceLine(buffer, 16); }), 55);
}

TEST_F(TextFileStreamTest, SourceLines) {
  // The partner of a line end is LF after CR and CR after LF or 0x8D.
  auto stream = OpenOn("a\tb\r\n\tc\n\rd\x8D\re\x8D\nf", true);
  char buffer[64];
  for (const char *line : {"a       b", "        c", "d", "e", "", "f"}) {
    stream->ReadSourceLine(buffer, 64);
    EXPECT_STREQ(buffer, line);
  }
  EXPECT_EQ(stream->GetLineNumber(), 6) << "the LF of 0x8D LF ends a line of its own";
  // ReadSourceLine sets the flag together with the last text, "f". A loop like ReadAll, which
  // tests the flag before keeping the line, would lose it.
  EXPECT_TRUE(stream->IsEof());
}

TEST_F(TextFileStreamTest, ReadTakesTheRestOfTheText) {
  auto stream = OpenOn("ab\r\ncd\x1A" "ef");
  char buffer[16];
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "ab\r\ncd");
  // The Ctrl-Z is put back after the first call, so the second meets it at once and "ef" is never
  // delivered.
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(stream->IsEof());

  auto big = OpenOn(std::string(40, 'x'));
  EXPECT_EQ(RaisedError([&] { big->Read(buffer, sizeof buffer); }), 55);
}

// Reads cross buffer boundaries: the source-mode buffer of 4080 bytes holds
// a CR at its end and the LF and marker at the start of the next fill.
TEST_F(TextFileStreamTest, LinesAcrossBufferFills) {
  // 4079 characters and the CR make exactly 4080 bytes, so looking for the CR's partner forces the
  // refill. The marker's high byte is appended as a one-character string because a literal would
  // end at the NUL.
  std::string first(4079, 'a');
  std::string bytes = first + "\r\n\x01\x07" + std::string(1, '\0') + "b\n";
  auto stream = OpenOn(bytes, true);
  EXPECT_EQ(ReadAll(*stream), (Lines{{first, 7}, {"b", 8}}));
}

TEST_F(TextFileStreamTest, SeekThenReadLine) {
  auto stream = OpenOn("first\nsecond\nthird\n");
  char buffer[64];
  stream->ReadLine(buffer, 64);
  // "first\n" and "second\n" take 6 + 7 = 13 bytes. The whole file is already buffered, so "third"
  // comes next only if the seek makes the stream drop that buffer.
  EXPECT_EQ(stream->Seek(13, CFile::begin), 13);
  stream->ReadLine(buffer, 64);
  EXPECT_STREQ(buffer, "third");
  stream->SeekToBegin();
  stream->ReadLine(buffer, 64);
  EXPECT_STREQ(buffer, "first");
  EXPECT_EQ(stream->SeekToEnd(), 19u);
  // An unknown origin is refused before the file is touched.
  EXPECT_EQ(stream->Seek(0, 7), -1);
}

TEST_F(TextFileStreamTest, WritingLinesAndBigWrites) {
  std::string name = dir / "out.txt";
  auto stream = NewTextFileStream(TRUE);
  ASSERT_TRUE(stream->Open(name.c_str(), CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite, nullptr));
  stream->WriteLine("one");
  stream->WriteString("two");
  // Longer than the buffer, so it goes straight to the file. The 8 bytes already collected must be
  // written before it or the order would be lost.
  std::string big(10000, 'z');
  EXPECT_EQ(stream->Write(big.data(), (UINT)big.size()), 10000u);
  stream->WriteLine("");
  // The last CR LF is still in the buffer; Close writes it, while destroying the stream would not.
  stream->Close();
  EXPECT_EQ(TempDir::read(name), "one\r\ntwo" + big + "\r\n");
}

TEST_F(TextFileStreamTest, FileErrorsBecomeRunTimeErrorsNamingTheFile) {
  auto stream = OpenOn("text");
  FileCallTable failing = KernelFileCalls();
  // Only the read call is replaced. The stream is already open and has read nothing yet, so the
  // first ReadLine is the call that fails.
  failing.pfnReadFile = [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  };
  InstallFileCallTable(failing);
  char buffer[16];
  EXPECT_EQ(RaisedError([&] { stream->ReadLine(buffer, 16); }), 108);
  EXPECT_NE(GetErrorText().find("text.txt"), std::string::npos) << GetErrorText();
  // The EXPECT checks above do not stop the test when they fail, so the real calls are put back
  // for the tests that follow.
  InstallFileCallTable(KernelFileCalls());
}

TEST_F(TextFileStreamTest, NameAndDate) {
  auto stream = OpenOn("x");
  EXPECT_STREQ(stream->GetName(), "TEXT");
  // GetFileDate gives 0 when the date cannot be had, which this bound rejects too.
  EXPECT_GT(stream->GetFileDate(), 2444240) << "a day after 1 January 1980";
}

// Unlike the disk stream, only LF ends a line, so the CR of a CR LF stays in the text. ReadLine
// returns the start of the buffer, or null for an empty line, not the address of the NUL.
TEST(MemTextFileStream, LinesEndAtLf) {
  CMemTextFileStream stream("ab\ncd\r\n\nlast");
  char buffer[8];
  ASSERT_TRUE(stream.Open("ignored", 0, nullptr));
  EXPECT_EQ(stream.ReadLine(buffer, 8), buffer);
  EXPECT_STREQ(buffer, "ab");
  stream.ReadLine(buffer, 8);
  EXPECT_STREQ(buffer, "cd\r");
  EXPECT_EQ(stream.ReadLine(buffer, 8), nullptr) << "an empty line stores no character";
  EXPECT_FALSE(stream.IsEof());
  stream.ReadLine(buffer, 3);
  EXPECT_STREQ(buffer, "la") << "at most max - 1 characters";
  EXPECT_TRUE(stream.IsEof());
}

TEST(MemTextFileStream, WritesAndPositions) {
  CMemTextFileStream stream;
  stream.WriteLine("one");
  stream.WriteString("two");
  // The result is the count asked for, though only the '3' before the NUL is stored.
  EXPECT_EQ(stream.Write("3\0junk", 6), 6u) << "up to the NUL";
  EXPECT_STREQ(stream.Text(), "one\ntwo3");
  // The text is 8 characters long, as WriteLine adds a lone LF, so 4 back from the end is the
  // start of "two3".
  EXPECT_EQ(stream.Seek(-4, CFile::end), 4);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 4u);
  EXPECT_STREQ(buffer, "two3");
  EXPECT_EQ(stream.Read(buffer, 8), 0u);
  EXPECT_EQ(stream.Seek(100, CFile::begin), 8) << "positions stay within the text";
  EXPECT_EQ(stream.Seek(-100, CFile::current), 0);
  EXPECT_EQ(stream.Seek(0, 5), -1);
  stream.BeginSafeWrite();
  EXPECT_STREQ(stream.Text(), "");
}

}  // namespace
