// The transaction log of the standard database through the xBase commands:
// edits, appends and grouped appends taken back by a rollback, kept by a
// commit, and a rollback that cannot reach a record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_settings.h"
#include "foundation/scratch_files.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "reports/table_script_fixture.h"

namespace {

const std::vector<KoralFieldSpec> pairFields = {{"A", 'N', 4, 0}, {"B", 'N', 4, 0}, {"NAME", 'C', 6, 0}};

class TransactionLogTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("pairs.dbf", KoralTableBytes(pairFields, {{"   5", "   6", "first"}}));
    temp_.write("other.dbf", KoralTableBytes({{"A", 'N', 4, 0}, {"NAME", 'C', 6, 0}},
                                             {{"  70", "seven"}, {"  80", "eight"}}));
    // Another test may leave SET DELETED on.
    GetRuntimeSettings().hideDeleted = false;
  }
};

TEST_F(TransactionLogTest, ARollbackRestoresEditedFieldsAndTakesBackAppends) {
  RunCases({
      {"use pairs", ""},
      {"begin transaction", ""},
      {"replace a with 1, b with 2", ""},
      {"append from other", ""},
      {"append blank", ""},
      {"replace name with \"new\"", ""},
      {"go 2", ""},
      {"? \"\" + reccount() + \" \" + a + \" \" + name", "4 70 seven\n"},
      {"rollback", ""},
      {"go 1", ""},
      {"? \"\" + a + \" \" + b + \" \" + name", "5 6 first\n"},
      {"count for deleted() to n", ""},
      {"? \"\" + n", "3\n"},
      // Nothing is left to take back.
      {"rollback", ""},
      {"go 1", ""},
      {"? \"\" + a + \" \" + deleted()", "5 false\n"},
  });
}

// What the windows of the areas are told: (area, message) pairs.
class RecordingWindows : public ITableWindows {
 public:
  bool Ask(uint16_t, uint32_t, uint32_t) override { return true; }
  void Notify(uint16_t area, uint32_t message, uint32_t) override { told.emplace_back(area, message); }
  std::vector<std::pair<uint16_t, uint32_t>> told;
};

// Locks taken in a transaction are noted (a table lock off the records too)
// and released at its end; the windows hear of a rollback once it is over.
TEST_F(TransactionLogTest, LocksAreNotedAndTheWindowsHearOfARollbackWhenItIsOver) {
  auto logged = [] { return CurrentContext().transactionLog->RecordCount(); };
  RunCases({
      {"use pairs", ""},
      {"begin transaction", ""},
      {"? rlock()", "true\n"},
  });
  EXPECT_EQ(logged(), 1u) << "the record lock's marker";
  RunCases({
      {"go bottom", ""},
      {"skip", ""},
      {"? eof()", "true\n"},
      {"? flock()", "true\n"},
  });
  EXPECT_EQ(logged(), 2u) << "the table lock's marker, without a record";
  RunCases({{"go 1", ""}, {"replace a with 1", ""}});
  RecordingWindows windows;
  ITableWindows *previous = SetTableWindows(&windows);
  RunCases({
      {"rollback", ""},
      {"? \"\" + a", "5\n"},
  });
  SetTableWindows(previous);
  EXPECT_EQ(logged(), 0u);
  EXPECT_EQ(windows.told, (std::vector<std::pair<uint16_t, uint32_t>>{{0, kTableWindowsBulkChangeDone}}));
  EXPECT_EQ(GetAreaDriver(0)->GetExplicitLockKind(), 0) << "the transaction's locks end with it";
}

TEST_F(TransactionLogTest, ACommitKeepsTheChangesAndOneTransactionIsOpenAtATime) {
  RunCases({
      {"use pairs", ""},
      {"begin transaction", ""},
      {"begin transaction", Error(234)},
      {"use other", Error(234)},
      {"replace a with 9", ""},
      {"delete", ""},
      {"commit", ""},
      {"rollback", ""},
      {"? \"\" + a + \" \" + deleted()", "9 true\n"},
      {"begin transaction", ""},
      {"recall", ""},
      {"set order to", ""},
      {"rollback", ""},
      {"? \"\" + deleted()", "true\n"},
      {"use other", ""},
  });
}

// The log never stops half-way silently: the record it could not reach is
// named, and it and everything older stay for another rollback.
TEST_F(TransactionLogTest, ARollbackThatCannotReachARecordSaysSoAndKeepsTheRest) {
  RunCases({
      {"use pairs", ""},
      {"begin transaction", ""},
      {"replace a with 1", ""},
  });
  CMerlaDriver &driver = GetAreaTableDriver(0);
  LogCurrentBulkAppend(driver, 40, 2);
  RunCases({
      {"rollback", Error(31, ("record 41 of " + std::string(driver.GetTableNameBuffer())).c_str())},
      {"? \"\" + a", "1\n"},
  });
  EXPECT_TRUE(IsTransactionActive());
  ASSERT_NE(CurrentContext().transactionLog, nullptr);
  EXPECT_GT(CurrentContext().transactionLog->RecordCount(), 2u);
}

