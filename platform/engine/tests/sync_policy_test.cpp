// The sync policy (FSYNC=close) as the file layer counts it, with the engine
// linked into the test: record writes reach the disk at a commit, at the
// close of the last cursor that changed the table and at an explicit flush,
// never one by one, and a table only read is never synced.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/tests/engine_on_directory.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

class SyncPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineOnDirectory(temp_.path(), db_));
    EngineFieldDescriptor fields[2] = {};
    std::strcpy(fields[0].name, "NAME");
    fields[0].type = 513, fields[0].units1 = 10;
    std::strcpy(fields[1].name, "NOTE");
    fields[1].type = 515, fields[1].units1 = 10;
    EngineIndexDescription tag{};
    std::strcpy(tag.tagName, "NAME");
    tag.keyFieldCount = 1, tag.keyFields[0] = 1;
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "T");
    t.fieldCount = 2;
    t.fields = fields;
    t.indexCount = 1;
    t.indexes = &tag;
    ASSERT_EQ(EngineCreateTable(db_, 0, &t), kEngOk);
  }
  void TearDown() override { EXPECT_EQ(QriExit(), kEngOk); }

 public:  // the cases' steps reach these
  ENGHandle Open(uint16_t readOnly, uint16_t exclusive) {
    ENGHandle c = 0;
    EXPECT_EQ(EngineOpenTableCursor(db_, "T", nullptr, nullptr, nullptr, 0, readOnly, exclusive, 0, 0, nullptr, &c),
              kEngOk);
    return c;
  }
  // P.DB: NAME A10, the primary key.
  void CreateKeyedParadoxTable() {
    EngineFieldDescriptor name{};
    std::strcpy(name.name, "NAME");
    name.type = 0x101, name.units1 = 10;
    EngineIndexDescription key{};
    key.primary = 1;
    key.keyFieldCount = 1;
    key.keyFields[0] = 1;
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "P");
    std::strcpy(t.driverType, "PARADOX");
    t.fieldCount = 1;
    t.fields = &name;
    t.indexCount = 1;
    t.indexes = &key;
    ASSERT_EQ(EngineCreateTable(db_, 0, &t), kEngOk);
  }
  void Append(ENGHandle c, const char *name) {
    std::vector<uint8_t> r(64);
    ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
    ASSERT_EQ(EnginePutFieldValue(c, 1, r.data(), name), kEngOk);
    ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
  }

  DriveMapFixture drives_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", nullptr};
  TempDir temp_;
  ENGHandle db_ = 0;
};

TEST_F(SyncPolicy, WritesReachTheDiskAtCommitCloseAndFlushOnly) {
  struct Case {
    const char *what;
    uint16_t readOnly, exclusive;
    // The work before the moment that must sync, then that moment.
    std::function<void(SyncPolicy &, ENGHandle)> work;
    std::function<void(SyncPolicy &, ENGHandle &)> moment;
    bool syncs;
  };
  auto close = [](SyncPolicy &, ENGHandle &c) { ASSERT_EQ(EngineCloseHandle(&c), kEngOk); };
  auto appendThree = [](SyncPolicy &t, ENGHandle c) {
    for (const char *name : {"ANN", "BOB", "CY"}) t.Append(c, name);
  };
  ENGHandle transaction = 0;
  const Case cases[] = {
      {"appends in exclusive use, then the close", 0, 1, appendThree, close, true},
      {"appends in shared use, then the close", 0, 0, appendThree, close, true},
      {"appends, then an explicit flush", 0, 1, appendThree,
       [](SyncPolicy &, ENGHandle &c) { ASSERT_EQ(EngineOrdinal65(c), kEngOk); }, true},
      {"appends in a transaction, then its commit", 0, 0,
       [&](SyncPolicy &t, ENGHandle c) {
         ASSERT_EQ(EngineBeginTransaction(t.db_, 0, &transaction), kEngOk);
         t.Append(c, "DEE");
       },
       [&](SyncPolicy &t, ENGHandle &) { ASSERT_EQ(EngineEndTransaction(t.db_, transaction, 0), kEngOk); }, true},
      {"reads only, then the close", 1, 0,
       [](SyncPolicy &, ENGHandle c) {
         std::vector<uint8_t> r(64);
         while (EngineFetchNextRecord(c, 0, r.data(), nullptr) == kEngOk) {
         }
       },
       close, false},
  };
  for (const Case &k : cases) {
    ENGHandle c = Open(k.readOnly, k.exclusive);
    uint64_t start = BlockCache::SyncCalls();
    k.work(*this, c);
    EXPECT_EQ(BlockCache::SyncCalls(), start) << k.what << ": nothing synced record by record";
    k.moment(*this, c);
    if (k.syncs) {
      EXPECT_GE(BlockCache::SyncCalls(), start + 2) << k.what << ": the table and its index synced";
    } else {
      EXPECT_EQ(BlockCache::SyncCalls(), start) << k.what;
    }
    if (c) {
      ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
    }
  }
}

