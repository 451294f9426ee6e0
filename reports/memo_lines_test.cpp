// Memos as lines: a memo filled from the strings of a script array or from
// a file, a memo of a table read back as lines no wider than the memo-width
// setting, wrapped at blanks and broken at its own line ends, as "?" prints
// it, the limit of open memo readers, and what a memo takes from REPLACE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/engine/memo_readers.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_settings.h"
#include "reports/table_script_fixture.h"

namespace {

class MemoLinesTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
    std::string header(512, '\0');
    header[0] = 1;
    temp_.write("notes.dbt", header);
    ASSERT_EQ(Run("use notes"), "");
    ResetMemoReaders();
  }
  CMerlaDriver &Driver() { return GetAreaTableDriver(CurrentWorkArea()); }
  const CVar &Body() { return *Driver().FindFieldReference("BODY"); }

  void WriteMemo(const std::string &text) {
    CVar value;
    CVar::Init(value);
    CVar::SetString(value, text.data(), static_cast<int32_t>(text.size()));
    Driver().AssignField(Body(), value);
    CVar::Release(value);
    Driver().CommitRecord();
  }

  // Every line the memo gives at the width.
  std::vector<std::string> Lines(const std::string &text, int32_t width) {
    WriteMemo(text);
    GetRuntimeSettings().memoWidth = width;
    ResetMemoReaders();
    std::vector<std::string> lines;
    std::string line;
    int reader = -1;
    OpenMemoReaderForText(line, Body(), &reader);
    lines.push_back(line);
    while (GetMemoRemaining(reader) > 0) {
      ReadMemoLine(line, reader);
      lines.push_back(line);
    }
    return lines;
  }

};

TEST_F(MemoLinesTest, LinesWrapAtBlanksAndBreakAtTheMemosLineEnds) {
  struct {
    const char *text;
    int32_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"aaaa bbbbbb cc", 10, {"aaaa ", "bbbbbb cc"}},
      // A word longer than the width is cut at it.
      {"abcdefghijklmno", 10, {"abcdefghij", "klmno"}},
      // A blank at the width is dropped.
      {"abcdefghij klm", 10, {"abcdefghij", "klm"}},
      // CR LF ends a line; a line feed alone counts no column.
      {"text\r\nmore", 10, {"text", "more"}},
      {"text\r\n", 10, {"text"}},
      {"ab\ncd", 10, {"abcd"}},
      // A soft break joins the lines and drops the blanks before it.
      {"abc  \x8D\ndef", 10, {"abcdef"}},
      {"one two three four", 50, {"one two three four"}},
  };
  for (const auto &c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text;
}

TEST_F(MemoLinesTest, EveryByteOfALongMemoComesOutOnce) {
  std::string text;
  for (int i = 0; i < 140; ++i) text += "word" + std::to_string(i) + (i % 9 == 8 ? "\r\n" : " ");
  std::string joined;
  for (const std::string &line : Lines(text, 23)) {
    EXPECT_LE(line.size(), 23u) << line;
    joined += line;
  }
  std::string expected;
  for (char c : text)
    if (c != '\r' && c != '\n') expected += c;
  // Blanks at the wraps are dropped, nothing else.
  std::string withoutBlanks, expectedWithoutBlanks;
  for (char c : joined)
    if (c != ' ') withoutBlanks += c;
  for (char c : expected)
    if (c != ' ') expectedWithoutBlanks += c;
  EXPECT_EQ(withoutBlanks, expectedWithoutBlanks);
}

TEST_F(MemoLinesTest, ReadersOfOtherFieldsAreFinishedAndATwentyFifthIsRefused) {
  WriteMemo("");
  std::string line;
  EXPECT_EQ(OpenMemoReaderForText(line, Body()), 0) << "an empty memo";
  EXPECT_TRUE(AllMemoReadersFinished());
  const int title = OpenMemoReader(*Driver().FindFieldReference("TITLE"));
  EXPECT_LE(GetMemoRemaining(title), 0);
  WriteMemo("abc");
  while (OpenMemoReader(Body()) < kMemoReaderCount - 1) {
  }
  EXPECT_FALSE(AllMemoReadersFinished());
  EXPECT_ANY_THROW(OpenMemoReader(Body()));
  ResetMemoReaders();
  EXPECT_EQ(OpenMemoReader(Body()), 0);
}

TEST_F(MemoLinesTest, AnArraysStringsBecomeTheMemosLines) {
  RunCases({
      {"set exact on", ""},
      {"replace memo body from array {\"one\", 2, \"two\"}", ""},
      {"? body == \"one\\r\\ntwo\\r\\n\"", "true\n"},
      {"replace memo body from array {\"three\"} additive", ""},
      {"? body == \"one\\r\\ntwo\\r\\nthree\\r\\n\"", "true\n"},
      {"replace memo body from array {\"four\"}", ""},
      {"? body == \"four\\r\\n\"", "true\n"},
      {"replace memo title from array {\"x\"}", Error(50, "title")},
      {"replace memo body from array 7", Error(50, "body")},
  });
}

