// Text tables through the library: a Koral table copied record by record
// into fixed-width and delimited text files through the ordinary record
// operations matches golden files (dates YYYYMMDD, "." decimals, no memo),
// the files read back to the same values, the session's date and number
// formats decide the texts, and bad layouts and values are refused. The
// batch move copies and appends into text tables the same way.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/engine/include/corda/cursor_layer.h"
#include "platform/engine/tests/koral_fixture.h"

namespace {

// Receives a field value of any logical type. The field's type says which member may be read: 1
// text, 2 date, 4 logical, and number for the other types used here. Value v{} clears the first
// member, text, which is the largest, so nothing of an earlier value shows through.
union Value {
  char text[300];
  int32_t date;
  double number;
  uint16_t logical;
};

// A test usually makes PEOPLE, copies it into a text file, compares the bytes with a golden file
// and reads them back. A text file carries no field list, so each cursor on one needs a layout
// before records can pass through it.
class TextTables : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    // The formats a transfer into text sets: YYYYMMDD and "." decimals.
    EngineDateFormat dates{{0, 0, 0, 0}, 2, 0, 1, 1, 1, 1};
    ASSERT_EQ(ENG_OP(EngineSetDateFormat)(&dates), kEngOk);
    // The last member keeps the zero before the point, as in 0.50; with 0 there, -0.25 is written
    // as -,25 in the format test below.
    EngineNumberFormat numbers{'.', ',', 2, 1};
    ASSERT_EQ(ENG_OP(EngineSetNumberFormat)(&numbers), kEngOk);
  }

  // The three records cover a letter outside ASCII, negative and zero numbers, and blanks in every
  // kind of field that is copied except QTY. A nullptr leaves the field blank.
  void MakePeople() {
    ASSERT_EQ(Create("PEOPLE", {{"NAME", 513, 10, 0}, {"AMOUNT", 514, 8, 2}, {"BORN", 517, 8, 0}, {"PAID", 516, 1, 0},
                                {"NOTE", 515, 10, 0}, {"QTY", 514, 4, 0}}),
              kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open("PEOPLE", c), kEngOk);
    AppendTexts(c, {"M\xFCller", "1234.5", "19991231", "T", nullptr, "7"});
    AppendTexts(c, {"O'Hara", "-0.25", nullptr, "F", nullptr, "0"});
    AppendTexts(c, {nullptr, nullptr, "20240229", nullptr, nullptr, "-12"});
    std::vector<uint8_t> r = Blank(c);
    ASSERT_EQ(ENG_OP(EngineOrdinal239)(c, 1), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 5, 0), kEngOk);
    // The memo is written separately and stored with the record by the modify below. It gives the
    // copies a real value to leave out; the 6 is the length of the text without its NUL.
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 5, 0, 6, "a note"), kEngOk);
    ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }

  // The text layout of a Koral cursor's fields, BLOB fields left out, as
  // the system describes a text file.
  std::vector<EngineFieldDescriptor> TextLayout(ENGHandle koral) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(koral, &p), kEngOk);
    std::vector<EngineFieldDescriptor> d(p.fields), out;
    EXPECT_EQ(ENG_OP(EngineGetFieldDescriptors)(koral, d.data()), kEngOk);
    // Each descriptor is copied but keeps its number from the source. With NOTE, field 5, dropped,
    // QTY is the fifth entry of the layout and still says 6, which CopyToText needs to read it
    // from the source.
    for (EngineFieldDescriptor f : d) {
      if (f.type == 3) continue;
      f.units1 = f.type == 2 ? 0 : f.units1;  // dates take the format's width
      out.push_back(f);
    }
    return out;
  }

  // The driver text picks the form of the file: plain ASCIIDRV is fixed width, and a suffix names
  // the quote and the separator of a delimited file.
  ENGResult OpenText(const char *name, const char *driver, ENGHandle &c, uint16_t readOnly = 0) {
    return ENG_OP(EngineOpenTableCursor)(db_, name, driver, nullptr, nullptr, 0, readOnly, 1, 2, 0, nullptr, &c);
  }

  // The descriptor has no fields, so the create makes an empty file. Plain ASCIIDRV serves for
  // delimited files as well, as their form is chosen when they are opened.
  ENGResult CreateText(const char *name, uint16_t overwrite = 1) {
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, name);
    std::strcpy(t.driverType, "ASCIIDRV");
    return ENG_OP(EngineCreateTable)(db_, overwrite, &t);
  }

  // Copies every record of PEOPLE into a new text file, value by value in
  // logical types, as any cursor can append into a text table.
  void CopyToText(const char *name, const char *driver) {
    ASSERT_EQ(CreateText(name), kEngOk);
    ENGHandle source = 0, text = 0;
    ASSERT_EQ(Open("PEOPLE", source, 1, 0, 2), kEngOk);
    ASSERT_EQ(OpenText(name, driver, text), kEngOk);
    // The property value is passed as an integer that holds the address of the name. It is set
    // before any value is put, so the texts are written in that character set.
    ASSERT_EQ(ENG_OP(EngineSetProperty)(text, kPropCursorLanguageDriver, uintptr_t("KR1252BIN")), kEngOk);
    std::vector<EngineFieldDescriptor> layout = TextLayout(source);
    ASSERT_EQ(ENG_OP(EngineOrdinal257)(text, uint16_t(layout.size()), layout.data()), kEngOk);
    // The buffers are made after the layout is set, because the layout is what gives the text
    // table its fields.
    std::vector<uint8_t> from = Blank(source), to = Blank(text);
    while (ENG_OP(EngineFetchNextRecord)(source, 0, from.data(), nullptr) == kEngOk) {
      // The buffer is reused for every record, so it is cleared first to keep values of the
      // previous one out.
      ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(text, to.data()), kEngOk);
      for (size_t i = 0; i < layout.size(); ++i) {
        Value v{};
        uint16_t blank = 0;
        ASSERT_EQ(ENG_OP(EngineGetFieldValue)(source, int16_t(layout[i].number), from.data(), &v, &blank), kEngOk);
        // The text field is numbered by its position and the source field by its own number, so
        // the fifth text field is filled from field 6. A blank is passed on as nullptr; passing v
        // would turn an empty number into 0.
        ASSERT_EQ(ENG_OP(EnginePutFieldValue)(text, int16_t(i + 1), to.data(), blank ? nullptr : &v), kEngOk) << i;
      }
      ASSERT_EQ(ENG_OP(EngineAppendRecord)(text, to.data()), kEngOk);
    }
    // The text cursor has to be closed before the file is compared or opened again, since a writer
    // holds the file alone.
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&text), kEngOk);
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&source), kEngOk);
  }

  // Read in binary mode so that the line ends are compared as they stand. A file that cannot be
  // opened gives an empty string.
  std::string Bytes(const std::string &name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void ExpectGolden(const std::string &file, const std::string &golden) {
    // VELMORA_TEST_SOURCE_DIR has to be set, as a std::string cannot be built from a null pointer.
    std::string path = std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/platform/engine/testdata/text/" + golden;
    // The temporary stream is closed at the end of this statement, so the comparison below reads
    // the finished file. In such a run it compares the output with itself; the new golden file has
    // to be checked by eye.
    if (std::getenv("VELMORA_REGENERATE_GOLDEN")) std::ofstream(path, std::ios::binary) << Bytes(file);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
    EXPECT_EQ(Bytes(file), std::string(std::istreambuf_iterator<char>(in), {})) << golden;
  }

  // Every record of a text file read back in logical types, as text.
  std::vector<std::string> ReadBack(const char *name, const char *driver) {
    // PEOPLE is opened for its layout alone; the values come from the text file.
    ENGHandle source = 0, text = 0;
    EXPECT_EQ(Open("PEOPLE", source, 1, 0, 2), kEngOk);
    EXPECT_EQ(OpenText(name, driver, text, 1), kEngOk);
    std::vector<EngineFieldDescriptor> layout = TextLayout(source);
    EXPECT_EQ(ENG_OP(EngineOrdinal257)(text, uint16_t(layout.size()), layout.data()), kEngOk);
    std::vector<std::string> out;
    std::vector<uint8_t> r = Blank(text);
    while (ENG_OP(EngineFetchNextRecord)(text, 0, r.data(), nullptr) == kEngOk) {
      std::string line;
      for (size_t i = 0; i < layout.size(); ++i) {
        Value v{};
        uint16_t blank = 0;
        EXPECT_EQ(ENG_OP(EngineGetFieldValue)(text, int16_t(i + 1), r.data(), &v, &blank), kEngOk);
        // A blank adds just the bar, so it differs from a zero: the third record starts with two
        // bars, while QTY 0 reads 0.000000, the six decimals of std::to_string.
        if (blank) line += "|";
        else if (layout[i].type == 1) line += std::string(v.text) + "|";
        else if (layout[i].type == 2) line += std::to_string(v.date) + "|";
        else if (layout[i].type == 4) line += std::to_string(v.logical) + "|";
        else line += std::to_string(v.number) + "|";
      }
      out.push_back(line);
    }
    EXPECT_EQ(ENG_OP(EngineCloseHandle)(&text), kEngOk);
    EXPECT_EQ(ENG_OP(EngineCloseHandle)(&source), kEngOk);
    return out;
  }
};

