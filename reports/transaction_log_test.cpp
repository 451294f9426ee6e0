// The transaction log of the standard database through the xBase commands:
// edits, appends and grouped appends taken back by a rollback, kept by a
// commit, and a rollback that cannot reach a record.
#include <gtest/gtest.h>

#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_settings.h"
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

}  // namespace
