// The engine calls that carry names, through the real engine library: names
// in the program's Windows set (1252) reach the standard database in the OEM
// set (437), where e acute is 0x82 and u umlaut 0x81, and a name holding a
// character the set lacks (the euro sign) is refused with 9987 before the
// engine sees it. Outputs (alias descriptions, user records, rights groups)
// come back in the program's set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/engine/database_layer.h"
#include "data/engine/database_name_calls.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_transfer_calls.h"
#include "data/engine/field_name_calls.h"
#include "data/engine/security_calls.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "data/engine/testing/database_layer_run.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// "café" and "nèw" in the program's set, and the Linux file names the
// engine gives them: their OEM bytes as the Windows set reads them (0x82 is
// U+201A there, 0x8A U+0160; the engine gives a new table the extension).
constexpr const char *kCafe = "caf\xE9";
constexpr const char *kNew = "n\xE8w";
constexpr const char *kCafeFile = "caf\xE2\x80\x9A.dbf";
constexpr const char *kNewFile = "n\xC5\xA0w.DBF";
constexpr const char *kEuro = "euro\x80";

class EngineCharsetTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    database_ = CurrentContext().databases[0]->handle;
  }
  void TearDown() override {
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
  }

  // "café" with two records, the first deleted.
  void WriteCafe() {
    for (const auto &entry : std::filesystem::directory_iterator(temp_.path())) std::filesystem::remove(entry);
    std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}});
    bytes[uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8] = '*';
    temp_.write(kCafeFile, bytes);
  }

  // Each file of the directory with its bytes.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(temp_.path()))
      files[entry.path().filename().string()] = TempDir::read(entry.path().string());
    return files;
  }

  uint32_t RecordCount(const std::string &file) {
    const std::string bytes = TempDir::read(temp_ / file);
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 4, sizeof count);
    return count;
  }

  bool Exists(const std::string &file) { return std::filesystem::exists(temp_ / file); }

  TempDir temp_;
  ENGHandle database_ = 0;
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(EngineCharsetTest, NamesGoToTheDriversSetOrAreRefused) {
  const struct {
    const char *driver;  // null: the OEM set
    const char *text;
    const char *engine;  // null: not representable
  } cases[] = {
      {nullptr, kCafe, "caf\x82"},
      {nullptr, "plain.dbf", "plain.dbf"},
      {nullptr, kEuro, nullptr},
      {"KR437BIN", "M\xFCller", "M\x81ller"},
      {"KR1252BIN", "M\xFCller", "M\xFCller"},
      {"KR1252BIN", kEuro, kEuro},
      {"KR437BIN", kEuro, nullptr},
  };
  for (const auto &c : cases) {
    char text[kEngineNameLength] = {};
    std::strcpy(text, c.text);
    const uint16_t result = ConvertNameToDriver(c.driver, text);
    if (!c.engine) {
      EXPECT_EQ(result, kNameNotRepresentable) << c.text;
      continue;
    }
    ASSERT_EQ(result, 0) << c.text;
    EXPECT_STREQ(text, c.engine);
    ASSERT_EQ(ConvertNameFromDriver(c.driver, text), 0);
    EXPECT_STREQ(text, c.text) << "back in the program's set";
  }
  // The session's standard database keeps its names in the OEM set.
  char text[kEngineNameLength] = {};
  std::strcpy(text, kCafe);
  ASSERT_EQ(ConvertNameForDatabase(database_, text), 0);
  EXPECT_STREQ(text, "caf\x82");
}

