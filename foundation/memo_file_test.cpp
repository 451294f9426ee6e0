/*
 * Runs CMemoFile and the stream over it against a fake of the table layer's field services. The
 * fake holds the field's data as a string, records the service calls and chunk sizes, and can be
 * told to fail a resize or a write. The tests set the data or a failure, act through the file,
 * then compare the data, the log and the file's own position and length. Failures arrive in two
 * ways: file exceptions, caught by CauseOf, and engine errors, caught by RaisedError.
 */
#include "foundation/memo_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/memo_file_stream.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "tests/support/foundation/fake_field_services.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Gives -1 when the action throws no CFileException; other exceptions pass through to the test.
template <typename Action>
int CauseOf(Action action) {
  try {
    action();
  } catch (const CFileException &e) {
    return e.m_cause;
  }
  return -1;
}

class MemoFileTest : public ::testing::Test {
 protected:
  MemoFileTest() { CVar::SetFieldRef(memo, TAG_FIELD_MEMO, 2, 10, 0); }
  FakeFieldServices table;
  CVar memo{};
  std::string &Data() { return table.Field(memo); }
};

TEST_F(MemoFileTest, OpeningForCreationEmptiesTheField) {
  Data() = "old text";
  CMemoFile file;
  ASSERT_TRUE(file.OpenField(memo, CFile::modeCreate | CFile::modeReadWrite, nullptr));
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(Data(), "");
  // The order matters as much as the entries: opened for writing, logged, and only then emptied.
  EXPECT_EQ(table.log, (std::vector<std::string>{"open 0", "log field", "size 0"}));

  Data() = "kept";
  CMemoFile reader(memo, CFile::modeRead);
  EXPECT_EQ(reader.GetLength(), 4u);
  EXPECT_EQ(table.log.back(), "open 1") << "read-only";
}

TEST_F(MemoFileTest, EngineFailuresOfCreationAreReportedAsCauses) {
  // The rows take both ends of the lock range, 0x2801 and 0x2811, and the codes just outside a
  // range or in a gap, 0x2812 and 0x2209, which must come out as generic.
  struct Case {
    uint16_t engine;
    int cause;
  } cases[] = {
      {0x2201, CFileException::badSeek},     {0x2206, CFileException::badSeek},
      {0x2208, CFileException::badSeek},     {0x270E, CFileException::badSeek},
      {0x2207, CFileException::endOfFile},   {0x220A, CFileException::fileNotFound},
      {0x2503, CFileException::diskFull},    {0x2736, CFileException::badPath},
      {0x2801, CFileException::lockViolation}, {0x2811, CFileException::lockViolation},
      {0x2209, CFileException::generic},     {0x2812, CFileException::generic},
  };
  for (const Case &c : cases) {
    table.sizeResult = c.engine;
    CMemoFile file;
    CFileException e;
    EXPECT_FALSE(file.OpenField(memo, CFile::modeCreate | CFile::modeWrite, &e)) << c.engine;
    EXPECT_EQ(e.m_cause, c.cause) << c.engine;
    EXPECT_EQ(e.m_lOsError, -1) << c.engine;
    EXPECT_FALSE(file.IsOpen());
    // The constructor takes the same path but has no record to fill for the caller, so the cause
    // must arrive as an exception.
    EXPECT_EQ(CauseOf([&] { CMemoFile thrown(memo, CFile::modeCreate | CFile::modeWrite); }), c.cause) << c.engine;
  }
}

TEST_F(MemoFileTest, ReadsInChunksOfAtMost32768Bytes) {
  Data() = std::string(70000, 'm');
  CMemoFile file(memo, CFile::modeRead);
  std::string buffer(70000, '\0');
  EXPECT_EQ(file.Read(buffer.data(), 70000), 70000u);
  EXPECT_EQ(buffer, Data());
  // 70000 is two full chunks of 32768 and a rest of 4464.
  EXPECT_EQ(table.reads, (std::vector<uint32_t>{32768, 32768, 4464}));
  EXPECT_EQ(file.GetPosition(), 70000u);

  table.reads.clear();
  // The data shrink behind the open file, whose length still says 70000. The second request gets
  // only 7232 of its 32768 bytes, and no third one follows.
  Data() = std::string(40000, 's');
  file.SeekToBegin();
  EXPECT_EQ(file.Read(buffer.data(), 70000), 40000u);
  EXPECT_EQ(table.reads, (std::vector<uint32_t>{32768, 32768})) << "a short chunk ends the read";
}

TEST_F(MemoFileTest, NothingIsReadAtTheEndOrBeginningOfTheTable) {
  Data() = "text";
  CMemoFile file(memo, CFile::modeRead);
  table.eofOrBof = true;
  char buffer[8];
  EXPECT_EQ(file.Read(buffer, 8), 0u);
  // No read reached the field services: the file checks the work area before it asks for data.
  EXPECT_TRUE(table.reads.empty());
}

