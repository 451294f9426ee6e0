// Streams over value cells and fields: run with the object model, whose
// String objects hold the texts the streams read and write.
#include "foundation/var_file_stream.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/mfc/file.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "tests/support/foundation/fake_field_services.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

namespace {

std::string Text(const CVar &cell) {
  const TextRecord *text = CVar::TextRecordOf(cell);
  return std::string(text->text, (size_t)text->length);
}

class VarFileStreamTest : public ValueRuntimeTest {
 protected:
  // The cells let go of their strings or field references before the base fixture's TearDown runs.
  void TearDown() override {
    CVar::Clear(value);
    CVar::Clear(other);
    ValueRuntimeTest::TearDown();
  }
  CVar value{}, other{};
};

TEST_F(VarFileStreamTest, ChunkedWritesAppendAndARewriteReplaces) {
  CVar::SetCString(value, "start");
  CVarFileStream stream;
  ASSERT_TRUE(stream.OpenOnValue(value));
  stream.BeginSafeWrite();
  // BeginSafeWrite empties the value at once, not at the first write.
  EXPECT_EQ(Text(value), "");
  std::string expected;
  for (char c : {'a', 'b', 'c'}) {
    std::string chunk(4096, c);
    EXPECT_EQ(stream.Write(chunk.data(), 4096), 4096u);
    expected += chunk;
  }
  EXPECT_EQ(Text(value), expected);

  // After three chunks the stream stands at 12288. The second BeginSafeWrite drops that text and
  // goes back to the start, so five characters are all that remain.
  stream.BeginSafeWrite();
  stream.Write("short", 5);
  EXPECT_EQ(Text(value), "short");
  EXPECT_EQ(stream.Write("", 0), 0u);
}

TEST_F(VarFileStreamTest, ReadsAndPositions) {
  CVar::SetCString(value, "abcd");
  CVarFileStream stream;
  stream.OpenOnValue(value);
  // Seeks are clamped to the text: 10 stops at the length 4, and from position 1 a step of -5
  // stops at 0. An origin other than begin, current or end gives -1 and leaves the position at 0,
  // as the next read shows.
  EXPECT_EQ(stream.Seek(10, CFile::begin), 4);
  EXPECT_TRUE(stream.IsEof());
  EXPECT_EQ(stream.Seek(-3, CFile::end), 1);
  EXPECT_EQ(stream.Seek(-5, CFile::current), 0) << "not before the start";
  EXPECT_EQ(stream.Seek(0, 3), -1);
  char buffer[3];
  EXPECT_EQ(stream.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(stream.Read(buffer, 3), 1u);
  EXPECT_EQ(stream.Read(buffer, 3), 0u);
  EXPECT_EQ(stream.SeekToEnd(), 4u);
  stream.Seek(1, CFile::begin);
  // From position 1, XYZ replaces bcd and W makes the text five characters long.
  stream.Write("XYZW", 4);
  EXPECT_EQ(Text(value), "aXYZW") << "overwrites, then extends";

  stream.Close();
  EXPECT_EQ(stream.Read(buffer, 3), 0u);
  CFileException e;
  EXPECT_FALSE(stream.Open("name", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
}

// A write changes the value the stream is on, and only that one: another
// variable sharing its text keeps the old one, and a read-only value is not
// changed at all.
TEST_F(VarFileStreamTest, WritesChangeOnlyTheirOwnValue) {
  CVar::SetCString(other, "shared");
  // Assign takes the source first; afterwards both cells share one string object, which the write
  // has to separate.
  CVar::Assign(other, value);
  CVarFileStream stream;
  stream.OpenOnValue(value);
  stream.Write("SH", 2);
  EXPECT_EQ(Text(value), "SHared");
  EXPECT_EQ(Text(other), "shared");

  other.readOnly = 1;
  // Opening on a read-only or non-text value succeeds; the error comes from the write.
  stream.OpenOnValue(other);
  EXPECT_EQ(RaisedError([&] { stream.Write("x", 1); }), 192);
  EXPECT_EQ(Text(other), "shared");

  CVar::SetInt(value, 7);
  stream.OpenOnValue(value);
  EXPECT_EQ(RaisedError([&] { stream.Write("x", 1); }), 163) << "not a text";
}

TEST_F(VarFileStreamTest, FieldsAreReadWholeAndStoredThroughTheTableLayer) {
  FakeFieldServices table;
  CVar::SetFieldRef(value, TAG_FIELD_MEMO, 0, 10, 0);
  // The field holds 300 characters although the reference gives a width of 10.
  table.Field(value) = std::string(300, 'm');
  CVarFileStream stream;
  stream.OpenOnValue(value);
  std::string buffer(400, '\0');
  EXPECT_EQ(stream.Read(buffer.data(), 400), 300u) << "longer than a field's display text";
  stream.BeginSafeWrite();
  stream.Write("memo", 4);
  EXPECT_EQ(table.Field(value), "memo");
  // One store empties the field in BeginSafeWrite and the other writes the new text; the read
  // stores nothing.
  EXPECT_EQ(table.log, (std::vector<std::string>{"assign", "assign"}));
  EXPECT_EQ(value.tag, TAG_FIELD_MEMO) << "the cell still refers to the field";
}

}  // namespace
