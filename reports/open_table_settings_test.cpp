// The run-time settings each open table keeps a copy of, as scripts see
// them: SET DELETED and SET EXACT reach the tables already open in every
// area as well as those opened later, and the character conversion between
// a table's language driver and the program's set (reading, REPLACE, SEEK,
// LOCATE and SET FILTER on a table in a DOS code page, and a query's rowset
// on it), with the warning an APPEND FROM source in another set brings.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/startup_switches.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

class OpenTableSettingsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("staff.dbf", KoralTableBytes(peopleFields, {{"Dan", "CA", "  40"}, {"Eve", "NY", "  50"},
                                                            {"Fay", "TX", "  60"}}));
    // A table that can hold index tags (its header names a driver).
    std::string keyed = KoralTableBytes(peopleFields, {{"Ann", "CA", "  10"}, {"Bob", "NY", "  20"}});
    keyed[29] = 0x03;
    temp_.write("keyed.dbf", keyed);
  }
};

// Each area's count and the record a walk from the top reaches second.
constexpr const char *kBothAreas =
    "select 1; count to n; go top; skip; ? \"\" + n + \" \" + recno();"
    "select 2; count to n; go top; skip; ? \"\" + n + \" \" + recno()";

TEST_F(OpenTableSettingsTest, SetDeletedReachesTheTablesOpenInEveryArea) {
  RunCases({
      {"use people; select 2; use staff", ""},
      {"select 1; go 2; delete; select 2; go 2; delete", ""},
      {kBothAreas, "3 2\n3 2\n"},
      {"set deleted on", ""},
      {kBothAreas, "2 3\n2 3\n"},
      // Deleted while hidden: out of the next count and walk of its area.
      {"select 1; go 3; delete; select 2; go 1; delete", ""},
      {kBothAreas, "1 4\n1 4\n"},
      {"set deleted off", ""},
      {kBothAreas, "3 2\n3 2\n"},
      // A table opened now takes the setting too.
      {"set deleted on; select 3; use people again alias p3; count to n; ? \"\" + n", "1\n"},
  });
}

// SET KEY's range of an open table is set again under the new rule: a
// partial key with EXACT off, the whole key with it on.
TEST_F(OpenTableSettingsTest, SetExactReachesTheKeyRangeOfAnOpenTable) {
  RunCases({
      {"use keyed exclusive", ""},
      {"index on name tag name", ""},
      {"set key to \"B\"; select 2; use staff", ""},
      {"select 1; count to n; ? \"\" + n", "1\n"},
      {"set exact on", ""},
      {"select 1; count to n; ? \"\" + n", "0\n"},
      {"set exact off", ""},
      {"select 1; count to n; ? \"\" + n", "1\n"},
  });
}

// A table whose header names the DOS code page 437 driver, read and
// written from the program's Windows set (1252): u umlaut is 0x81 in the
// table and 0xFC in the program, e acute 0x82 and 0xE9, sharp s 0xE1 and
// 0xDF.
class TableCharsetTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    std::string bytes = KoralTableBytes(peopleFields, {{"M\x81ller", "CA", "  10"}, {"Ren\x82", "NY", "  20"},
                                                       {"Ann", "CA", "  30"}});
    bytes[kLanguageIdOffset] = kDos437LanguageId;
    temp_.write("dosnames.dbf", bytes);
  }

  // A table with a text memo in the same set, its memo file empty.
  void WriteNotesTable() {
    std::string bytes = KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83);
    bytes[kLanguageIdOffset] = kDos437LanguageId;
    temp_.write("dosnotes.dbf", bytes);
    std::string header(512, '\0');
    header[0] = 1;
    temp_.write("dosnotes.dbt", header);
  }

  // The stored bytes of field NAME (the first, width 10) of record n.
  std::string StoredName(int n) {
    const std::string bytes = TempDir::read(temp_ / "dosnames.dbf");
    const auto word = [&](size_t at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; };
    return bytes.substr(word(8) + size_t(n - 1) * word(10) + 1, 10);
  }

  static constexpr size_t kLanguageIdOffset = 29;
  static constexpr char kDos437LanguageId = 0x01;
  static constexpr char kWindows1252LanguageId = 0x03;
};