// Each call with a name the database holds reaches the engine and works on
// the file of the OEM name; with one it lacks it answers 9987 and nothing on
// disk changes. The calls of two names take the lacking one as the second.
TEST_F(EngineCharsetTest, EachTableCallTakesANameTheDatabaseHoldsAndRefusesOneItLacks) {
  const auto descriptor = [](const char *name, uint16_t pack) {
    static const EngineFieldDescriptor field = {1, "NAME", 1, 0, 10};
    EngineTableDescriptor d{};
    std::strcpy(d.tableName, name);
    std::strcpy(d.driverType, "KORAL");
    d.packFlag = pack;
    d.fieldCount = pack ? 0 : 1;
    d.fields = pack ? nullptr : &field;
    return d;
  };
  const auto list = [](uint16_t (*open)(ENGHandle, const char *, const char *, ENGHandle *)) {
    return [open](ENGHandle database, const char *name) {
      ENGHandle cursor = 0;
      const uint16_t result = open(database, name, "KORAL", &cursor);
      if (cursor) EngineCloseHandle(&cursor);
      return result;
    };
  };
  const struct {
    const char *call;
    const char *held;  // the name given; the lacking case gives kEuro instead
    std::function<uint16_t(ENGHandle, const char *)> run;
    std::function<void()> done;
  } cases[] = {
      {"rename", kNew,
       [](ENGHandle db, const char *name) { return RenameTableWithCharset(db, kCafe, "KORAL", name); },
       [&] { EXPECT_TRUE(Exists(kNewFile) && !Exists(kCafeFile)); }},
      {"copy", kNew,
       [](ENGHandle db, const char *name) { return CopyTableWithCharset(db, 0, kCafe, "KORAL", name); },
       [&] { EXPECT_TRUE(Exists(kNewFile) && Exists(kCafeFile)); }},
      {"create", kNew,
       [&](ENGHandle db, const char *name) { return CreateTableWithCharset(db, 0, descriptor(name, 0)); },
       [&] { EXPECT_TRUE(Exists(kNewFile)); }},
      {"delete", kCafe, [](ENGHandle db, const char *name) { return DeleteTableWithCharset(db, name, "KORAL"); },
       [&] { EXPECT_FALSE(Exists(kCafeFile)); }},
      {"empty", kCafe, [](ENGHandle db, const char *name) { return EmptyTableWithCharset(db, 0, name, "KORAL"); },
       [&] { EXPECT_EQ(RecordCount(kCafeFile), 0u); }},
      {"restructure (pack)", kCafe,
       [&](ENGHandle db, const char *name) {
         const EngineTableDescriptor d = descriptor(name, 1);
         return RestructureTableWithCharset(db, 1, &d, nullptr, nullptr, nullptr);
       },
       [&] { EXPECT_EQ(RecordCount(kCafeFile), 1u); }},
      {"family list", kCafe, list(OpenFamilyListWithCharset), [] {}},
      {"validity-check list", kCafe, list(OpenValidityListWithCharset), [] {}},
      {"integrity list", kCafe, list(OpenIntegrityListWithCharset), [] {}},
  };
  for (const auto &c : cases) {
    WriteCafe();
    const auto before = Files();
    EXPECT_EQ(c.run(database_, kEuro), kNameNotRepresentable) << c.call;
    EXPECT_EQ(Files(), before) << c.call << ": the engine was not asked";
    EXPECT_EQ(c.run(database_, c.held), 0) << c.call;
    c.done();
  }
}