TEST_F(TextTables, CopiesMatchGoldenFilesAndReadBack) {
  MakePeople();
  CopyToText("PEOPLE.TXT", "ASCIIDRV");
  ExpectGolden("PEOPLE.TXT", "people_sdf.txt");
  CopyToText("QUOTED.TXT", "ASCIIDRV-\"-,");
  ExpectGolden("QUOTED.TXT", "people_delimited.txt");
  // The engine dates of 1999-12-31 and 2024-02-29; the name in ANSI.
  const std::vector<std::string> values = {"M\xFCller|1234.500000|730119|1|7.000000|",
                                           "O'Hara|-0.250000||0|0.000000|", "||738945||-12.000000|"};
  EXPECT_EQ(ReadBack("PEOPLE.TXT", "ASCIIDRV"), values);
  // Both forms of the file have to give the same values, although their bytes differ.
  EXPECT_EQ(ReadBack("QUOTED.TXT", "ASCIIDRV-\"-,"), values);
}

// Refuses the second record: a layer the batch move has to honour.
int16_t AllButRecordTwo(uintptr_t, void *, uint32_t record) { return record == 2 ? 0 : 1; }

// The batch move reaches text tables as any other: a copy makes the text
// file with the source's fields (memos left out) and matches the golden
// files; an append reads the source through its filter.
TEST_F(TextTables, BatchMovesCopyAndAppendIntoTextTables) {
  MakePeople();
  struct Case {
    const char *file, *driver, *golden;
  };
  for (const Case &c : {Case{"MOVED.TXT", "ASCIIDRV", "people_sdf.txt"},
                        Case{"MOVEDQ.TXT", "ASCIIDRV-\"-,", "people_delimited.txt"}}) {
    SCOPED_TRACE(c.driver);
    EngineBatchTable from{}, to{};
    from.database = to.database = db_;
    std::strcpy(from.tableName, "PEOPLE");
    std::strcpy(to.tableName, c.file);
    std::strcpy(to.driverType, c.driver);
    uint32_t moved = 0;
    // Mode 4 makes the target itself, so no CreateText comes before it. The append further down
    // uses mode 0 on cursors that are already open.
    ASSERT_EQ(ENG_OP(EngineBatchMove)(&from, 0, &to, 0, 4, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, 0, 0, &moved, 1),
              kEngOk);
    EXPECT_EQ(moved, 3u);
    // The golden files are those of the copies made value by value, so both ways have to write the
    // same bytes.
    ExpectGolden(c.file, c.golden);
  }

  ENGHandle source = 0, text = 0, filter = 0;
  ASSERT_EQ(Open("PEOPLE", source, 1, 0, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAddRecordFilter)(source, 0, 1, 0, nullptr, &AllButRecordTwo, &filter), kEngOk);
  // The filter is added first and takes effect once it is activated, which has to happen before
  // the move reads the source.
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(source, filter), kEngOk);
  ASSERT_EQ(CreateText("FILTERED.TXT"), kEngOk);
  ASSERT_EQ(OpenText("FILTERED.TXT", "ASCIIDRV", text), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(text, kPropCursorLanguageDriver, uintptr_t("KR1252BIN")), kEngOk);
  std::vector<EngineFieldDescriptor> layout = TextLayout(source);
  ASSERT_EQ(ENG_OP(EngineOrdinal257)(text, uint16_t(layout.size()), layout.data()), kEngOk);
  // The position in the map is the text field and the entry is the source field: the fifth entry
  // sends QTY, field 6, to text field 5.
  const uint16_t map[] = {1, 2, 3, 4, 6};  // NOTE, the memo, stays behind
  uint32_t moved = 0;
  ASSERT_EQ(ENG_OP(EngineBatchMove)(nullptr, source, nullptr, text, 0, 5, map, nullptr, nullptr, 0, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, 0, 0, &moved, 1),
            kEngOk);
  EXPECT_EQ(moved, 2u);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&text), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&source), kEngOk);
  std::string expected = Bytes("MOVED.TXT");
  // The expected file is MOVED.TXT from the loop above without its second line. second is the
  // offset just past the first line end, and the erase runs from there past the next one.
  size_t second = expected.find("\r\n") + 2;
  expected.erase(second, expected.find("\r\n", second) + 2 - second);
  EXPECT_EQ(Bytes("FILTERED.TXT"), expected);
}