TEST_F(TableCharsetTest, TextsAreConvertedBetweenTheTablesDriverAndTheProgram) {
  RunCases({
      {"use dosnames exclusive", ""},
      {"? name == \"M\xFCller\"", "true\n"},
      {"go 2; ? name == \"Ren\xE9\"", "true\n"},
      // Searches compare in one set: the key, the filter and the condition.
      {"index on name tag name", ""},
      {"seek \"Ren\xE9\"; ? found() + \" \" + recno()", "true 2\n"},
      {"seek \"M\xFC\"; ? found() + \" \" + recno()", "true 1\n"},
      {"index on upper(name) tag uname", ""},
      {"seek \"M\xDCLLER\"; ? found() + \" \" + recno()", "true 1\n"},
      {"set order to; locate for name = \"Ren\xE9\"; ? found() + \" \" + recno()", "true 2\n"},
      {"set filter to name = \"M\xFCller\"; count to n; ? \"\" + n; set filter to", "1\n"},
      {"go 3; replace name with \"Gr\xFC\xDF\"", ""},
      {"? name == \"Gr\xFC\xDF\"", "true\n"},
      {"use", ""},
  });
  EXPECT_EQ(StoredName(3), "Gr\x81\xE1      ");
  EXPECT_EQ(StoredName(1), "M\x81ller    ");
}

// A text memo is converted as character fields are.
TEST_F(TableCharsetTest, AMemoIsWrittenAndReadInTheTablesSet) {
  WriteNotesTable();
  RunCases({
      {"use dosnotes", ""},
      {"replace body with \"Gr\xFC\xDF\"", ""},
      {"? body == \"Gr\xFC\xDF\"", "true\n"},
      {"use", ""},
  });
  EXPECT_NE(TempDir::read(temp_ / "dosnotes.dbt").find("Gr\x81\xE1"), std::string::npos);
}

// A query's rowset on the same table reads, writes, locates and filters in
// the program's set: values typed into a form or written in a condition
// text reach the engine in the table's set, and a locate through an index
// seeks the key of the table's bytes.
TEST_F(TableCharsetTest, ARowsetWorksInTheProgramsSet) {
  RunCases({
      {"use dosnames exclusive; index on name tag name; use", ""},
      {"q = new Query(\"select * from dosnames\"); r = q.rowset", ""},
      {"? r.ldName", "KR437BIN\n"},
      {"? r.fields[\"name\"].value == \"M\xFCller\"", "true\n"},
      {"r.last(); r.fields[\"name\"].value = \"Gr\xFC\xDF\"", ""},
      {"? r.save() + \" \" + (r.fields[\"name\"].value == \"Gr\xFC\xDF\")", "true true\n"},
      // By form: the shown filter keeps the program's text.
      {"r.beginFilter(); r.fields[\"name\"].value = \"Ren\xE9\"", ""},
      {"? r.applyFilter() + \" \" + r.count() + \" \" + r.rowNo", "true 1 2\n"},
      {"? r.filter == \"NAME='Ren\xE9'\"", "true\n"},
      {"r.clearFilter(); r.filterOptions = 3; r.beginFilter(); r.fields[\"name\"].value = \"m\xFC\"", ""},
      {"? r.applyFilter() + \" \" + r.count() + \" \" + r.rowNo", "true 1 1\n"},
      {"r.clearFilter()", ""},
      // By condition text, and a locate.
      {"r.filter = \"name = 'Gr\xFC\xDF'\"", ""},
      {"? r.count() + \" \" + r.rowNo", "1 3\n"},
      {"r.filter = \"\"", ""},
      {"? r.applyLocate(\"name = 'Ren\xE9'\") + \" \" + r.rowNo", "true 2\n"},
      // Through the index: the whole key, then its first characters.
      {"r.indexName = \"name\"; r.beginLocate(); r.fields[\"name\"].value = \"Ren\xE9\"", ""},
      {"? r.applyLocate() + \" \" + r.rowNo", "true 2\n"},
      {"r.locateOptions = 1; r.beginLocate(); r.fields[\"name\"].value = \"M\xFC\"", ""},
      {"? r.applyLocate() + \" \" + r.rowNo", "true 1\n"},
      // A script judging each row reads the program's text too.
      {"r.indexName = \"\"; r.canGetRow = {|| r.fields[\"name\"].value == \"Ren\xE9\"}", ""},
      {"? r.count() + \" \" + r.rowNo", "1 2\n"},
      {"q.active = false", ""},
  });
  EXPECT_EQ(StoredName(3), "Gr\x81\xE1      ");
  EXPECT_EQ(StoredName(1), "M\x81ller    ");
}

