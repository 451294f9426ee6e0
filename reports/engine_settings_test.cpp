// The engine configuration as the data layer reads it: a driver's language
// driver and flags, the table-creation defaults with the lowest Koral level,
// and an alias's default user name, from a configuration file of the tests.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "data/access/database_object.h"
#include "data/engine/database_open.h"
#include "data/engine/engine_settings.h"
#include "reports/table_script_fixture.h"

namespace {

// Writes a configuration with driver, table-creation and alias groups, then checks what the data
// layer's readers make of it. The file is written before the base SetUp, because the
// table-creation defaults are read when the database layer starts. Some cases call the readers
// directly; the last one follows a configured value through script commands into the bytes of a
// memo file.
class EngineSettingsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    temp_.write("velmora-engine.cfg",
                "[DRIVERS\\KORAL\\INIT]\nLANGDRIVER=KR1252BIN\nDRIVER FLAGS=3\n"
                "[DRIVERS\\ORACLE\\INIT]\nDRIVER FLAGS=2\n"
                "[DRIVERS\\KORAL\\TABLE CREATE]\nLEVEL=4\nMEMO FILE BLOCK SIZE=1024\nMDX BLOCK SIZE=2048\n"
                "BLOCK SIZE=4096\n"
                "[DRIVERS\\PARADOX\\TABLE CREATE]\nLEVEL=7 (current)\n"
                "[DATABASES\\SHOP\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\n" +
                    "[DATABASES\\SHOP\\DB OPEN]\nuser name=ann\n"
                    "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\n");
    TableScriptTest::SetUp();
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(EngineSettingsTest, DriversAndAliasesAreReadFromTheConfiguration) {
  EXPECT_EQ(GetDriverLanguageDriver("KORAL", 32), "KR1252BIN");
  // Of the 4 bytes one is the terminator, so three characters of KR1252BIN remain.
  EXPECT_EQ(GetDriverLanguageDriver("KORAL", 4), "KR1") << "cut to the buffer and terminated";
  EXPECT_EQ(GetDriverLanguageDriver("NOSUCH", 32), "");
  EXPECT_EQ(GetKoralLanguageDriver(32), "KR1252BIN");
  EXPECT_EQ(GetDriverFlags("KORAL"), 3);
  // The configuration gives PARADOX a TABLE CREATE group but no INIT group, and flags that are not
  // there read as 0.
  EXPECT_EQ(GetDriverFlags("PARADOX"), 0);

  // Starts non-empty so that both outcomes show: success (0) replaces the text with ann, and the
  // failure for stock empties it again.
  std::string user = "x";
  EXPECT_EQ(GetAliasUserName("shop", user), 0);
  EXPECT_EQ(user, "ann");
  EXPECT_NE(GetAliasUserName("stock", user), 0) << "no DB OPEN group";
  EXPECT_EQ(user, "");
}

// Only a server of kind 4 asks its driver's flags; bit 0 clear gives 1.
TEST_F(EngineSettingsTest, TheDriverFlagResultComesFromAServersDriverFlags) {
  // Flags 2 are binary 10, so bit 0 is clear and the result is 1; KORAL's 3 is binary 11, which
  // gives 0.
  EXPECT_EQ(DriverFlagResult(4, "ORACLE"), 1) << "flags 2";
  EXPECT_EQ(DriverFlagResult(4, "KORAL"), 0) << "flags 3";
  EXPECT_EQ(DriverFlagResult(4, "NOSUCH"), 1) << "no flags read as 0";
  EXPECT_EQ(DriverFlagResult(5, "ORACLE"), 0) << "another kind";
  ISupports *object = NewDatabaseObject("");
  ASSERT_NE(object, nullptr);
  auto *database = static_cast<CDatabase *>(DatabaseOf(object));
  database->DatabaseName("shop", 1);
  // SHOP is of type STANDARD and its path is a folder, so the opened database is not of the kind
  // that asks its driver's flags.
  ASSERT_TRUE(database->Active(1, 1));
  EXPECT_EQ(DatabaseOf(object)->GetDriverFlagResult(), 0) << "a directory database";
  object->Release();
}

TEST_F(EngineSettingsTest, TableCreationDefaultsKeepTheLowestKoralLevel) {
  const TableCreateDefaults &defaults = ReadTableCreateDefaults();
  EXPECT_EQ(defaults.memoBlockSize, 1024);
  EXPECT_EQ(defaults.indexBlockSize, 2048);
  EXPECT_EQ(defaults.blockSize, 4096);
  // The file says LEVEL=4, which is raised to 5, the lowest level accepted.
  EXPECT_EQ(defaults.koralLevel, 5);
  // The value is written as "7 (current)"; the text after the number is ignored.
  EXPECT_EQ(defaults.paradoxLevel, 7);
  // The addresses are compared, not the values: both functions must give the same object.
  EXPECT_EQ(&CurrentTableCreateDefaults(), &defaults);
}

// The defaults are read when the database layer starts, and a table the
// data driver creates takes its memo blocks from them.
TEST_F(EngineSettingsTest, ANewTableTakesTheConfiguredMemoBlockSize) {
  EXPECT_EQ(CurrentTableCreateDefaults().memoBlockSize, 1024);
  RunCases({
      {"use people; copy structure to s extended; use s exclusive", ""},
      {"append blank; replace field_name with \"NOTES\", field_type with \"M\", field_len with 10", ""},
      {"use; create memos from s; replace notes with \"x\"; use", ""},
  });
  std::string memo;
  // The folder is searched with lower-cased names, so the test does not depend on the case in
  // which the memo file was created.
  for (const auto &entry : std::filesystem::directory_iterator(temp_.path())) {
    std::string name = entry.path().filename().string();
    for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "memos.dbt") memo = TempDir::read(entry.path().string());
  }
  // Bytes 20 and 21 are read next, so 22 are needed; a memo file that was not found leaves the
  // string empty and stops here too.
  ASSERT_GE(memo.size(), 22u);
  // The block size is stored low byte first: 1024 is 0x0400, so the bytes are 0x00 and 0x04. The
  // casts to uint8_t keep a byte above 0x7F from turning negative.
  EXPECT_EQ(static_cast<uint8_t>(memo[20]) | static_cast<uint8_t>(memo[21]) << 8, 1024);
}

}  // namespace
