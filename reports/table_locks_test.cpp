// Locking lists of records from scripts: rlock("1,3") locks each record of
// the list through the current (or named) work area and comes back to the
// record it stood on; another cursor on the table is kept from them.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <vector>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/dates.h"
#include "reports/table_script_fixture.h"

namespace {

using TableLockScriptTest = TableScriptTest;

TEST_F(TableLockScriptTest, ARecordListIsLockedWholeAndBounded) {
  RunCases({
      {"use people", ""},
      {"use people in 2 alias p2 again", ""},
      {"select people; go 2", ""},
      {"? rlock(\"1, 3\")", "true\n"},
      {"? recno() == 2", "true\n"},
      {"select p2", ""},
      {"? rlock(\"1\") + \" \" + rlock(\"3\") + \" \" + rlock(\"2\")", "false false true\n"},
      {"? rlock(\"2,3\", \"people\")", "false\n"},
      // Numbers outside the table lock nothing.
      {"select people", ""},
      {"? rlock(\"0,1\") + \" \" + rlock(\"1,4\") + \" \" + rlock(\"1,x\")", "false false false\n"},
      {"s = \"1\"; for (i = 0; i < 100; i++) { s = s + \",1\" }", ""},
      {"? rlock(s)", Error(218, "100")},
      {"unlock", ""},
      {"select p2", ""},
      {"? rlock(\"1,3\")", "true\n"},
  });
}

// The engine's lock list of a table, and one more attempt of the lock a
// driver asked for last, as a retry would make it.
TEST_F(TableLockScriptTest, ALockAskedForAgainIsTakenOnceItIsFree) {
  RunCases({{"use people", ""}, {"use people in 2 alias p2 again", ""}, {"select people", ""},
            {"? rlock(\"1, 3\")", "true\n"}});
  CMerlaDriver &first = GetAreaTableDriver(0);
  CMerlaDriver &second = GetAreaTableDriver(1);
  std::vector<uint32_t> locked;
  ASSERT_TRUE(first.GetLockedRecords(locked));
  EXPECT_EQ(locked, (std::vector<uint32_t>{1, 3}));
  ASSERT_TRUE(second.GetLockedRecords(locked));
  EXPECT_TRUE(locked.empty()) << "the other cursor holds none of them";

  EXPECT_FALSE(second.LockBySetting()) << "nothing was asked for yet";
  ASSERT_EQ(second.GoToRecord(3, false), 0);
  EXPECT_NE(second.LockRecord(false), 0);
  EXPECT_FALSE(second.LockBySetting()) << "the record is still held";
  RunCases({{"unlock", ""}});
  EXPECT_TRUE(second.LockBySetting());
  EXPECT_EQ(second.GetExplicitLockKind(), 2);
  ASSERT_TRUE(second.GetLockedRecords(locked));
  EXPECT_EQ(locked, (std::vector<uint32_t>{3}));

  // A table lock is asked for again the same way.
  EXPECT_NE(first.LockTable(false), 0);
  RunCases({{"select p2; unlock", ""}});
  EXPECT_TRUE(first.LockBySetting());
  EXPECT_EQ(first.GetExplicitLockKind(), 1);
}

// A table lock takes the child areas of the table's relations with it, and
// gives them back with its own; a child someone else holds refuses the lock
// and leaves the parent unlocked.
TEST_F(TableLockScriptTest, ATableLockTakesTheRelationsChildrenWithIt) {
  RunCases({
      {"use customer in 2", ""},
      {"use customer in 3 alias c2 again", ""},
      {"use people", ""},
      {"set relation to 1 into customer", ""},
      {"? flock()", "true\n"},
      {"select c2", ""},
      {"? flock()", "false\n"},
      {"select people; unlock", ""},
      {"select c2", ""},
      {"? flock()", "true\n"},
      {"select people", ""},
      {"? flock()", "false\n"},
      {"use people in 4 alias p2 again; select p2", ""},
      {"? flock()", "true\n"},
  });
}

// A record lock takes the records the relations' children stand on with
// it; a child record someone else holds refuses the lock, an edit included,
// and leaves the parent's record free. An edit's write gives the children's
// records back with its own.
TEST_F(TableLockScriptTest, ARecordLockTakesTheChildrensRecordsWithIt) {
  RunCases({
      {"use customer in 2", ""},
      {"use customer in 3 alias c2 again", ""},
      {"use people in 4 alias p2 again", ""},
      {"select 1; use people", ""},
      {"set relation to 1 into customer", ""},
      {"? rlock()", "true\n"},
      {"select c2; go 1", ""},
      {"? rlock()", "false\n"},
      {"select people; unlock", ""},
      {"select c2", ""},
      {"? rlock()", "true\n"},
      {"select people", ""},
      {"? rlock()", "false\n"},
      {"replace name with \"X\"", Error(109, (WindowsName(temp_.path()) + "\\people.DBF").c_str())},
      {"select p2; go 1", ""},
      {"? rlock()", "true\n"},
      {"unlock; select c2; unlock; select people", ""},
      {"replace name with \"X\"", ""},
      {"select c2", ""},
      {"? rlock()", "true\n"},
  });
}

// More than ten refusals in a row make each further attempt wait a second
// before it answers.
TEST_F(TableLockScriptTest, AfterTenRefusalsInARowAnAttemptWaits) {
  RunCases({{"use people", ""}, {"use people in 2 alias p2 again", ""}, {"? flock()", "true\n"},
            {"select p2; go 2; set reprocess to 11", ""}});
  CMerlaDriver &second = GetAreaTableDriver(1);
  const uint32_t before = second.LockAttempts();
  const auto start = std::chrono::steady_clock::now();
  RunCases({{"? rlock()", "false\n"}});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(second.LockAttempts() - before, 12u) << "one attempt and eleven retries";
}

// A table with a lock field names whoever holds a lock: the refused edit
// and command say who, and the driver reads the holder's time, date and
// name from the field.
TEST_F(TableLockScriptTest, TheLockFieldNamesTheHolderOfARefusedLock) {
  temp_.write("lockers.dbf",
              KoralTableBytes({{"NAME", 'C', 10, 0}, {"_KORALLOCK", 'C', 24, 0}}, {{"Ann", ""}, {"Bob", ""}}));
  const passwd *entry = getpwuid(getuid());
  const std::string user = entry ? entry->pw_name : "";
  RunCases({
      {"use lockers; use lockers in 2 alias l2 again", ""},
      {"? rlock()", "true\n"},
      {"select l2", ""},
      {"replace name with \"X\"", Error(373, user.c_str())},
      {"? name", "Ann\n"},
  });
  CMerlaDriver *driver = GetAreaDriver(CurrentWorkArea());
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->GetLockInfoText(2), user);
  EXPECT_EQ(driver->GetLockInfoText(5), user);
  EXPECT_TRUE(std::regex_match(driver->GetLockInfoText(0), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
      << driver->GetLockInfoText(0);
  // The year byte counts from 1900 for every year, this one included.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int32_t year = 1900 + local.tm_year;
  EXPECT_EQ(driver->GetLockInfoText(1),
            FormatDate(JulianDayOfMonth(year, local.tm_mon + 1, local.tm_mday) + JulianDayOfYear(year)));
  EXPECT_EQ(driver->GetLockInfoText(4), driver->GetLockInfoText(1));
  // A write through one area changes the record under the other's feet.
  EXPECT_FALSE(driver->RecordChangedSinceRead());
  RunCases({{"select lockers; replace name with \"Ada\"; unlock", ""}});
  EXPECT_TRUE(driver->RecordChangedSinceRead());
  RunCases({{"select l2; go 1; ? name", "Ada\n"}});
  EXPECT_FALSE(driver->RecordChangedSinceRead());
  // Without a lock field nothing is known of the holder.
  RunCases({{"use people in 3; select 3", ""}});
  EXPECT_EQ(GetAreaDriver(CurrentWorkArea())->GetLockInfoText(5), "");
}

}  // namespace