// A session that closes with a transaction open takes its changes back
// before its tables close.
TEST_F(TransactionLogTest, ASessionClosingWithATransactionRollsItBack) {
  RunCases({
      {"use pairs", ""},
      {"begin transaction", ""},
      {"replace a with 1", ""},
      {"append blank", ""},
  });
  CloseSessionContents(CurrentContext());
  EXPECT_FALSE(IsTransactionActive());
  RunCases({
      {"use pairs", ""},
      {"? \"\" + a + \" \" + reccount()", "5 2\n"},
      {"go 2", ""},
      {"? deleted()", "true\n"},
  });
}

// Beneath BEGIN TRANSACTION runs an engine transaction, whose undo file
// beside the table lives as long as it does; a memo's old text goes to a
// scratch file of the temporary folder (never the current directory) that
// only its owner may read.
TEST_F(TransactionLogTest, AnEngineTransactionRunsBeneathAndOldTextsStayPrivate) {
  temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
  std::string header(512, '\0');
  header[0] = 1;
  temp_.write("notes.dbt", header);
  const std::filesystem::path scratch = temp_ / "scratch";
  std::filesystem::create_directory(scratch);
  ScopedEnv tmp("TMP", scratch.c_str());
  const std::string configured = TemporaryDirectory();
  SetTemporaryDirectory("");
  auto undoFile = [&] { return std::filesystem::exists(temp_ / "notes.tul"); };
  RunCases({
      {"use notes", ""},
      {"replace body with \"the old text\"", ""},
      {"begin transaction", ""},
      {"replace body with \"new\", title with \"second\"", ""},
      {"go top", ""},
  });
  EXPECT_TRUE(undoFile()) << "the engine's transaction runs beneath";
  std::vector<std::string> images;
  for (const auto &e : std::filesystem::directory_iterator(scratch)) {
    images.push_back(e.path().filename());
    struct stat st {};
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
  }
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].rfind("VLMT", 0), 0u) << images[0];
  for (const auto &e : std::filesystem::directory_iterator(temp_.path()))
    EXPECT_NE(e.path().filename().string().rfind("VLMT", 0), 0u) << "a scratch file in the current directory";
  RunCases({{"commit", ""}});
  EXPECT_FALSE(undoFile()) << "the commit ends the engine's transaction";
  // A rollback keeps its own rules and ends the engine's level with what it left.
  RunCases({
      {"begin transaction", ""},
      {"replace title with \"third\"", ""},
      {"append blank", ""},
      {"rollback", ""},
      {"go top", ""},
      {"? title + \"|\" + body + \"|\" + reccount()", "second|new|2\n"},
      {"go bottom", ""},
      {"? deleted()", "true\n"},
      {"use", ""},
  });
  EXPECT_FALSE(undoFile());
  SetTemporaryDirectory(configured);
}

// A memo's old text comes back from the log's image file; a Paradox record,
// which a deletion removes, is made again with its values.
TEST_F(TransactionLogTest, MemosAndDeletedParadoxRecordsComeBack) {
  temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
  std::string header(512, '\0');
  header[0] = 1;
  temp_.write("notes.dbt", header);
  RunCases({
      {"use notes", ""},
      {"old = \"\"; for (i = 0; i < 130; i++) old += \"oooooooooo\"", ""},
      {"replace body with old", ""},
      {"begin transaction", ""},
      {"replace body with \"new\", title with \"second\"", ""},
      {"rollback", ""},
      {"now = \"\" + body; ? title + \"|\" + (now == old) + \" \" + now.length", "first|true 1300\n"},
      {"use", ""},
  });

  CreateParadoxTable("PEOPLE2", {{"ID", 0x10B, 0}, {"NAME", 0x101, 8}});
  const ENGHandle database = CurrentContext().databases[0]->handle;
  ENGHandle cursor = 0;
  ASSERT_EQ(EngineOpenTableCursor(database, "PEOPLE2", "PARADOX", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &cursor), 0);
  for (int32_t id : {1, 2}) {
    std::vector<uint8_t> record(512);
    ASSERT_EQ(EngineInitialiseRecordBuffer(cursor, record.data()), 0);
    ASSERT_EQ(EnginePutFieldValue(cursor, 1, record.data(), &id), 0);
    ASSERT_EQ(EnginePutFieldValue(cursor, 2, record.data(), id == 1 ? "Ann" : "Bob"), 0);
    ASSERT_EQ(EngineInsertRecord(cursor, 0, record.data()), 0);
  }
  EngineCloseHandle(&cursor);
  RunCases({
      {"use people2.db", ""},
      {"go top", ""},
      {"begin transaction", ""},
      {"delete", ""},
      {"? \"\" + reccount()", "1\n"},
      {"rollback", ""},
      {"? \"\" + reccount()", "2\n"},
      {"go top", ""},
      {"? name + \"|\"", "Ann|\n"},
  });
}

}  // namespace
