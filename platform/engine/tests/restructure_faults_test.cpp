// Restructure under injected faults, with the engine linked into the test
// itself so that its fault hook can be set: a failure at any write, journal
// write or rename leaves the old table byte for byte as it was, and a crash
// between two renames is completed when the table is next opened.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/tests/engine_on_directory.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

int g_hits = 0, g_failAt = 0;

class RestructureFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineOnDirectory(temp_.path(), db_));
    EngineFieldDescriptor fields[3] = {};
    std::strcpy(fields[0].name, "ID");
    fields[0].type = 514, fields[0].units1 = 4;
    std::strcpy(fields[1].name, "NAME");
    fields[1].type = 513, fields[1].units1 = 12;
    std::strcpy(fields[2].name, "NOTE");
    fields[2].type = 515, fields[2].units1 = 10;
    EngineIndexDescription tag{};
    std::strcpy(tag.tagName, "NAME");
    tag.keyFieldCount = 1, tag.keyFields[0] = 2;
    EngineFieldDescriptor level{};
    std::strcpy(level.name, "LEVEL");
    level.length = 2;
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "PEOPLE");
    t.fieldCount = 3;
    t.fields = fields;
    t.indexCount = 1;
    t.indexes = &tag;
    t.optionCount = Level() ? 1 : 0;
    t.options = &level;
    t.optionData = Level();
    ASSERT_EQ(EngineCreateTable(db_, 0, &t), kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(EngineOpenTableCursor(db_, "PEOPLE", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
    const char *rows[][3] = {{"1", "Ann", "a memo"}, {"2", "Bartholomew", "another"}, {"3", "Cy", "third"}};
    for (const auto &row : rows) {
      std::vector<uint8_t> r(64);
      ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
      ASSERT_EQ(EnginePutFieldValue(c, 1, r.data(), row[0]), kEngOk);
      ASSERT_EQ(EnginePutFieldValue(c, 2, r.data(), row[1]), kEngOk);
      ASSERT_EQ(EngineOpenBLOBField(c, r.data(), 3, 0), kEngOk);
      ASSERT_EQ(EngineWriteBLOBBytes(c, r.data(), 3, 0, uint32_t(std::strlen(row[2])), row[2]), kEngOk);
      ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
      ASSERT_EQ(EngineFreeBLOBField(c, r.data(), 0), kEngOk);
    }
    ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  }
  // The table's level; none: the configured one.
  virtual const char *Level() { return nullptr; }

  void TearDown() override {
    SetFaultHook(nullptr);
    EXPECT_EQ(QriExit(), kEngOk);
  }

  // NAME shortened to five characters, the rest kept; with keepBackups the
  // old family stays beside the new one as backups.
  ENGResult ShortenName(uint16_t keepBackups = 0) {
    EngineFieldDescriptor fields[3] = {};
    fields[0].number = 1;
    fields[1].number = 2;
    std::strcpy(fields[1].name, "NAME");
    fields[1].type = 513, fields[1].units1 = 5;
    fields[2].number = 3;
    uint32_t operations[3] = {0, 3, 0};
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "PEOPLE");
    t.fieldCount = 3;
    t.fieldOperations = operations;
    t.fields = fields;
    char problems[261] = "";
    return EngineRestructureTable(db_, 1, &t, nullptr, nullptr, problems, keepBackups);
  }

  // Every file of the directory and its bytes, the problem table left out
  // (removed: it is the move's outcome, not a scratch file).
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) {
      std::string name = e.path().filename();
      if (name.rfind("PROBLEMS.", 0) == 0) {
        std::filesystem::remove(e.path());
        continue;
      }
      files[name] = TempDir::read(e.path());
    }
    return files;
  }

  uint16_t NameWidth() {
    ENGHandle c = 0;
    EXPECT_EQ(EngineOpenTableCursor(db_, "PEOPLE", nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), kEngOk);
    EngineFieldDescriptor fields[3] = {};
    EXPECT_EQ(EngineGetFieldDescriptors(c, fields), kEngOk);
    std::vector<uint8_t> r(64);
    char memo[16] = "";
    uint32_t read = 0;
    EXPECT_EQ(EngineFetchNextRecord(c, 0, r.data(), nullptr), kEngOk);
    EXPECT_EQ(EngineOpenBLOBField(c, r.data(), 3, 1), kEngOk);
    EXPECT_EQ(EngineReadBLOBBytes(c, r.data(), 3, 0, 6, memo, &read), kEngOk);
    EXPECT_STREQ(memo, "a memo");
    EXPECT_EQ(EngineCloseHandle(&c), kEngOk);
    return uint16_t(fields[1].units1);
  }

  DriveMapFixture drives_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", nullptr};
  TempDir temp_;
  ENGHandle db_ = 0;
};

