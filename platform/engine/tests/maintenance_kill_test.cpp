// PACK, ZAP and SORT in place killed (SIGKILL, as the OOM killer or a power
// cut leaves the process) at random moments and at every fault point, with
// the engine linked into the test so that its fault hook can be set: the
// next open finds the old table or the new one, never a mixture, with every
// memo and every key in step. Each kill costs a dbfdump run, so by default
// every other fault point and two random moments per operation are killed;
// by hand, `engine_tests --kills N --gtest_filter='MaintenanceKills.*'`
// kills at every fault point and at N random moments per operation.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/tests/engine_on_directory.h"
#include "platform/engine/tests/kill_test_support.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

int g_killHits = 0, g_killAt = 0;

struct MaintenanceOperation {
  const char *name;
  std::function<ENGResult(ENGHandle db, ENGHandle cursor)> run;
  // The table's rows after the operation, from those before.
  std::function<std::vector<std::string>(std::vector<std::string>)> expected;
};

std::string NameOfRow(const std::string &row) {
  size_t a = row.find('|');
  return row.substr(a + 1, row.find('|', a + 1) - a - 1);
}

const MaintenanceOperation kMaintenanceOperations[] = {
    {"PACK", [](ENGHandle db, ENGHandle c) { return EnginePackTable(db, c, nullptr, nullptr, 1); },
     [](std::vector<std::string> rows) {
       rows.erase(std::remove_if(rows.begin(), rows.end(), [](const std::string &r) { return r[0] == '*'; }), rows.end());
       return rows;
     }},
    {"ZAP", [](ENGHandle db, ENGHandle c) { return EngineEmptyTable(db, c, nullptr, nullptr); },
     [](std::vector<std::string>) { return std::vector<std::string>{}; }},
    // The sort's own reading goes through the cursor slots the exported
    // library routes; here its order is made directly and handed to the
    // table's in-place rewrite, which is what a kill can interrupt.
    {"SORT", [](ENGHandle, ENGHandle c) -> ENGResult {
       try {
         KoralTable &table = *CursorOf(c).table;
         const DbfField &name = table.Header().fields[1];
         std::vector<std::vector<uint8_t>> records(table.RecordCount(), std::vector<uint8_t>(table.Header().recordLength));
         for (uint32_t n = 1; n <= records.size(); ++n) table.ReadRecord(n, records[n - 1].data());
         std::stable_sort(records.begin(), records.end(), [&](const auto &a, const auto &b) {
           return std::memcmp(a.data() + name.offset, b.data() + name.offset, name.length) > 0;
         });
         size_t next = 0;
         table.Reorder([&]() -> const uint8_t * { return next < records.size() ? records[next++].data() : nullptr; });
         return kEngOk;
       } catch (const EngineError &error) {
         return error.code;
       }
     },
     [](std::vector<std::string> rows) {
       std::sort(rows.begin(), rows.end(), [](const std::string &a, const std::string &b) { return NameOfRow(a) > NameOfRow(b); });
       return rows;
     }},
};

