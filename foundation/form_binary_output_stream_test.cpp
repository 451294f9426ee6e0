#include "foundation/form_binary_output_stream.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

// The bytes of a file given as hex digits; blanks and line breaks are ignored.
std::string Bytes(const char *hex) {
  std::string out;
  int nibble = -1;
  for (const char *p = hex; *p; ++p) {
    if (*p == ' ' || *p == '\n') continue;
    int v = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
    if (nibble < 0) {
      nibble = v;
    } else {
      out += static_cast<char>(nibble << 4 | v);
      nibble = -1;
    }
  }
  return out;
}

class FormBinaryOutputStreamTest : public ::testing::Test {
 protected:
  bool Exists(const std::string &name) const {
    struct stat st;
    return stat((tmp / name).c_str(), &st) == 0;
  }

  TempDir tmp;
  CFormBinaryOutputStream writer;
};

TEST_F(FormBinaryOutputStreamTest, WritesTheHeaderAndRecordsByteForByte) {
  std::string name = WindowsName(tmp / "CUSTOMER.BFM");
  writer.SetFileName(name.c_str());
  EXPECT_EQ(std::string(WriteFormBinaryRecord(writer, "VBX", 3)), name + " 56");
  std::string second(16390, 'z');  // goes out in two pieces
  EXPECT_EQ(std::string(WriteFormBinaryRecord(writer, second.data(), 16390)), name + " 67");
  writer.Close();
  std::string expected = Bytes(
      "4b6f72616c20466f726d2042696e6172792046696c65"  // "Koral Form Binary File"
      "1a00 000000000000 0df0adde 0100"               // 0x1A 0x00, zeros, 0xDEADF00D at 30, u16 1 at 34
      "0000000000000000000000000000000000000000"      // zeros to 56
      "0df0ad8b 03000000 564258"                      // 0x8BADF00D, 3, "VBX"
      "0df0ad8b 06400000");                           // 0x8BADF00D, 16390
  expected += second;
  EXPECT_EQ(TempDir::read(tmp / "CUSTOMER.BFM"), expected);
}

TEST_F(FormBinaryOutputStreamTest, MakesNoFileUntilSomethingIsWritten) {
  writer.SetFileName(WindowsName(tmp / "EMPTY.BFM").c_str());
  writer.Close();
  EXPECT_FALSE(Exists("EMPTY.BFM"));
  // A record of length 0 writes the header of a new file but no record.
  writer.SetFileName(WindowsName(tmp / "HEADER.BFM").c_str());
  EXPECT_EQ(std::string(WriteFormBinaryRecord(writer, "", 0)), "");
  writer.Close();
  EXPECT_EQ(TempDir::read(tmp / "HEADER.BFM").size(), kFormBinaryHeaderSize);
}

TEST_F(FormBinaryOutputStreamTest, ANewNameClosesTheFileAndStartsAnother) {
  std::string first = WindowsName(tmp / "A.BFM"), second = WindowsName(tmp / "B.BFM");
  writer.SetFileName(first.c_str());
  writer.WriteU32(7);
  writer.SetFileName(second.c_str());
  EXPECT_EQ(std::string(writer.GetPositionText()), second + " 56");
  writer.WriteBytes("xy", 2);
  writer.Close();
  EXPECT_EQ(TempDir::read(tmp / "A.BFM").substr(kFormBinaryHeaderSize), Bytes("07000000"));
  EXPECT_EQ(TempDir::read(tmp / "B.BFM").substr(kFormBinaryHeaderSize), "xy");
  // An existing file of the name is replaced by the next save.
  writer.SetFileName(first.c_str());
  writer.WriteBytes("new", 3);
  writer.Close();
  EXPECT_EQ(TempDir::read(tmp / "A.BFM").substr(kFormBinaryHeaderSize), "new");
}

TEST_F(FormBinaryOutputStreamTest, AFileThatCannotBeMadeFailsTheFirstWriteWithItsCause) {
  std::string name = WindowsName(tmp / "missing/X.BFM");
  writer.SetFileName(name.c_str());
  try {
    writer.WriteU32(1);
    FAIL() << "no exception";
  } catch (const CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_EQ(std::string(e.m_strFileName), name);
  }
  writer.Close();  // what a failed save does; nothing is open
  writer.SetFileName(WindowsName(tmp / "X.BFM").c_str());
  writer.WriteU32(1);  // the next save starts afresh
  writer.Close();
  EXPECT_TRUE(Exists("X.BFM"));
}

TEST(FormBinaryOutputStream, TheProgramHasOneWriter) {
  EXPECT_EQ(&GetFormBinaryOutputStream(), &GetFormBinaryOutputStream());
}

}  // namespace