// Level 3, whose tables python3-dbf reads with their memo files.
class RestructureFaultsAtLevel3 : public RestructureFaults {
 protected:
  const char *Level() override { return "3"; }
};

TEST_F(RestructureFaultsAtLevel3, AFailureAtAnyStepLeavesTheTableAsItWas) {
  // Without and with kept backups: the backups' renames run under the same journal.
  for (uint16_t keep : {0, 1}) {
    std::map<std::string, std::string> before = Files();
    int k = 1;
    for (;; ++k) {
      g_hits = 0;
      g_failAt = k;
      SetFaultHook([](const char *) {
        if (++g_hits == g_failAt) Fail(kEngDiskFull);
      });
      ENGResult result = ShortenName(keep);
      SetFaultHook(nullptr);
      if (result == kEngOk) break;
      std::map<std::string, std::string> after = Files();
      std::vector<std::string> names, expected;
      for (const auto &[name, bytes] : after) names.push_back(name);
      for (const auto &[name, bytes] : before) expected.push_back(name);
      EXPECT_EQ(names, expected) << "a failure at step " << k << " (" << result << ")";
      for (const auto &[name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name << " changed at step " << k;
      if (keep) {
        // Another program still reads the old table whole.
        std::string read = std::string("/usr/bin/python3 -c 'import dbf,sys; t=dbf.Table(sys.argv[1]); t.open(); ") +
                           "sys.exit(0 if [r.name.strip() for r in t]==[\"Ann\",\"Barth\",\"Cy\"] else 1)' " +
                           (temp_ / "PEOPLE.DBF");
        EXPECT_EQ(std::system(read.c_str()), 0) << "python3-dbf after a failure at step " << k;
      }
      ASSERT_LT(k, 200);
    }
    EXPECT_GE(k, 12) << "creates, writes, the journal and six renames were each failed once";
    EXPECT_EQ(NameWidth(), 5);
    if (keep) {
      // The family of a level-3 table: the table and its memo file.
      for (const char *name : {"PEOPLE.DBF", "PEOPLE.DBT"}) {
        ASSERT_TRUE(before.count(name)) << name;
        std::string backup = std::string(name).substr(0, 7) + (name[9] == 'F' ? "DBK" : "MBK");
        EXPECT_TRUE(Files()[backup] == before[name]) << backup << " keeps the old " << name;
      }
      EXPECT_EQ(std::system((std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / "PEOPLE.DBF") + " > /dev/null").c_str()), 0);
    }
  }
}

TEST_F(RestructureFaults, ACrashBetweenTwoRenamesIsCompletedAtTheNextOpen) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_hits = 0;
    SetFaultHook([](const char *step) {
      if (std::string(step) == "rename" && ++g_hits == 2) _exit(0);  // the crash
    });
    ShortenName();
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child stopped between the renames";
  EXPECT_TRUE(std::filesystem::exists(temp_ / "PEOPLE.rsj"));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "PEOPLE.DBF")) << "half renamed";

  EXPECT_EQ(NameWidth(), 5) << "the open completed the new family";
  std::vector<std::string> files;
  for (const auto &e : std::filesystem::directory_iterator(temp_.path())) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.MDX", "PROBLEMS.DBF", "PROBLEMS.DBT"}))
      << "no journal, scratch family or backup left";
  EXPECT_EQ(std::system((std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / "PEOPLE.DBF") + " > /dev/null").c_str()), 0);
}

}  // namespace
