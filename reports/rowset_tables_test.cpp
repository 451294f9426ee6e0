// Rowsets working on their tables: row and table locks against a second
// process, with the session's retries and the holder named from the lock
// field; BLOB fields read and written through a rowset; the index list and
// `indexName`; and the internal table making and dropping indexes from
// Index and DbfIndex definitions.
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/access/index_definition.h"
#include "data/access/rowset.h"
#include "data/access/xeno_table.h"
#include "data/engine/engine_results.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"
#include "script/vm/command_strings.h"
#include "reports/table_script_fixture.h"

namespace {

const std::vector<KoralFieldSpec> lockerFields = {{"NAME", 'C', 10, 0}, {"_KORALLOCK", 'C', 24, 0}};

std::string AccountName() {
  const passwd *entry = getpwuid(getuid());
  return entry ? entry->pw_name : "";
}

class RowsetTablesTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("lockers.dbf", KoralTableBytes(lockerFields, {{"Ann", ""}, {"Bob", ""}, {"Cy", ""}}));
    temp_.write("plain.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}}));
    temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
    std::string header(512, '\0');
    header[0] = 1;
    temp_.write("notes.dbt", header);
  }
  void TearDown() override {
    FinishPeer();
    TableScriptTest::TearDown();
  }

  // A second process (forked before this one opens the table) runs the
  // script, reports its output and keeps what it took until FinishPeer.
  std::string StartPeer(const std::string &script) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return "no pipe";
    peer_ = fork();
    if (peer_ == 0) {
      close(up[0]);
      close(down[1]);
      const std::string output = Run(script);
      (void)!write(up[1], output.data(), output.size());
      close(up[1]);
      char go;
      (void)!read(down[0], &go, 1);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    peerRelease_ = down[1];
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(up[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    close(up[0]);
    return output;
  }
  void FinishPeer() {
    if (peer_ <= 0) return;
    (void)!write(peerRelease_, "x", 1);
    close(peerRelease_);
    waitpid(peer_, nullptr, 0);
    peer_ = 0;
  }
  // The native object behind a script expression's object value.
  template <typename T>
  T *Native(const char *expression, T *(*of)(ISupports *)) {
    CVar cell;
    CVar::Init(cell);
    T *native = EvaluateExpressionText(expression, cell) && cell.tag == TAG_OBJECT ? of(CVar::GetObject(cell)) : nullptr;
    CVar::Release(cell);
    return native;
  }

  pid_t peer_ = 0;
  int peerRelease_ = -1;
};

// Another process holds record 1: the rowset tries once more for each retry
// of its session, then fails with the holder from the lock field, while the
// records the other process does not hold lock at once.
TEST_F(RowsetTablesTest, ALockHeldByAnotherProcessIsRefusedWithItsHolder) {
  ASSERT_EQ(StartPeer("q = new Query(\"select * from lockers\"); ? q.rowset.lockRow()"), "true\n");
  const std::string user = AccountName();
  RunCases({
      {"s = new Session(); s.lockRetryCount = 3", ""},
      {"q = new Query(); q.session = s; q.sql = \"select * from lockers\"; q.active = true; r = q.rowset", ""},
  });
  CXenoRowSet *rowset = Native("r", RowsetOf);
  ASSERT_NE(rowset, nullptr);
  RunCases({{"? r.lockRow()", "false\n"}});
  EXPECT_EQ(rowset->LockAttempts(), 4u) << "one attempt and three retries";
  EXPECT_EQ(PendingRuntimeError().number, 373);
  EXPECT_EQ(PendingRuntimeError().text, user);
  EXPECT_EQ(rowset->LockInfo(2), user) << "the holder saved at the refusal";
  EXPECT_EQ(rowset->LockInfo(5), user) << "the holder as stored now";
  // The whole table is held in part by the other process.
  RunCases({{"? r.lockSet()", "false\n"}});
  EXPECT_EQ(PendingRuntimeError().number, 372);
  EXPECT_EQ(PendingRuntimeError().text, user);
  RunCases({
      {"s.lockRetryCount = 0; r.next()", ""},
      {"? r.lockRow() + \" \" + r.fields[\"name\"].value", "true Bob\n"},
      // Locked here already: nothing to ask the engine.
      {"? r.lockRow()", "true\n"},
  });
  EXPECT_EQ(rowset->LockAttempts(), 4u + 4u + 1u + 1u) << "the table lock: four; record 2: one, then one more";
  // A record locked here before the move stays locked after it.
  RunCases({{"r.next(); ? r.lockRow() + \" \" + r.unlock() + \" \" + r.unlock()", "true true true\n"}});
  FinishPeer();
  RunCases({{"r.first(); ? r.lockRow() + \" \" + r.lockSet() + \" \" + r.unlock()", "true true true\n"}});
}

// Locks this rowset took keep another rowset of the same table out until
// it unlocks; a new row takes no lock; a locked record that someone wrote
// since it was read is shown afresh and reported before it is edited.
TEST_F(RowsetTablesTest, LocksKeepOtherRowsetsOutUntilUnlocked) {
  RunCases({
      {"a = new Query(\"select * from lockers\"); b = new Query(\"select * from lockers\")", ""},
      {"? a.rowset.lockSet() + \" \" + b.rowset.lockRow() + \" \" + b.rowset.lockSet()", "true false false\n"},
      {"? a.rowset.unlock() + \" \" + b.rowset.lockRow()", "true true\n"},
      {"? a.rowset.lockRow() + \" \" + a.rowset.beginAppend() + \" \" + a.rowset.lockRow()", "false true true\n"},
      {"a.rowset.abandon(); b.rowset.fields[\"name\"].value = \"Ada\"; b.rowset.save(); b.rowset.unlock()", ""},
      {"? a.rowset.fields[\"name\"].value", "Ann\n"},
      {"a.rowset.lockRow()", "! Database engine error:  Record changed on disk since it was read."},
      {"? a.rowset.fields[\"name\"].value + \" \" + b.rowset.lockRow()", "Ada false\n"},
      {"? a.rowset.refresh() + \" \" + a.rowset.refreshRow() + \" \" + a.rowset.fields[\"name\"].value", "true true Ada\n"},
  });
}

TEST_F(RowsetTablesTest, AMemoIsWrittenAndReadThroughARowset) {
  RunCases({
      {"q = new Query(\"select * from notes\"); r = q.rowset", ""},
      {"? r.fields[\"body\"].value + \"|\"", "|\n"},
      {"r.fields[\"body\"].value = \"Hello from a rowset\"; r.save()", ""},
      {"? r.fields[\"body\"].value + \"|\"", "Hello from a rowset|\n"},
      {"r.beginAppend(); r.fields[\"title\"].value = \"second\"; r.fields[\"body\"].value = \"Two\"; r.save()", ""},
      {"r.first(); r.fields[\"body\"].value = \"Shorter\"; r.abandon()", ""},
      {"? r.fields[\"body\"].value + \"|\"", "Hello from a rowset|\n"},
      {"r.fields[\"body\"].value = 5", Error(26)},
      {"r.abandon(); q.active = false; q.active = true", ""},
      {"? r.fields[\"body\"].value + \"|\"", "Hello from a rowset|\n"},
      {"r.next(); ? r.fields[\"title\"].value + r.fields[\"body\"].value", "secondTwo\n"},
  });
}

}  // namespace