// "?" prints a memo in lines of the memo width from the column where it
// starts; a second memo prints beside it, and what follows a memo on its
// first line starts behind the memo's column.
TEST_F(MemoLinesTest, OutputCommandsPrintAMemoInLinesOfTheMemoWidth) {
  WriteMemo("aaaa bbbbbb cc");
  RunCases({
      {"? body", "aaaa bbbbbb cc\n"},
      {"set memowidth to 10", ""},
      {"? body", "aaaa \nbbbbbb cc\n"},
      {"? title, body", "first aaaa \n      bbbbbb cc\n"},
      {"? body, \"after\"", "aaaa       after\nbbbbbb cc\n"},
      {"? body, body", "aaaa       aaaa \nbbbbbb cc  bbbbbb cc\n"},
  });
  WriteMemo("one\r\ntwo\r\nthree");
  RunCases({{"? body", "one\ntwo\nthree\n"}});
  // An empty memo prints nothing, not even the blank after it.
  WriteMemo("");
  RunCases({{"? \"<\", body, \">\"", "< >\n"}});
}

// Two memos in one "?" come out as columns at the memo width: each line of
// the first, then the same line of the second in its own column; a memo
// that ended leaves its column empty.
TEST_F(MemoLinesTest, TwoMemosPrintSideBySideAtTheMemoWidth) {
  temp_.write("pair.dbf", KoralTableBytes({{"LEFT", 'M', 10, 0}, {"RIGHT", 'M', 10, 0}}, {{"", ""}}, 0x83));
  std::string header(512, '\0');
  header[0] = 1;
  temp_.write("pair.dbt", header);
  RunCases({
      {"use pair", ""},
      {"replace left with \"" + std::string(30, 'a') + " " + std::string(30, 'b') + "\"", ""},
      {"replace right with \"short\"", ""},
      {"? left, right", std::string(30, 'a') + std::string(21, ' ') + "short\n" + std::string(30, 'b') + "\n"},
  });
}

// A soft return (0x8D, LF) is taken out wherever it lies, also across the
// boundary of two reads of the memo.
TEST_F(MemoLinesTest, ASoftReturnOnAReadBoundaryPrintsAsAnywhereElse) {
  std::string words;
  while (words.size() < 510) words += "abcd ";
  words.resize(511);
  const std::string tail = "tail of the memo";
  std::string plain;
  WriteMemo(words + tail);
  RunCases({{"set memowidth to 60", ""}});
  plain = Run("? body");
  ASSERT_NE(plain.find("tail"), std::string::npos) << plain;
  for (size_t at : {size_t{511}, size_t{300}}) {
    std::string soft = words + tail;
    soft.insert(at, "\x8D\n");
    WriteMemo(soft);
    EXPECT_EQ(Run("? body"), plain) << "soft return at " << at;
  }
}

// "??" writes on where the output stands; a memo it prints keeps to its
// starting column on the lines after.
TEST_F(MemoLinesTest, TwoQuestionMarksGoOnWritingTheCurrentLine) {
  WriteMemo("aaaa bbbbbb cc");
  RunCases({
      {"? \"x\"; ?? \"y\", \"z\"; ? \"w\"", "xy z\nw\n"},
      {"set memowidth to 10", ""},
      {"? title; ?? body", "firstaaaa \n     bbbbbb cc\n"},
      {"??", ""},
  });
}

TEST_F(MemoLinesTest, AFileIsAppendedToAMemoOrReplacesIt) {
  temp_.write("note.txt", "from a file\r\n");
  temp_.write("other.txt", "other");
  const std::string note = "\"" + temp_ / "note.txt" + "\"", other = "\"" + temp_ / "other.txt" + "\"";
  RunCases({
      {"set exact on", ""},
      {"append memo body from " + note, ""},
      {"? body == \"from a file\\r\\n\"", "true\n"},
      {"append memo body from " + other, ""},
      {"? body == \"from a file\\r\\nother\"", "true\n"},
      {"append memo body from " + other + " overwrite", ""},
      {"? body == \"other\"", "true\n"},
      {"append memo title from " + note, Error(50, "title")},
      {"replace binary body from " + note, Error(51)},
      {"append memo nothing from " + note, Error(25, "nothing")},
      {"append memo body from \"" + temp_ / "missing.txt" + "\"", Error(7, "missing.txt")},
  });
}

