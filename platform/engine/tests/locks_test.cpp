// Locks between cursor families of one process and between processes:
// shared and exclusive opens, record and table locks, waits, and the
// property that makes open-file-description locks the right tool: a lock
// outlives the closing of any other descriptor of the same file.
#include "platform/engine/src/lock_family.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/file_registry.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/engine/tests/child_process.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class EngineLocks : public ::testing::Test {
 protected:
  std::unique_ptr<LockFamily> Family() { return std::make_unique<LockFamily>(table_); }

  TempDir temp_;
  std::string table_ = temp_.write("orders.dbf", std::string(64, ' '));
};

TEST_F(EngineLocks, SharedAgainstExclusiveOpens) {
  auto reader = Family(), other = Family();
  reader->OpenShared(0);
  // Others have the table open: exclusive use is impossible, sharing is not.
  EXPECT_EQ(ResultOf([&] { other->OpenExclusive(0); }), kEngExclusiveImpossible);
  EXPECT_EQ(InChild([&] { Family()->OpenExclusive(0); }), kEngExclusiveImpossible);
  EXPECT_EQ(InChild([&] { Family()->OpenShared(0); }), kEngOk);
  reader->CloseOpenMode();

  // Someone has it exclusively: neither kind of open succeeds.
  Peer holder([&] {
    static std::unique_ptr<LockFamily> held;
    held = Family();
    held->OpenExclusive(0);
  });
  ASSERT_EQ(holder.Result(), kEngOk);
  EXPECT_EQ(ResultOf([&] { other->OpenShared(0); }), kEngLockedByAnother);
  EXPECT_EQ(ResultOf([&] { other->OpenExclusive(0); }), kEngLockedByAnother);
  holder.Finish();
  EXPECT_EQ(ResultOf([&] { other->OpenExclusive(0); }), kEngOk) << "the holder's exit released it";
}

TEST_F(EngineLocks, RecordLocksBetweenFamiliesAndProcesses) {
  auto mine = Family(), theirs = Family();
  mine->LockRecord(5, 0);
  EXPECT_EQ(ResultOf([&] { mine->LockRecord(5, 0); }), kEngAlreadyLocked);
  EXPECT_EQ(ResultOf([&] { theirs->LockRecord(5, 0); }), kEngRecordLocked) << "another family of this process";
  EXPECT_EQ(InChild([&] { Family()->LockRecord(5, 0); }), kEngRecordLocked) << "another process";
  EXPECT_EQ(ResultOf([&] { theirs->LockRecord(6, 0); }), kEngOk) << "other records stay free";
  EXPECT_EQ(mine->RecordStatus(5), 1);
  EXPECT_EQ(theirs->RecordStatus(5), 2);
  EXPECT_EQ(mine->RecordStatus(7), 0);
  EXPECT_EQ(ResultOf([&] { mine->UnlockRecord(6); }), kEngNotLocked) << "another family's lock is not ours to drop";

  // A table lock conflicts with any other family's record lock.
  EXPECT_EQ(ResultOf([&] { theirs->LockTable(true, 0); }), kEngLockedByAnother);
  EXPECT_EQ(InChild([&] { Family()->LockTable(false, 0); }), kEngLockedByAnother);
  theirs->UnlockRecord(6);
  mine->UnlockRecord(5);
  EXPECT_EQ(InChild([&] { Family()->LockRecord(5, 0); }), kEngOk);
}

TEST_F(EngineLocks, TableLockKeepsTheFamilysOwnRecordLocks) {
  auto mine = Family();
  mine->LockRecord(3, 0);
  mine->LockTable(true, 0);
  EXPECT_EQ(InChild([&] { Family()->LockRecord(9, 0); }), kEngRecordLocked) << "the table lock covers every record";
  mine->UnlockTable();
  EXPECT_EQ(InChild([&] { Family()->LockRecord(9, 0); }), kEngOk);
  EXPECT_EQ(InChild([&] { Family()->LockRecord(3, 0); }), kEngRecordLocked) << "record 3 stayed locked";
  EXPECT_EQ(ResultOf([&] { mine->UnlockTable(); }), kEngNotLocked);
}

TEST_F(EngineLocks, ALockSurvivesClosingAnotherDescriptorOfTheFile) {
  auto mine = Family();
  mine->LockRecord(5, 0);
  // The same process opens and closes the file elsewhere: through the file
  // registry (as a cursor does) and directly.
  FileRegistry::Open(table_, true).reset();
  close(open(table_.c_str(), O_RDONLY));
  auto other = Family();
  other.reset();
  EXPECT_EQ(InChild([&] { Family()->LockRecord(5, 0); }), kEngRecordLocked);
}

TEST_F(EngineLocks, ConflictsAreRetriedForTheWaitGiven) {
  // The holder lets go after half a second, by exiting.
  Peer holder(
      [&] {
        static std::unique_ptr<LockFamily> held;
        held = Family();
        held->LockRecord(5, 0);
      },
      500);
  ASSERT_EQ(holder.Result(), kEngOk);
  auto mine = Family();
  EXPECT_EQ(ResultOf([&] { mine->LockRecord(5, 0); }), kEngRecordLocked) << "no wait: at once";
  EXPECT_EQ(ResultOf([&] { mine->LockRecord(5, 10000); }), kEngOk) << "the retry takes it once released";
}

// The session's wait (EngineOrdinal79) is capped by the configuration, so a
// server agent's request thread never waits long.
TEST(EngineLockWaits, TheSessionsWaitIsCappedByTheConfiguration) {
  TempDir temp;
  std::string configuration = temp.write("engine.cfg", "[ENGINE]\nLOCK WAIT MAX=2\n");
  EngineEnvironment environment{};
  std::strcpy(environment.configurationFile, LinuxPathToWindowsName(configuration).value().c_str());
  ASSERT_EQ(QriInitFn(300, &environment), kEngOk);
  struct Case {
    uint16_t seconds;
    int ms;
  } cases[] = {{0, 0}, {1, 1000}, {2, 2000}, {30, 2000}};
  for (const auto &c : cases) {
    ASSERT_EQ(EngineOrdinal79(c.seconds), kEngOk);
    EXPECT_EQ(LockWaitMs(), c.ms) << c.seconds;
  }
  EXPECT_EQ(QriExit(), kEngOk);
}

}  // namespace