// The session's formats decide the texts, and the texts read back.
TEST_F(TextTables, DateAndNumberFormatsInUse) {
  ASSERT_EQ(CreateText("F.TXT"), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(OpenText("F.TXT", "ASCIIDRV", c), kEngOk);
  struct {
    EngineDateFormat dates;
    EngineNumberFormat numbers;
    int month, day, year;
    double number;
    const char *dateText, *numberText;
  } cases[] = {
      {{{'/', 0}, 0, 0, 1, 1, 1, 1}, {'.', ',', 2, 1}, 12, 31, 1999, 1234.5, "12/31/1999", " 1234.50"},
      {{{'.', 0}, 1, 0, 0, 1, 0, 0}, {',', '.', 2, 0}, 1, 5, 1999, -0.25, "5.1.99", "    -,25"},
      {{{'-', '-', 0}, 2, 0, 1, 1, 1, 1}, {'.', ',', 2, 1}, 2, 29, 2024, 0.5, "2024--02--29", "    0.50"},
      {{{0}, 2, 0, 1, 1, 1, 1}, {'.', ',', 2, 1}, 1, 1, 1, 0, "00010101", "    0.00"},
  };
  for (const auto &k : cases) {
    ASSERT_EQ(ENG_OP(EngineSetDateFormat)(&k.dates), kEngOk);
    ASSERT_EQ(ENG_OP(EngineSetNumberFormat)(&k.numbers), kEngOk);
    EngineFieldDescriptor layout[2] = {};
    layout[0].type = 2;
    // The date field is 12 wide because the longest text among the cases, 2024--02--29, needs
    // exactly that.
    layout[0].units1 = 12;
    layout[1].type = 7;
    layout[1].units1 = 8;
    layout[1].units2 = 2;
    ASSERT_EQ(ENG_OP(EngineOrdinal257)(c, 2, layout), kEngOk);
    // Values go in and come back in logical types here. Below, mode 0 shows the same buffer as
    // text, so each round has to switch back at this point.
    ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorTranslationMode, 2), kEngOk);
    std::vector<uint8_t> r = Blank(c);
    int32_t date = 0;
    ASSERT_EQ(ENG_OP(EngineEncodeDate)(uint16_t(k.month), uint16_t(k.day), int16_t(k.year), &date), kEngOk);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &date), kEngOk) << k.dateText;
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), &k.number), kEngOk) << k.numberText;
    int32_t dateBack = 0;
    double numberBack = 0;
    EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 1, r.data(), &dateBack, nullptr), kEngOk);
    EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 2, r.data(), &numberBack, nullptr), kEngOk);
    // For 5.1.99 the text holds two digits of the year, and reading it has to arrive at 1999
    // again.
    EXPECT_EQ(dateBack, date) << k.dateText;
    // The doubles may be compared exactly: 1234.5, -0.25, 0.5 and 0 have exact binary forms and
    // fit into two decimals.
    EXPECT_EQ(numberBack, k.number) << k.numberText;
    ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorTranslationMode, 0), kEngOk);
    // Dates stand at the left and are padded to 12, so 5.1.99 is followed by six blanks; numbers
    // stand at the right of their 8 positions.
    EXPECT_EQ(Text(c, r, 1), std::string(k.dateText) + std::string(12 - std::strlen(k.dateText), ' '));
    EXPECT_EQ(Text(c, r, 2), k.numberText);
  }
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