class MaintenanceKills : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineOnDirectory(temp_.path(), db_));
    ASSERT_EQ(CreateTaggedTable(db_, "P", {{"SEQ", 514, 6}, {"NAME", 513, 12}, {"NOTE", 515, 10}}, 2), kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(EngineOpenTableCursor(db_, "P", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
    std::mt19937 random(67);
    for (int n = 1; n <= 240; ++n) {
      // Names unique and unordered, memos of one to several blocks.
      std::string name = "N" + std::to_string((n * 7919) % 1000 + 1000) + std::string(1, char('A' + n % 26));
      std::string memo(size_t(20 + random() % 1500), char('a' + n % 26));
      memo += "#" + std::to_string(n);
      std::vector<uint8_t> r(64);
      ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
      ASSERT_EQ(EnginePutFieldValue(c, 1, r.data(), std::to_string(n).c_str()), kEngOk);
      ASSERT_EQ(EnginePutFieldValue(c, 2, r.data(), name.c_str()), kEngOk);
      ASSERT_EQ(EngineOpenBLOBField(c, r.data(), 3, 0), kEngOk);
      ASSERT_EQ(EngineWriteBLOBBytes(c, r.data(), 3, 0, uint32_t(memo.size()), memo.data()), kEngOk);
      ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
      ASSERT_EQ(EngineFreeBLOBField(c, r.data(), 0), kEngOk);
    }
    // Every third record deleted.
    ASSERT_EQ(EngineMoveCursorBeginning(c), kEngOk);
    std::vector<uint8_t> r(64);
    for (int n = 1; EngineFetchNextRecord(c, 0, r.data(), nullptr) == kEngOk; ++n) {
      if (n % 3 == 0) {
        ASSERT_EQ(EngineDeleteRecord(c, nullptr), kEngOk);
      }
    }
    ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
    pristine_ = Files();
    ASSERT_EQ(pristine_.size(), 3u) << "the table, its memo file and its production index";
  }

  void TearDown() override {
    SetFaultHook(nullptr);
    EXPECT_EQ(QriExit(), kEngOk);
  }

  void Restore() {
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) std::filesystem::remove(e.path());
    for (const auto &[name, bytes] : pristine_) std::ofstream(temp_ / name, std::ios::binary) << bytes;
  }

  // Every record in natural order: "*" for a deleted one, then SEQ|NAME|memo.
  std::vector<std::string> Rows() {
    ENGHandle c = 0;
    EXPECT_EQ(EngineOpenTableCursor(db_, "P", nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), kEngOk);
    if (!c) return {"(no open)"};
    std::vector<std::string> rows = RowsOf(c);
    EXPECT_EQ(EngineCloseHandle(&c), kEngOk);
    return rows;
  }

  std::vector<std::string> RowsOf(ENGHandle c) {
    std::vector<std::string> rows;
    std::vector<uint8_t> r(64);
    EngineRecordProperties p{};
    EXPECT_EQ(EngineMoveCursorBeginning(c), kEngOk);
    while (EngineFetchNextRecord(c, 0, r.data(), &p) == kEngOk) {
      char seq[16] = "", name[16] = "";
      uint16_t blank = 0;
      EXPECT_EQ(EngineGetFieldValue(c, 1, r.data(), seq, &blank), kEngOk);
      EXPECT_EQ(EngineGetFieldValue(c, 2, r.data(), name, &blank), kEngOk);
      uint32_t size = 0, read = 0;
      EXPECT_EQ(EngineOpenBLOBField(c, r.data(), 3, 1), kEngOk);
      EXPECT_EQ(EngineGetBLOBSize(c, r.data(), 3, &size), kEngOk);
      std::string memo(size, '\0');
      if (size) {
        EXPECT_EQ(EngineReadBLOBBytes(c, r.data(), 3, 0, size, memo.data(), &read), kEngOk);
      }
      EXPECT_EQ(EngineFreeBLOBField(c, r.data(), 3), kEngOk);
      std::string s(seq), n(name);
      s.erase(0, s.find_first_not_of(' '));
      n.erase(n.find_last_not_of(' ') + 1);
      // The memo as its length and hash: a failure's message stays readable.
      rows.push_back((p.deleted ? "*" : "") + s + "|" + n + "|" + std::to_string(memo.size()) + ":" +
                     std::to_string(std::hash<std::string>()(memo) % 1000000));
    }
    return rows;
  }

  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) files[e.path().filename()] = TempDir::read(e.path());
    return files;
  }

  // Runs the operation in a child killed at fault point `at` (0: none) or
  // after `delay` from its start; true when the child was killed.
  bool RunKilled(const MaintenanceOperation &op, int at, std::chrono::microseconds delay, std::chrono::microseconds *took = nullptr) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      g_killHits = 0;
      g_killAt = at;
      if (at)
        SetFaultHook([](const char *) {
          if (++g_killHits == g_killAt) kill(getpid(), SIGKILL);
        });
      ENGHandle c = 0;
      if (EngineOpenTableCursor(db_, "P", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c) != kEngOk) _exit(2);
      (void)!write(ready[1], "r", 1);
      ENGResult r = op.run(db_, c);
      if (r == kEngOk) r = EngineCloseHandle(&c);
      if (r != kEngOk) {
        char text[128] = "";
        int32_t native = 0;
        for (uint16_t e = 0; e < 4; ++e)
          if (EngineGetErrorStackEntry(e, &native, text) == kEngOk) std::fprintf(stderr, "%s: result 0x%04X, %s\n", op.name, unsigned(r), text);
      }
      _exit(r == kEngOk ? 0 : 3);
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    auto start = std::chrono::steady_clock::now();
    if (!at && delay.count() >= 0) {
      std::this_thread::sleep_for(delay);
      kill(child, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (took) *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
      return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << op.name << " failed in the child: " << status;
    return false;
  }

  // After a kill: the next open sees the old rows or the new ones, the
  // journal is gone and dbfdump finds every memo and key in step.
  void ExpectOldOrNew(const MaintenanceOperation &op, const std::string &when, int &olds, int &news) {
    std::vector<std::string> rows = Rows();
    bool old = rows == before_, now = rows == op.expected(before_);
    EXPECT_TRUE(old || now) << op.name << " killed " << when << ": " << rows.size() << " rows, neither the "
                            << before_.size() << " before nor the " << op.expected(before_).size() << " after";
    olds += old && !now;
    news += now;
    EXPECT_FALSE(std::filesystem::exists(temp_ / "P.rsj")) << op.name << " killed " << when;
    // No copy outlives the open: at most a name reserved (empty) or a journal never written.
    for (const auto &[name, bytes] : Files())
      if (name != "P.DBF" && name != "P.DBT" && name != "P.MDX" && name != "P.rsj.new") {
        EXPECT_EQ(bytes.size(), 0u) << op.name << " killed " << when << " left " << name;
      }
    std::string check = std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / "P.DBF") + " > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << op.name << " killed " << when;
  }

  DriveMapFixture drives_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", nullptr};
  TempDir temp_;
  ENGHandle db_ = 0;
  std::map<std::string, std::string> pristine_;
  std::vector<std::string> before_;
};