// A table keeps its field names in its language driver's set: they are read
// back, and named in a field map, in the program's. Check texts convert the
// same way, and only where the table's set is not the program's.
TEST_F(EngineCharsetTest, FieldNamesAndCheckTextsGoBetweenTheProgramAndTheTablesSet) {
  const struct {
    const char *file, *storedName;
    char languageId;
  } tables[] = {{"doscafe.dbf", "CAF\x90", 0x01}, {"wincafe.dbf", "CAF\xC9", 0x03}};
  for (const auto &table : tables) {
    std::string bytes = KoralTableBytes({{table.storedName, 'C', 4, 0}}, {{"x"}});
    bytes[29] = table.languageId;
    temp_.write(table.file, bytes);
    ENGHandle cursor = 0;
    ASSERT_EQ(OpenTableCursorWithCharset(database_, table.file, "KORAL", 0, 0, 0, 0, &cursor), 0);
    EngineFieldDescriptor field{};
    ASSERT_EQ(GetFieldDescriptorsWithCharset(cursor, &field), 0);
    EXPECT_STREQ(field.name, "CAF\xC9") << table.file;
    EXPECT_EQ(Ordinal257WithCharset(cursor, 1, &field), 0) << table.file << ": the map names the stored field";
    EXPECT_STREQ(field.name, "CAF\xC9") << "the caller's descriptor is left as it was";
    EXPECT_EQ(EngineOrdinal257(cursor, 0, nullptr), 0);
    EngineCloseHandle(&cursor);
  }

  const struct {
    const char *driver, *given, *engine;  // engine null: not representable
  } checks[] = {
      {"KR437BIN", "Ren\xE9", "Ren\x82"},
      {"KR1252BIN", "Ren\xE9", "Ren\xE9"},
      {"KR1252BIN", kEuro, kEuro},
      {"KR437BIN", kEuro, nullptr},
  };
  for (const auto &c : checks) {
    const std::string driver = DriverToConvertFor(c.driver);
    EngineValidityCheck check{};
    for (char *text : {check.minimum, check.maximum, check.defaultValue}) std::strcpy(text, c.given);
    const uint16_t result = ValidityTextsToDriver(driver, &check, 1);
    if (!c.engine) {
      EXPECT_EQ(result, kNameNotRepresentable) << c.driver;
      continue;
    }
    ASSERT_EQ(result, 0) << c.driver;
    for (const char *text : {check.minimum, check.maximum, check.defaultValue}) EXPECT_STREQ(text, c.engine);
    ASSERT_EQ(ValidityTextsFromDriver(driver, &check, 1), 0);
    EXPECT_STREQ(check.defaultValue, c.given) << "back in the program's set";
  }
}

// A work area's driver converts a text between the program's set and its
// table's, whatever the conversion setting when asked to.
TEST_F(EngineCharsetTest, ADriverConvertsTextsToAndFromItsTablesSet) {
  std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"x"}});
  bytes[29] = 0x01;
  temp_.write("dosnames.dbf", bytes);
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("dosnames", request, kKoralFileType, 0, kChooseTableTitle));
  ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  char text[] = "M\xFC\xFC";
  driver.ConvertToTableCharset(text, text, 2, true);
  EXPECT_STREQ(text, "M\x81\xFC") << "only the given length";
  driver.ConvertFromTableCharset(text, text, 2, true);
  EXPECT_STREQ(text, "M\xFC\xFC");
  CloseWorkArea(0);
}

// Our engine judges a name for a driver from its ANSI form: an index file
// name the DOS driver can hold passes and comes back as given; one it
// cannot hold is the engine's invalid name.
TEST_F(EngineCharsetTest, ANameIsCheckedForItsDriverFromTheProgramsText) {
  const struct {
    const char *text, *driver;
    uint16_t result;
  } cases[] = {
      {"caf\xE9.ndx", "KR437BIN", 0},
      {"caf\xE9.ndx", nullptr, 0},
      {"euro\x80.ndx", "KR437BIN", 0x2703},
  };
  for (const auto &c : cases) {
    char out[kEngineNameLength] = {};
    EXPECT_EQ(CallEngineWithKeyCharset("KORAL", c.text, out, 2, c.driver), c.result) << c.text;
    if (c.result == 0) EXPECT_STREQ(out, c.text);
  }
}

// An alias of the engine's configuration, its name and path in the OEM set
// there, is described and opened by the program's texts.
class EngineAliasCharsetTest : public EngineCharsetTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(temp_ / "caf\xE2\x80\x9A");
    temp_.write("velmora-engine.cfg", "[DATABASES\\CAF\x90\\INFO]\nTYPE=STANDARD\nPATH=" +
                                          WindowsName(temp_.path()) + "\\caf\x82\n");
    EngineCharsetTest::SetUp();
  }
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(EngineAliasCharsetTest, AnAliasIsDescribedAndOpenedByTheProgramsTexts) {
  EngineDatabaseDescription description{};
  ASSERT_EQ(GetDatabaseDescriptionWithCharset("CAF\xC9", description), 0);
  EXPECT_STREQ(description.name, "CAF\xC9");
  EXPECT_EQ(description.description, WindowsName(temp_.path()) + "\\caf\xE9");
  EXPECT_STREQ(description.driverType, "STANDARD");
  EXPECT_EQ(GetDatabaseDescriptionWithCharset("CAF\x80", description), kNameNotRepresentable);
  ENGHandle database = 0;
  ASSERT_EQ(OpenDatabaseWithCharset("CAF\xC9", "", 0, 0, "", 0, nullptr, nullptr, &database), 0);
  EngineCloseDatabase(&database);
}