// Files written elsewhere: LF line ends, a separator inside a delimited
// value, missing trailing fields, a short fixed-width line and the old
// end-of-file mark on a line of its own.
TEST_F(TextTables, ReadsLinesOfOtherWriters) {
  temp_.write("D.TXT", "\"Smith, J\",12.5,20200101,T\n\"Lee\",-3\r\n\x1A");
  temp_.write("F.TXT", "Smith, J  12.5\nLee\n");
  EngineFieldDescriptor layout[4] = {};
  // The widths are 10, 4, 8 for the date in the session's YYYYMMDD format, and 1: the 23 bytes of
  // a record buffer below.
  layout[0].type = 1, layout[0].units1 = 10;
  layout[1].type = 7, layout[1].units1 = 4, layout[1].units2 = 1;
  layout[2].type = 2;
  layout[3].type = 4;
  struct {
    const char *file, *driver;
    std::vector<std::string> records;  // the fixed-width buffers read
  } cases[] = {
      {"D.TXT", "ASCIIDRV-\"-,", {"Smith, J  12.520200101T", "Lee         -3         "}},
      {"F.TXT", "ASCIIDRV", {"Smith, J  12.5         ", "Lee                    "}},
  };
  for (const auto &k : cases) {
    ENGHandle c = 0;
    ASSERT_EQ(OpenText(k.file, k.driver, c, 1), kEngOk) << k.file;
    ASSERT_EQ(ENG_OP(EngineOrdinal257)(c, 4, layout), kEngOk);
    uint32_t count = 0;
    ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
    // Two records are expected of each file, so the end-of-file mark in D.TXT must not count as a
    // third.
    EXPECT_EQ(count, k.records.size()) << k.file;
    std::vector<std::string> read;
    // The buffer is reused, so the fetch of Lee has to write blanks over the 20200101T that the
    // first record left in it.
    std::string r(23, '\0');
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) read.push_back(r);
    EXPECT_EQ(read, k.records) << k.file;
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }
}