// A keyed Paradox table: what a cursor changed, its primary index included,
// is synced at a commit or when the last changing cursor closes, never
// record by record; a table only read is never synced.
TEST_F(SyncPolicy, AParadoxTableIsSyncedWhenItsLastChangingCursorCloses) {
  static int indexSyncs;
  indexSyncs = 0;
  SetFaultHook([](const char *step) { indexSyncs += std::strcmp(step, "index sync") == 0; });
  ASSERT_NO_FATAL_FAILURE(CreateKeyedParadoxTable());
  const struct {
    const char *what;
    uint16_t readOnly;
    bool syncs;
  } cases[] = {{"appends, then the close", 0, true}, {"reads only, then the close", 1, false}};
  for (const auto &k : cases) {
    ENGHandle c = 0;
    ASSERT_EQ(EngineOpenTableCursor(db_, "P.DB", nullptr, nullptr, nullptr, 0, k.readOnly, 0, 0, 0, nullptr, &c), kEngOk);
    const uint64_t start = BlockCache::SyncCalls();
    std::vector<uint8_t> r(64);
    if (k.readOnly) {
      while (EngineFetchNextRecord(c, 0, r.data(), nullptr) == kEngOk) {
      }
    } else {
      for (const char *text : {"ANN", "BOB", "CY"}) {
        ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
        ASSERT_EQ(EnginePutFieldValue(c, 1, r.data(), text), kEngOk);
        ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
      }
    }
    EXPECT_EQ(BlockCache::SyncCalls(), start) << k.what << ": nothing synced record by record";
    indexSyncs = 0;
    ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
    if (k.syncs) {
      EXPECT_GE(BlockCache::SyncCalls(), start + 1) << k.what;
      EXPECT_EQ(indexSyncs, 1) << k.what << ": the primary index synced";
    } else {
      EXPECT_EQ(BlockCache::SyncCalls(), start) << k.what;
      EXPECT_EQ(indexSyncs, 0) << k.what;
    }
  }
  // Inside a transaction the commit is the moment, with the cursor still open.
  ENGHandle c = 0, transaction = 0;
  ASSERT_EQ(EngineOpenTableCursor(db_, "P.DB", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), kEngOk);
  ASSERT_EQ(EngineBeginTransaction(db_, 0, &transaction), kEngOk);
  const uint64_t start = BlockCache::SyncCalls();
  std::vector<uint8_t> r(64);
  ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
  ASSERT_EQ(EnginePutFieldValue(c, 1, r.data(), "DEE"), kEngOk);
  ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
  const uint64_t beforeCommit = BlockCache::SyncCalls();
  EXPECT_EQ(beforeCommit, start) << "nothing synced record by record";
  indexSyncs = 0;
  ASSERT_EQ(EngineEndTransaction(db_, transaction, 0), kEngOk);
  EXPECT_GE(BlockCache::SyncCalls(), beforeCommit + 1) << "the commit syncs the table";
  EXPECT_EQ(indexSyncs, 1) << "the commit syncs the primary index";
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  SetFaultHook(nullptr);
}

// The close of a Paradox table's last cursor is where its index is written:
// a write that fails there is the close's answer, not lost in silence, and
// the handle is gone either way.
TEST_F(SyncPolicy, AParadoxCloseThatCannotWriteTheIndexSaysSo) {
  ASSERT_NO_FATAL_FAILURE(CreateKeyedParadoxTable());
  ENGHandle c = 0;
  ASSERT_EQ(EngineOpenTableCursor(db_, "P.DB", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), kEngOk);
  std::vector<uint8_t> r(64);
  ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
  ASSERT_EQ(EnginePutFieldValue(c, 1, r.data(), "ANN"), kEngOk);
  ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
  SetFaultHook([](const char *step) {
    if (std::strcmp(step, "index sync") == 0) Fail(kEngDiskFull);
  });
  ENGHandle closing = c;
  EXPECT_EQ(EngineCloseHandle(&closing), kEngDiskFull);
  SetFaultHook(nullptr);
  EXPECT_NE(EngineCloseHandle(&c), kEngOk) << "the handle went with the failed close";
}

}  // namespace