TEST_F(TableCharsetTest, ARowsetsMemoIsWrittenAndReadInTheTablesSet) {
  WriteNotesTable();
  RunCases({
      {"q = new Query(\"select * from dosnotes\"); r = q.rowset", ""},
      {"r.fields[\"body\"].value = \"Gr\xFC\xDF\"; r.save()", ""},
      {"? r.fields[\"body\"].value == \"Gr\xFC\xDF\"", "true\n"},
      {"q.active = false", ""},
  });
  EXPECT_NE(TempDir::read(temp_ / "dosnotes.dbt").find("Gr\x81\xE1"), std::string::npos);
}

// With the setting off a table's texts are its own bytes, in the tables
// open at the switch and in those opened after it (rowsets too).
TEST_F(TableCharsetTest, WithTheConversionOffTextsAreTheStoredBytes) {
  RunCases({{"use dosnames", ""}, {"? name == \"M\xFCller\"", "true\n"}});
  GetRuntimeSettings().charsetConversion = false;
  ApplyCharsetConversionToAll(false, true);
  RunCases({
      {"? name == \"M\x81ller\"", "true\n"},
      {"select 2; use dosnames again alias raw; ? name == \"M\x81ller\"", "true\n"},
      {"q = new Query(\"select * from dosnames\"); ? q.rowset.fields[\"name\"].value == \"M\x81ller\"", "true\n"},
      {"q.active = false", ""},
  });
  GetRuntimeSettings().charsetConversion = true;
  ApplyCharsetConversionToAll(true, true);
  RunCases({{"? name == \"M\xFCller\"", "true\n"}, {"select 1; ? name == \"M\xFCller\"", "true\n"}});
}

// Field names are read in the table's set: E acute is 0xC9 in a table of
// a Windows 1252 driver and 0x90 in one of the DOS 437 driver.
TEST_F(TableCharsetTest, FieldNamesAreReadFromTheTablesSet) {
  const struct {
    const char *file, *storedName;
    char languageId;
  } tables[] = {{"wincafe.dbf", "CAF\xC9", kWindows1252LanguageId}, {"doscafe.dbf", "CAF\x90", kDos437LanguageId}};
  for (const auto &table : tables) {
    std::string bytes = KoralTableBytes({{table.storedName, 'C', 4, 0}}, {{"x"}});
    bytes[kLanguageIdOffset] = table.languageId;
    temp_.write(table.file, bytes);
    const std::string listing = Run(std::string("use ") + table.file + "; display structure; use");
    // The console shows the program's texts in UTF-8.
    EXPECT_NE(listing.find("    1  CAF\xC3\x89 "), std::string::npos) << table.file << "\n" << listing;
    // A query's rowset reads them from the same set (the Windows one is no
    // OEM text).
    EXPECT_EQ(Run(std::string("q = new Query(\"select * from ") + table.file +
                  "\"); ? q.rowset.fields[\"CAF\xC9\"].fieldName; q.active = false"),
              "CAF\xC3\x89\n")
        << table.file;
  }
}