TEST_F(MemoFileTest, WritesInChunksAndRaisesEngineFailures) {
  CMemoFile file(memo, CFile::modeReadWrite);
  std::string text(40000, 'w');
  file.Write(text.data(), (UINT)text.size());
  EXPECT_EQ(Data(), text);
  // 40000 bytes split into 32768 and 7232.
  EXPECT_EQ(table.writes, (std::vector<uint32_t>{32768, 7232}));
  EXPECT_EQ(file.GetLength(), 40000u);

  // From here on the fake refuses writes, so neither the length nor the position may move.
  table.writeResult = 0x2503;
  EXPECT_EQ(RaisedError([&] { file.Write("x", 1); }), 45);
  EXPECT_EQ(file.GetLength(), 40000u) << "the failed write did not count";
}

TEST_F(MemoFileTest, SeekStaysWithinTheField) {
  Data() = "0123456789";
  CMemoFile file(memo, CFile::modeReadWrite);
  EXPECT_EQ(file.Seek(10, CFile::begin), 10) << "to the length";
  EXPECT_EQ(CauseOf([&] { file.Seek(11, CFile::begin); }), CFileException::badSeek);
  EXPECT_EQ(CauseOf([&] { file.Seek(-11, CFile::end); }), CFileException::badSeek);
  // The two seeks that threw left the position at 10, so three back is 7.
  EXPECT_EQ(file.Seek(-3, CFile::current), 7);
  // 3 is none of the known origins; that gives -1 and no exception.
  EXPECT_EQ(file.Seek(0, 3), -1);
  file.SetLength(0);
  EXPECT_EQ(file.GetPosition(), 0u) << "a position beyond the new length comes back to it";
  EXPECT_EQ(Data(), "");
  EXPECT_EQ(file.Seek(0, CFile::end), 0);

  // The refused resize raises an engine error, not a file exception, and the length stays 0.
  table.sizeResult = 0x2801;
  EXPECT_EQ(RaisedError([&] { file.SetLength(5); }), 45) << "a failed resize is not taken as done";
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(MemoFileTest, StatusLocksAndClosing) {
  Data() = "abc";
  CMemoFile file(memo, CFile::modeRead);
  CFileStatus status;
  EXPECT_TRUE(file.GetStatus(status));
  EXPECT_EQ(status.m_size, 3);
  EXPECT_EQ(status.m_attribute, 0);
  EXPECT_STREQ(status.m_szFullName, "");
  EXPECT_THROW(file.LockRange(0, 1), CNotSupportedException);
  EXPECT_THROW(file.UnlockRange(0, 1), CNotSupportedException);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetPosition(), 0u);
  // Close dropped the field, so even a read of one byte throws before any service is called.
  char c;
  EXPECT_EQ(CauseOf([&] { file.Read(&c, 1); }), CFileException::invalidFile);
}

// Runs without the fixture and so without its fake services. The reference made with 4 is reported
// as 5, padded to three characters.
TEST(MemoFileWithoutTables, ReportsTheWorkAreaNotInUse) {
  CVar memo{};
  CVar::SetFieldRef(memo, TAG_FIELD_MEMO, 4, 10, 0);
  CMemoFile file;
  EXPECT_EQ(RaisedError([&] { file.OpenField(memo, CFile::modeRead, nullptr); }), 34);
  EXPECT_EQ(GetErrorText(), "  5");
}

TEST_F(MemoFileTest, StreamRewritesTheFieldInPlace) {
  Data() = "old memo text";
  CMemoFileStream stream;
  CFileException e;
  EXPECT_FALSE(stream.Open("memo.txt", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);

  ASSERT_TRUE(stream.OpenOnField(memo, CFile::modeReadWrite, nullptr));
  EXPECT_FALSE(stream.IsEof());
  // Drops the entry made by opening, so that the comparison below sees only what BeginSafeWrite
  // does.
  table.log.clear();
  stream.BeginSafeWrite();
  // The area is logged before the field is emptied; the reference made with 2 shows up as area 3.
  EXPECT_EQ(table.log, (std::vector<std::string>{"log area 3", "size 0"}));
  EXPECT_EQ(stream.Write("new", 3), 3u);
  stream.CommitSafeWrite(TRUE);
  EXPECT_EQ(Data(), "new");
  // After three bytes written from the start, position and length are both 3, which counts as the
  // end.
  EXPECT_TRUE(stream.IsEof());
  stream.SeekToBegin();
  // Read adds no NUL; the zero-filled buffer supplies the one that the text comparison needs.
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 3u);
  EXPECT_STREQ(buffer, "new");
  EXPECT_EQ(stream.SeekToEnd(), 3u);
}

}  // namespace