// The security database keeps its users' texts and a table's rights group
// in the OEM set; through the wrappers they are written and read in the
// program's set, and a text the set lacks adds nobody.
TEST_F(EngineCharsetTest, UserRecordsAndRightsGroupsMakeTheRoundTrip) {
  const std::string systemPath = WindowsName(temp_ / "DBSYSTEM.DB");
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath));
  SetDbSystemPath(systemPath);
  ENGHandle admin = 0;
  ASSERT_EQ(OpenSystemWithCharset(systemPath.c_str(), "ADMIN-PASS-1", &admin), 0);
  const auto user = [](const char *fullName, const char *name) {
    EngineSystemUser record{};
    std::strcpy(record.fullName, fullName);
    std::strcpy(record.user, name);
    std::strcpy(record.group, "VERK\xC4UF");
    std::strcpy(record.password, "P\xC4SS-WORD-1");
    record.accessLevel = 4;
    return record;
  };
  // The number of the user of that name, 0 when there is none.
  const auto numberOf = [&](const char *name) -> uint16_t {
    for (uint16_t n = 1; n < 10; ++n) {
      EngineSystemUser record{};
      if (GetUserWithCharset(admin, n, record) == 0 && std::strcmp(record.user, name) == 0) return n;
    }
    return 0;
  };
  ASSERT_EQ(PutUserWithCharset(admin, user("Ren\xE9 M\xFCller", "RENE")), 0);
  EXPECT_EQ(PutUserWithCharset(admin, user("Euro \x80", "EURO")), kNameNotRepresentable);
  EXPECT_EQ(numberOf("EURO"), 0) << "the engine was not asked";
  const uint16_t rene = numberOf("RENE");
  ASSERT_NE(rene, 0);
  EngineSystemUser raw{}, read{};
  ASSERT_EQ(CallEngine(386, admin, rene, &raw), 0);
  EXPECT_STREQ(raw.fullName, "Ren\x82 M\x81ller") << "stored in the OEM set";
  ASSERT_EQ(GetUserWithCharset(admin, rene, read), 0);
  EXPECT_STREQ(read.fullName, "Ren\xE9 M\xFCller");
  EXPECT_STREQ(read.group, "VERK\xC4UF");
  EXPECT_EQ(CheckLogonWithCharset("VERK\xC4UF", "RENE", "P\xC4SS-WORD-1"), 0) << "the password went in the OEM set both times";
  ASSERT_EQ(UpdateUserWithCharset(admin, user("J\xFCrgen", "RENE"), 0), 0);
  ASSERT_EQ(GetUserWithCharset(admin, rene, read), 0);
  EXPECT_STREQ(read.fullName, "J\xFCrgen");

  // Rights are read into lists the caller gives room.
  std::vector<EngineFieldRight> lists[2][8];
  EngineTableRights rights{}, again{};
  for (int level = 0; level < 8; ++level) {
    for (auto &list : lists) list[level].resize(kEngMaxRightsFields);
    rights.levels[level].fields = lists[0][level].data();
    again.levels[level].fields = lists[1][level].data();
  }
  ASSERT_EQ(Ordinal391WithCharset(admin, "staff", rights), 0);
  std::strcpy(rights.group, "VERK\xC4UF");
  ASSERT_EQ(Ordinal390WithCharset(admin, "staff", rights), 0);
  ASSERT_EQ(Ordinal391WithCharset(admin, "staff", again), 0);
  EXPECT_STREQ(again.group, "VERK\xC4UF");
  std::strcpy(rights.group, kEuro);
  EXPECT_EQ(Ordinal390WithCharset(admin, "staff", rights), kNameNotRepresentable);
  CallEngine(392, admin);
  SetDbSystemPath("");
}

}  // namespace