// The engine keeps an index's key expression and condition in the table's
// set and, for a table in a DOS set, its file name in the OEM set; scripts
// see them in the program's, also after the table is opened again, and
// open, name and search the index by them. A name the table's set cannot
// hold never reaches the engine.
TEST_F(TableCharsetTest, IndexNamesAndKeysAreKeptInTheTablesSet) {
  RunCases({
      {"use dosnames exclusive", ""},
      {"index on upper(name) tag NAME for name != \"\xE9\"", ""},
      {"index on name to d\xF6sidx", ""},
      // The euro sign has no place in code page 437: the engine is not asked.
      {"index on name to euro\x80",
       "! Database engine error:  Invalid name, or a character the language driver cannot represent."},
      {"use", ""},
  });
  const std::string mdx = TempDir::read(temp_ / "dosnames.mdx");
  for (const char *stored : {"name != \"\x82\""})
    EXPECT_NE(mdx.find(stored), std::string::npos) << stored;
  EXPECT_EQ(mdx.find("\xE9"), std::string::npos) << "the program's bytes never reach the file";
  for (const auto &entry : std::filesystem::directory_iterator(temp_.path()))
    EXPECT_NE(entry.path().filename().string().rfind("euro", 0), 0u) << entry.path();
  // The file layer shows the engine's name as the Windows set reads it:
  // OEM 0x94 (o umlaut) is a closing quote there.
  EXPECT_TRUE(std::filesystem::exists(temp_ / "d\xE2\x80\x9Dsidx.NDX")) << "the file name in the OEM set";
  RunCases({
      {"use dosnames; set index to d\xF6sidx", ""},
      {"? tag(1) + \"|\" + tag(2) + \"|\" + key(2)", "D\xC3\x96SIDX|NAME|upper(name)\n"},
      {"set order to tag NAME; seek \"M\xDCLLER\"; ? found() + \" \" + recno()", "true 1\n"},
      {"seek \"REN\xC9\"; ? found() + \" \" + recno()", "true 2\n"},
      {"set order to 1; seek \"Ren\xE9\"; ? found() + \" \" + recno()", "true 2\n"},
      {"use", ""},
  });
}

// A tag's condition and key hold literals in the program's set while the
// engine keeps them in the table's: the literal meets the stored values in
// one set. "=" compares whole texts and a field joined by "+" gives its
// text without trailing blanks, in a DOS table as in any other.
TEST_F(TableCharsetTest, ATagsLiteralsOutsideAsciiMeetTheTablesValues) {
  const std::string walk = "s = \"\"; go top; while (!eof()) { s = s + recno() + \" \"; skip }; ? s";
  RunCases({
      {"use dosnames exclusive", ""},
      {"index on name tag mu for name = \"M\xFCller\"; " + walk, "1 \n"},
      {"index on name tag notmu for name != \"M\xFCller\" && name != \"Ren\xE9\"; " + walk, "3 \n"},
      {"index on name tag prefix for name = \"M\xFC\"; count to n; ? \"\" + n", "0\n"},
      {"index on name + \"\xE9\" tag namee", ""},
      {"seek \"M\xFCller\xE9\"; ? found() + \" \" + recno()", "true 1\n"},
      {"seek \"Ren\xE9\xE9\"; ? found() + \" \" + recno()", "true 2\n"},
      {"go 1; seek name + \"\xE9\"; ? found() + \" \" + recno()", "true 1\n"},
      {"use", ""},
  });
}

