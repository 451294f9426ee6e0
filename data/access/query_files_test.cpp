// Query files written and read back: the statement found between the
// designer's separators, the files that hold none, and the errors of files
// that are missing, too long or cannot be written.
#include "data/access/query_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A query file as the designer lays it out, its statement split in two.
const std::string kDesignerText =
    "Query designer 1.0\r\nTables: CUSTOMER\r\nSELECT Statement\r\n,,,,,,,SELECT NAME, AMOUNT\tFROM CUSTOMER"
    ",,,,,,, WHERE AMOUNT > 10,,,,,,,\r\nLinks: none\r\n";

class QueryFilesTest : public testing::Test {
 protected:
  std::string Name(const std::string &file) const { return WindowsName(temp_ / file); }
  TempDir temp_;
};

TEST_F(QueryFilesTest, AWrittenQueryFileReadsBackItsStatementPieces) {
  const std::string name = Name("orders.qry");
  EXPECT_EQ(RaisedError([&] { WriteTextFile(name.c_str(), kDesignerText); }), 0);
  std::string text, sql;
  EXPECT_EQ(RaisedError([&] { ReadQueryFileSql(name.c_str(), text, sql); }), 0);
  EXPECT_EQ(text, kDesignerText);
  EXPECT_EQ(sql, "SELECT NAME, AMOUNT FROM CUSTOMER WHERE AMOUNT > 10") << "joined, tabs as blanks";

  EXPECT_EQ(RaisedError([&] { WriteTextFile(name.c_str(), "short"); }), 0);
  EXPECT_EQ(TempDir::read(temp_ / "orders.qry"), "short") << "an existing file is overwritten";
}

TEST_F(QueryFilesTest, FilesWithoutAStatementAndUnreadableFilesRaise) {
  // Exactly 100 bytes with a whole statement: read (a length gate once
  // refused every file of 100 bytes or less).
  std::string hundred = "SELECT Statement,,,,,,,SELECT * FROM CUSTOMER,,,,,,,";
  hundred += std::string(100 - hundred.size(), ' ');
  ASSERT_EQ(hundred.size(), 100u);
  struct Case {
    const char *file;
    std::string bytes;
    bool write;
    int error;
    const char *sql;
  } cases[] = {
      {"hundred.qry", hundred, true, 0, "SELECT * FROM CUSTOMER"},
      {"empty.qry", "", true, 0, ""},
      {"nomarker.qry", std::string(200, 'x'), true, 18, ""},
      {"noseparator.qry", "SELECT Statement " + std::string(200, 'x'), true, 18, ""},
      {"huge.qry", std::string(kMaxTextFileLength + 1, 'x'), true, 107, ""},
      {"missing.qry", "", false, 7, ""},
  };
  for (const Case &c : cases) {
    if (c.write) temp_.write(c.file, c.bytes);
    const std::string name = Name(c.file);
    std::string text = "old", sql = "old";
    EXPECT_EQ(RaisedError([&] { ReadQueryFileSql(name.c_str(), text, sql); }), c.error) << c.file;
    if (c.error == 0) {
      EXPECT_EQ(sql, c.sql) << c.file;
    } else {
      EXPECT_NE(GetErrorText().find(c.file), std::string::npos) << "the error names the file";
    }
  }
}

TEST_F(QueryFilesTest, AFileThatCannotBeCreatedRaisesWithItsName) {
  const std::string name = Name("no-such-folder/q.qry");
  EXPECT_NE(RaisedError([&] { WriteTextFile(name.c_str(), kDesignerText); }), 0);
  EXPECT_NE(GetErrorText().find("q.qry"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "no-such-folder"));
}

// The designer library does not exist here: its start says so by name,
// after the query file's own errors.
TEST_F(QueryFilesTest, TheQueryDesignerReportsThatItIsMissing) {
  std::string none;
  EXPECT_EQ(RaisedError([&] { RunQueryDesigner(none, nullptr); }), 305);
  EXPECT_EQ(GetErrorText(), "ZQBLIB32.DLL");
  std::string missing = Name("missing.qry");
  EXPECT_EQ(RaisedError([&] { RunQueryDesigner(missing, nullptr); }), 7);
  temp_.write("good.qry", kDesignerText);
  std::string good = Name("good.qry");
  EXPECT_EQ(RaisedError([&] { RunQueryDesigner(good, nullptr); }), 305);
  EXPECT_EQ(good, Name("good.qry")) << "the name is handed back unchanged";
}

}  // namespace