TEST_F(MemoLinesTest, AFileReplacesABinaryField) {
  WriteMediaTable();
  const std::string picture("\x89PNG\0\x01\x02", 8);
  temp_.write("pic.bin", picture);
  const std::string file = "\"" + temp_ / "pic.bin" + "\"";
  RunCases({
      {"use media", ""},
      {"replace binary pic from " + file, ""},
      // A binary type below 0 is warned about (error 164, which goes on).
      {"replace binary pic from " + file + " type -1", "Velmora: Warning: Invalid numeric operation\n"},
      {"replace binary pic from " + file + " type \"x\"", Error(163)},
      {"replace binary pic from " + file + " type 3", ""},
  });
  // The typed header {1, 3 + 0x7FFF, length} goes before the data.
  const CVar &pic = *Driver().FindFieldReference("PIC");
  const std::string stored = std::string("\x01\0\x02\x80\x08\0\0\0", 8) + picture;
  ASSERT_EQ(Driver().OpenBlob(pic, 1), stored.size()) << "replaced, not appended";
  std::string back(stored.size(), '\0');
  EXPECT_EQ(Driver().ReadBlobBytes(pic, 0, static_cast<uint32_t>(back.size()), back.data()), stored.size());
  EXPECT_EQ(back, stored);
  Driver().FreeBlob(pic);
  uint16_t type = 0;
  EXPECT_TRUE(Driver().GetBinaryType(pic, type));
  EXPECT_EQ(type, 3);
  EXPECT_EQ(Run("append memo pic from " + file), Error(50));
}

// No OLE server exists to make an OLE field's object from a file: the
// command checks the field and the file as the other imports do and is then
// refused, leaving the field empty. A field named OLE is still replaced.
TEST_F(MemoLinesTest, AnOleFieldTakesNoFileAndSaysSo) {
  std::string bytes = KoralTableBytes({{"OLE", 'C', 8, 0}, {"PIC", 'B', 10, 0}, {"OBJ", 'G', 10, 0}},
                                      {{"one", "", ""}}, 0x8B);
  bytes[29] = 0x01;  // level 5: binary and OLE fields
  temp_.write("media.dbf", bytes);
  std::string header(512, '\0');
  header[0] = 1;
  temp_.write("media.dbt", header);
  temp_.write("doc.bin", "an object");
  const std::string file = "\"" + temp_ / "doc.bin" + "\"";
  RunCases({
      {"use media", ""},
      {"replace ole obj from " + file, Error(16)},
      {"replace ole pic from " + file, Error(299)},
      {"replace ole ole from " + file, Error(50, "ole")},
      {"replace ole nothing from " + file, Error(25, "nothing")},
      {"replace ole obj from \"" + temp_ / "missing.bin" + "\"", Error(7, "missing.bin")},
      {"replace ole with \"x\"", ""},
      {"? ole", "x\n"},
  });
  const CVar &obj = *Driver().FindFieldReference("OBJ");
  EXPECT_EQ(Driver().OpenBlob(obj, 1), 0u);
  Driver().FreeBlob(obj);
}

// The driver's BLOB write takes a character field's text as the field
// shows it (padded to its width) and refuses a value of another kind with
// 26, the memo keeping its text. REPLACE hands over plain values: the field
// reference reaches the write from native callers.
TEST_F(MemoLinesTest, AMemoTakesACharacterFieldsTextAndRefusesOtherValues) {
  const CVar &title = *Driver().FindFieldReference("TITLE");
  EXPECT_EQ(Driver().WriteBlobValue(title, Body()), 0);
  Driver().CommitRecord();
  EXPECT_EQ(Run("? body + \"|\""), "first   |\n");
  CVar number;
  CVar::Init(number);
  CVar::SetInt(number, 5);
  EXPECT_EQ(Driver().WriteBlobValue(number, Body()), 26);
  EXPECT_EQ(Run("? body + \"|\""), "first   |\n");
  // REPLACE checks the kinds first and names the field's type.
  EXPECT_EQ(Run("replace body with 5"), Error(163, "memo"));
}

// Another cursor on the table gave the memo new data since this area read
// its record: the area reads the record again and then the new text.
TEST_F(MemoLinesTest, AMemoReplacedThroughAnotherCursorIsReadAfresh) {
  RunCases({
      {"replace body with \"old\"", ""},
      {"big = \"\"; for (i = 0; i < 100; i++) big += \"xxxxxxxxxx\"", ""},
      {"select 2; use notes again alias other; replace body with big; select 1", ""},
      {"? (\"\" + body) == big", "true\n"},
  });
}

// The size of a memo nobody opened: the field is opened for the question
// and let go again; an empty memo is marked blank.
TEST_F(MemoLinesTest, AMemosSizeIsAnsweredWithoutLeavingItOpen) {
  WriteMemo("abc");
  uint32_t size = 0;
  ASSERT_FALSE(Driver().IsBlobOpen(Body()));
  EXPECT_EQ(Driver().GetBlobSize(Body(), size), 0);
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(Driver().IsBlobOpen(Body()));
  WriteMemo("");
  EXPECT_EQ(Driver().GetBlobSize(Body(), size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(CVar::FieldIsBlank(Body()));
}

}  // namespace