// A tag may be named in the letters of the table's set: the engine keeps
// the name in that set, upper-cased by its case, and scripts name it in
// the program's, in either case. A sign that is no letter is refused.
TEST_F(TableCharsetTest, ATagNamedInLettersOfTheTablesSetKeepsItsName) {
  RunCases({
      {"use dosnames exclusive", ""},
      {"index on name tag n\xE4me", ""},
      // The same name again is the tag there is (kept: no display asks).
      {"index on upper(name) tag n\xE4me", ""},
      {"index on name tag n\xB0", Error(71, "n\xB0")},
      {"use", ""},
  });
  EXPECT_NE(TempDir::read(temp_ / "dosnames.mdx").find("N\x8EME"), std::string::npos) << "the name in code page 437";
  RunCases({
      {"use dosnames", ""},
      {"? tag(1) + \"|\" + key(1) + \"|\" + tag(2) + \"|\"", "N\xC3\x84ME|NAME||\n"},
      {"set order to tag n\xE4me; go top; ? \"\" + recno()", "3\n"},
      {"set order to; set order to tag N\xC4ME; go bottom; ? recno() + \" \" + order()", "2 N\xC3\x84ME\n"},
      {"use", ""},
  });
}

// The source of APPEND FROM is opened with the language warning: a table in
// a DOS code page is named in a message box; a table in the program's set,
// a USE, the setting off and a server agent show none.
TEST_F(TableCharsetTest, AnAppendFromATableInAnotherSetWarnsOfItsLanguageDriver) {
  RecordingPresenter presenter;
  IErrorPresenter *previous = SetErrorPresenter(&presenter);
  // The table's file name as the engine gives it.
  const std::string warning = FormatMessageText(LoadResString(kIdLanguageDriverDiffers), "dosnames.DBF");
  std::string windows = KoralTableBytes(peopleFields, {{"Kim", "WA", "  70"}});
  windows[kLanguageIdOffset] = kWindows1252LanguageId;
  temp_.write("winnames.dbf", windows);
  RunCases({{"use dosnames; use people; append from winnames; ? \"\" + reccount()", "4\n"}});
  EXPECT_EQ(presenter.boxes, 0) << presenter.boxText;
  RunCases({{"append from dosnames; ? \"\" + reccount()", "7\n"}});
  EXPECT_EQ(presenter.boxes, 1);
  EXPECT_EQ(presenter.boxText, warning);
  EXPECT_EQ(presenter.boxText.back(), '.') << "the whole text, within the string loader's 127 characters";
  GetRuntimeSettings().languageDriverWarning = false;
  RunCases({{"append from dosnames", ""}});
  GetRuntimeSettings().languageDriverWarning = true;
  SetServerModeValue(0);
  RunCases({{"append from dosnames", ""}});
  SetServerModeValue(-1);
  EXPECT_EQ(presenter.boxes, 1);
  SetErrorPresenter(previous);
}

// Which of the two warnings a table's driver brings in a program of the
// Windows set 1252 (the program's locale has id 0).
TEST(LanguageDriverWarningTest, DriversOfAnotherCodePageOrPlatformAreWarnedOf) {
  constexpr uint16_t kDos = kPlatformDos, kWin = kPlatformWindows;
  const LanguageDriverClass program{0, kWin, 1252};
  struct Case {
    LanguageDriverClass table;
    uint32_t expected;
  } cases[] = {
      {{5, kDos, 437}, kIdLanguageDriverDiffers},
      {{2, kWin, 1252}, 0},                              // another driver of the same set
      {{0, kWin, 1252}, 0},                              // the program's own
      {{12, kDos, 1252}, kIdLanguageDriverOtherPlatform},  // same code page, DOS set
      {{0, kDos, 437}, 0},                               // same id: not the differing-driver case
  };
  for (const Case &c : cases)
    EXPECT_EQ(LanguageDriverWarning(c.table, program), c.expected) << c.table.id << " " << c.table.codePage;
  // A program in a DOS set is warned of a Windows table of its code page.
  EXPECT_EQ(LanguageDriverWarning({3, kWin, 850}, {7, kDos, 850}), kIdLanguageDriverOtherPlatform);
}

}  // namespace