TEST_F(MaintenanceKills, LeaveTheOldTableOrTheNewOne) {
  before_ = Rows();
  ASSERT_EQ(before_.size(), 240u);
  std::mt19937 random(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
  int randomKills = KillsFromCommandLine(), kills = 0;
  int step = randomKills < 0 ? 2 : 1;  // fault points
  if (randomKills < 0) randomKills = 2;
  for (const MaintenanceOperation &op : kMaintenanceOperations) {
    SCOPED_TRACE(op.name);
    // Unkilled, it gives the new table and its duration.
    Restore();
    std::chrono::microseconds took{};
    ASSERT_FALSE(RunKilled(op, 0, std::chrono::microseconds(-1), &took));
    ASSERT_EQ(Rows(), op.expected(before_)) << op.name << " without a kill";
    int olds = 0, news = 0, points = 0;
    int last = 0;
    for (int at = 1;; at += step) {
      Restore();
      if (!RunKilled(op, at, std::chrono::microseconds(-1))) break;
      ++kills, ++points, last = at;
      ExpectOldOrNew(op, "at fault point " + std::to_string(at), olds, news);
      ASSERT_LT(at, 100);
    }
    EXPECT_GE(last, 9) << "the copies, the sync, the journal and the renames";
    std::uniform_int_distribution<long> moment(0, took.count());
    for (int k = 0; k < randomKills; ++k) {
      Restore();
      long after = moment(random);
      if (RunKilled(op, 0, std::chrono::microseconds(after))) ++kills;
      ExpectOldOrNew(op, "after " + std::to_string(after) + " us", olds, news);
    }
    EXPECT_GT(olds, 0) << op.name << ": an early kill leaves the old table";
    EXPECT_GT(news, 0) << op.name << ": a kill after the journal leaves the new table";
    std::printf("%s: %d kills at fault points, %d at random moments of %ld us; old table %d times, new %d times\n",
                op.name, points, randomKills, long(took.count()), olds, news);
  }
  std::printf("%d kills in all\n", kills);
}

TEST_F(MaintenanceKills, AFailureAtAnyStepLeavesTheTableAsItWasAndInUse) {
  before_ = Rows();
  for (const MaintenanceOperation &op : kMaintenanceOperations) {
    SCOPED_TRACE(op.name);
    Restore();
    ENGHandle c = 0;
    ASSERT_EQ(EngineOpenTableCursor(db_, "P", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
    int k = 1;
    for (;; ++k) {
      g_killHits = 0;
      g_killAt = k;
      SetFaultHook([](const char *) {
        if (++g_killHits == g_killAt) Fail(kEngDiskFull);
      });
      ENGResult result = op.run(db_, c);
      SetFaultHook(nullptr);
      if (result == kEngOk) break;
      EXPECT_TRUE(Files() == pristine_) << op.name << " failed at step " << k << " changed the files";
      // The cursor that ran it goes on with the old table, as the files have it.
      EXPECT_EQ(RowsOf(c), before_) << op.name << " failed at step " << k;
      ASSERT_LT(k, 100);
    }
    EXPECT_GE(k, 10) << "the copies, the sync, the journal and the renames were each failed";
    EXPECT_EQ(RowsOf(c), op.expected(before_)) << "the cursor reads the new table";
    ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
    EXPECT_EQ(Rows(), op.expected(before_));
    std::vector<std::string> names;
    for (const auto &[name, bytes] : Files()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"P.DBF", "P.DBT", "P.MDX"})) << "no scratch file or journal left";
    std::string check = std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / "P.DBF") + " > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
  }
}

}  // namespace