// Lines appended to a cursor the host never closes reach the file when the
// engine shuts down.
TEST_F(TextTables, AnUnclosedCursorKeepsItsLines) {
  ASSERT_EQ(CreateText("U.TXT"), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(OpenText("U.TXT", "ASCIIDRV", c), kEngOk);
  EngineFieldDescriptor name{};
  name.type = 1, name.units1 = 3;
  ASSERT_EQ(ENG_OP(EngineOrdinal257)(c, 1, &name), kEngOk);
  // The record buffer is the text itself, as the layout is one field of three characters.
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, "abc"), kEngOk);
  ASSERT_EQ(ByName<decltype(QriExit)>("QriExit")(), kEngOk);
  // The engine is already shut down, and the fixture is told so.
  started_ = false;
  EXPECT_EQ(Bytes("U.TXT"), "abc\r\n");
}

TEST_F(TextTables, RefusalsOfLayoutsValuesAndFiles) {
  ASSERT_EQ(CreateText("R.TXT"), kEngOk);
  EXPECT_EQ(CreateText("R.TXT", 0), kEngTableExists);
  ENGHandle c = 0;
  EXPECT_EQ(OpenText("R.TXT", "ASCIIDRV-x", c), kEngUnknownDriver);
  ASSERT_EQ(OpenText("R.TXT", "ASCIIDRV", c), kEngOk);
  ENGHandle other = 0;
  EXPECT_EQ(OpenText("R.TXT", "ASCIIDRV", other), kEngExclusiveImpossible);  // the writer holds the file
  // Sixteen bytes are enough for the layout set later, which takes 5 + 8 + 1 = 14.
  std::vector<uint8_t> r(16, ' ');
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngBadField);  // no layout yet
  EngineFieldDescriptor memo{};
  memo.type = 3;
  memo.units1 = 10;
  // BLOB fields cannot be part of a text layout, which is why TextLayout leaves them out.
  EXPECT_EQ(ENG_OP(EngineOrdinal257)(c, 1, &memo), kEngBadField);
  EngineFieldDescriptor layout[3] = {};
  layout[0].type = 7, layout[0].units1 = 5, layout[0].units2 = 1;
  layout[1].type = 2;
  layout[2].type = 4;
  ASSERT_EQ(ENG_OP(EngineOrdinal257)(c, 3, layout), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorTranslationMode, 0), kEngOk);  // values as text
  // The bad values are six characters for a width of five, a letter in a number, a 30th of
  // February, a date cut short and a letter that is no logical value. The dates have an error code
  // of their own.
  struct {
    int16_t field;
    const char *text;
  } bad[] = {{1, "123456"}, {1, "12a"}, {2, "20230230"}, {2, "2023"}, {3, "X"}};
  for (const auto &b : bad)
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, b.field, r.data(), b.text),
              b.field == 2 ? kEngInvalidDate : kEngValueOutOfRange)
        << b.text;
  // The layout has three fields, so number 4 is refused before its value matters.
  EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 4, r.data(), "1"), kEngBadField);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  ASSERT_EQ(OpenText("R.TXT", "ASCIIDRV", c, 1), kEngOk);
  // The new cursor needs a layout again. With it set, the refusal below comes from the read-only
  // open and not from a missing layout.
  ASSERT_EQ(ENG_OP(EngineOrdinal257)(c, 3, layout), kEngOk);
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngTableReadOnly);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // No append succeeded, so the file is as empty as the create left it.
  EXPECT_EQ(Bytes("R.TXT"), "");
}

}  // namespace
