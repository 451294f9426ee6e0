// Local transactions killed (SIGKILL, as the OOM killer or a power cut
// leaves the process) on a table with a memo and two tags, plain and
// protected, with the engine linked into the test so that its fault hook
// can be set. A child changes record 5, appends records 5001-5003 and
// deletes record 7 in shared use, flushing between the steps so that the
// changes reach the files, then waits to be killed; the next open takes the
// transaction back and says so, keys stay in step with the records and no
// undo file outlives it. A committed transaction is whole after a kill.
// By default every fault point and three random moments are killed per
// table; by hand `engine_tests --kills N --gtest_filter='TransactionKills.*'`
// kills at N random moments.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/tests/engine_on_directory.h"
#include "platform/engine/tests/kill_test_support.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

int g_txKillHits = 0, g_txKillAt = 0;

constexpr const char *kTxAdmin = "admin-secret-1";
constexpr const char *kTxSecret = "OLDSECRET";  // record 5's NAME before the transaction

class TransactionKills : public ::testing::TestWithParam<bool> {
 protected:
  bool Protected() const { return GetParam(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineOnDirectory(temp_.path(), db_));
    ASSERT_EQ(CreateTaggedTable(db_, "T", {{"SEQ", 514, 6}, {"VAL", 514, 8}, {"NAME", 513, 12}, {"NOTE", 515, 10}}, 2),
              kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(EngineOpenTableCursor(db_, "T", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
    for (int n = 1; n <= 40; ++n) {
      std::vector<uint8_t> r(64);
      ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
      ASSERT_EQ(EnginePutFieldValue(c, 1, r.data(), std::to_string(n).c_str()), kEngOk);
      ASSERT_EQ(EnginePutFieldValue(c, 2, r.data(), std::to_string(n * 10).c_str()), kEngOk);
      ASSERT_EQ(EnginePutFieldValue(c, 3, r.data(), n == 5 ? kTxSecret : ("N" + std::to_string(n)).c_str()), kEngOk);
      std::string memo = "note of record " + std::to_string(n);
      ASSERT_EQ(EngineOpenBLOBField(c, r.data(), 4, 0), kEngOk);
      ASSERT_EQ(EngineWriteBLOBBytes(c, r.data(), 4, 0, uint32_t(memo.size()), memo.data()), kEngOk);
      ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
      ASSERT_EQ(EngineFreeBLOBField(c, r.data(), 0), kEngOk);
    }
    ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
    if (Protected()) ASSERT_NO_FATAL_FAILURE(Protect());
    pristine_ = Files();
    before_ = Rows();
    ASSERT_EQ(before_.size(), 40u);
  }

  void TearDown() override {
    SetFaultHook(nullptr);
    if (system_) EXPECT_EQ(EngineReleaseEngineSystemHandle(system_), kEngOk);
    EXPECT_EQ(QriExit(), kEngOk);
  }

  // A security system with one user, the table protected for the user's
  // group, and the session logged on as that user.
  void Protect() {
    ASSERT_EQ(EngineOrdinal382("DBSYSTEM.DB", kTxAdmin, 1), kEngOk);
    ASSERT_EQ(EngineOrdinal383("DBSYSTEM.DB", kTxAdmin, &system_), kEngOk);
    EngineSystemUser u{};
    std::strcpy(u.user, "ANNA"), std::strcpy(u.group, "SALES"), std::strcpy(u.password, "anna-pass-1");
    std::strcpy(u.fullName, "Someone");
    u.accessLevel = 1;
    ASSERT_EQ(EnginePutEngineSystemUserRecord(system_, &u), kEngOk);
    ENGHandle session = 0;
    ASSERT_EQ(EngineGetCurrentSession(&session), kEngOk);
    auto set = [&](uint32_t id, const char *text) {
      ASSERT_EQ(EngineSetProperty(session, id, reinterpret_cast<uintptr_t>(text)), kEngOk);
    };
    set(kPropSessionSystemPath, "DBSYSTEM.DB");
    EngineTableRights rights{};
    std::strcpy(rights.group, "SALES");
    rights.readLevel = 5, rights.updateLevel = 5, rights.extendLevel = 5, rights.deleteLevel = 5;
    std::vector<EngineFieldRight> all = {{1, 31, {}}, {2, 31, {}}, {3, 31, {}}, {4, 31, {}}};
    for (uint16_t level = 1; level <= 8; ++level) rights.levels[level - 1] = {level, all.data()};
    ASSERT_EQ(EngineOrdinal390(system_, "T", &rights), kEngOk);
    set(kPropSessionLogonGroup, "SALES");
    set(kPropSessionLogonUser, "ANNA");
    set(kPropSessionLogonPassword, "anna-pass-1");
  }

  void Restore() {
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) std::filesystem::remove(e.path());
    for (const auto &[name, bytes] : pristine_) std::ofstream(temp_ / name, std::ios::binary) << bytes;
  }

  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) files[e.path().filename()] = TempDir::read(e.path());
    return files;
  }

  // Every record in natural order: "*" for a deleted one, then SEQ|VAL|NAME|memo.
  std::vector<std::string> RowsOf(ENGHandle c) {
    std::vector<std::string> rows;
    std::vector<uint8_t> r(64);
    EngineRecordProperties p{};
    EXPECT_EQ(EngineMoveCursorBeginning(c), kEngOk);
    while (EngineFetchNextRecord(c, 0, r.data(), &p) == kEngOk) {
      std::string row = p.deleted ? "*" : "";
      for (int16_t f = 1; f <= 3; ++f) {
        char value[32] = "";
        uint16_t blank = 0;
        EXPECT_EQ(EngineGetFieldValue(c, f, r.data(), value, &blank), kEngOk);
        std::string v(value);
        v.erase(0, v.find_first_not_of(' '));
        v.erase(v.find_last_not_of(' ') + 1);
        row += v + "|";
      }
      uint32_t size = 0, read = 0;
      EXPECT_EQ(EngineOpenBLOBField(c, r.data(), 4, 1), kEngOk);
      EXPECT_EQ(EngineGetBLOBSize(c, r.data(), 4, &size), kEngOk);
      std::string memo(size, '\0');
      if (size) {
        EXPECT_EQ(EngineReadBLOBBytes(c, r.data(), 4, 0, size, memo.data(), &read), kEngOk);
      }
      EXPECT_EQ(EngineFreeBLOBField(c, r.data(), 4), kEngOk);
      rows.push_back(row + memo);
    }
    return rows;
  }

  // The rows, and whether the open said it repaired the table.
  std::vector<std::string> Rows(bool *repaired = nullptr) {
    ENGHandle c = 0;
    EXPECT_EQ(EngineOpenTableCursor(db_, "T", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
    if (!c) return {"(no open)"};
    char text[260] = "";
    EngineGetErrorStackEntry(1, nullptr, text);
    if (repaired) *repaired = std::strstr(text, "repaired") != nullptr;
    std::vector<std::string> rows = RowsOf(c);
    // Each tag holds every record once, in key order.
    for (const char *tag : {"SEQ", "VAL"}) {
      EXPECT_EQ(EngineSwitchCursorIndex(c, nullptr, tag, 0, 0), kEngOk);
      std::vector<uint8_t> r(64);
      std::vector<double> keys;
      EXPECT_EQ(EngineMoveCursorBeginning(c), kEngOk);
      while (EngineFetchNextRecord(c, 0, r.data(), nullptr) == kEngOk) {
        char value[32] = "";
        uint16_t blank = 0;
        EXPECT_EQ(EngineGetFieldValue(c, std::strcmp(tag, "SEQ") ? 2 : 1, r.data(), value, &blank), kEngOk);
        keys.push_back(std::atof(value));
      }
      EXPECT_EQ(keys.size(), rows.size()) << tag;
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << tag;
    }
    seek5001_ = Seek(c, "5001");
    EXPECT_EQ(EngineCloseHandle(&c), kEngOk);
    return rows;
  }

  bool Seek(ENGHandle c, const char *seq) {
    std::vector<uint8_t> key(64), out(64);
    EXPECT_EQ(EngineSwitchCursorIndex(c, nullptr, "SEQ", 0, 0), kEngOk);
    EXPECT_EQ(EngineInitialiseRecordBuffer(c, key.data()), kEngOk);
    EXPECT_EQ(EnginePutFieldValue(c, 1, key.data(), seq), kEngOk);
    return EngineOrdinal254(c, 1, 1, 0, key.data(), out.data()) == kEngOk;
  }

  // The rows a whole transaction leaves.
  std::vector<std::string> Committed() {
    std::vector<std::string> rows = before_;
    rows[4] = "5|999999|CHANGED|replaced note of record 5";
    rows[6] = "*" + rows[6];
    for (int i = 1; i <= 3; ++i) rows.push_back(std::to_string(5000 + i) + "|||");
    return rows;
  }

  // The transaction, flushed after each step; then the commit when asked,
  // and the child waits to be killed.
  void Transaction(bool commit, int ready) {
    ENGHandle c = 0, tx = 0;
    auto check = [](ENGResult r) {
      if (r != kEngOk) {
        char text[260] = "";
        EngineGetErrorStackEntry(1, nullptr, text);
        std::fprintf(stderr, "the transaction failed: 0x%04X %s\n", unsigned(r), text);
        _exit(3);
      }
    };
    check(EngineOpenTableCursor(db_, "T", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    (void)!write(ready, "r", 1);
    check(EngineBeginTransaction(db_, 0, &tx));
    std::vector<uint8_t> r(64);
    check(EngineOrdinal239(c, 5));
    check(EngineFetchCurrentRecord(c, 0, r.data(), nullptr));
    check(EnginePutFieldValue(c, 2, r.data(), "999999"));
    check(EnginePutFieldValue(c, 3, r.data(), "CHANGED"));
    std::string memo = "replaced note of record 5";
    check(EngineOpenBLOBField(c, r.data(), 4, 0));
    check(EngineWriteBLOBBytes(c, r.data(), 4, 0, uint32_t(memo.size()), memo.data()));
    check(EngineModifyRecord(c, r.data(), 0));
    check(EngineFreeBLOBField(c, r.data(), 0));
    check(EngineOrdinal65(c));
    for (int i = 1; i <= 3; ++i) {
      check(EngineInitialiseRecordBuffer(c, r.data()));
      check(EnginePutFieldValue(c, 1, r.data(), std::to_string(5000 + i).c_str()));
      check(EngineAppendRecord(c, r.data()));
      check(EngineOrdinal65(c));
    }
    check(EngineOrdinal239(c, 7));
    check(EngineDeleteRecord(c, nullptr));
    check(EngineOrdinal65(c));
    if (commit) check(EngineEndTransaction(db_, tx, 0));
    (void)!write(ready, "d", 1);
    for (;;) pause();
  }

  // Runs the transaction in a child killed at fault point `at` (0: none),
  // after `delay` from its start (negative: once it is done), and reports
  // how long it took to be done.
  void RunKilled(bool commit, int at, std::chrono::microseconds delay, std::chrono::microseconds *took = nullptr,
                 bool *diedAtPoint = nullptr) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      g_txKillHits = 0;
      g_txKillAt = at;
      if (at)
        SetFaultHook([](const char *) {
          if (++g_txKillHits == g_txKillAt) kill(getpid(), SIGKILL);
        });
      Transaction(commit, ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    auto start = std::chrono::steady_clock::now();
    if (delay.count() >= 0) {
      std::this_thread::sleep_for(delay);
    } else {
      bool done = read(ready[0], &byte, 1) == 1;  // done, or killed at a fault point
      if (diedAtPoint) *diedAtPoint = !done;
    }
    if (took) *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // Whatever the undo file holds while the transaction is killed.
    CheckUndoFileSealed();
    kill(child, SIGKILL);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
  }

  // An undo file is the owner's only, and holds a protected table's old
  // values only encrypted.
  void CheckUndoFileSealed() {
    std::string undo = temp_ / "T.tul";
    struct stat st {};
    if (::stat(undo.c_str(), &st) != 0) return;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (Protected()) EXPECT_EQ(TempDir::read(undo).find(kTxSecret), std::string::npos) << "a before-image in the clear";
  }

  // After a kill: the transaction is gone or, committed, whole; no undo
  // file is left; dbfdump finds the plain table in step.
  void ExpectAfterKill(bool commit, const std::string &when, int &repairs) {
    bool repaired = false;
    std::vector<std::string> rows = Rows(&repaired);
    EXPECT_EQ(rows, commit ? Committed() : before_) << when;
    EXPECT_EQ(seek5001_, commit) << when;
    repairs += repaired;
    EXPECT_FALSE(std::filesystem::exists(temp_ / "T.tul")) << when;
    if (!Protected()) {
      std::string check = std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / "T.DBF") + " > /dev/null";
      EXPECT_EQ(std::system(check.c_str()), 0) << when;
    }
  }

  DriveMapFixture drives_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", nullptr};
  TempDir temp_;
  ENGHandle db_ = 0, system_ = 0;
  std::map<std::string, std::string> pristine_;
  std::vector<std::string> before_;
  bool seek5001_ = false;
};

TEST_P(TransactionKills, AKilledTransactionIsTakenBackAtTheNextOpen) {
  // Killed once done (the common case: the program died inside its transaction).
  std::chrono::microseconds took{};
  ASSERT_NO_FATAL_FAILURE(RunKilled(false, 0, std::chrono::microseconds(-1), &took));
  int repairs = 0;
  ExpectAfterKill(false, "once done", repairs);
  EXPECT_EQ(repairs, 1) << "the open says it rolled the transaction back";
  int kills = 1, points = 0;
  for (int at = 1;; ++at) {
    Restore();
    bool died = false;
    ASSERT_NO_FATAL_FAILURE(RunKilled(false, at, std::chrono::microseconds(-1), nullptr, &died));
    ExpectAfterKill(false, "at fault point " + std::to_string(at), repairs);
    ++kills;
    if (!died) break;  // past the last fault point
    ++points;
    ASSERT_LT(at, 100);
  }
  EXPECT_GE(points, 5) << "each step's undo sync is a fault point";
  int randomKills = KillsFromCommandLine();
  if (randomKills < 0) randomKills = 3;
  std::mt19937 random(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<long> moment(0, took.count());
  for (int k = 0; k < randomKills; ++k) {
    Restore();
    long after = moment(random);
    ASSERT_NO_FATAL_FAILURE(RunKilled(false, 0, std::chrono::microseconds(after)));
    ExpectAfterKill(false, "after " + std::to_string(after) + " us", repairs);
    ++kills;
  }
  std::printf("%s table: %d kills (%d at fault points, %d at random moments of %ld us), %d repairs said so\n",
              Protected() ? "protected" : "plain", kills, points, randomKills, long(took.count()), repairs);
}

TEST_P(TransactionKills, ACommittedTransactionIsWholeAfterAKill) {
  ASSERT_NO_FATAL_FAILURE(RunKilled(true, 0, std::chrono::microseconds(-1)));
  int repairs = 0;
  ExpectAfterKill(true, "after the commit", repairs);
  EXPECT_EQ(repairs, 0) << "nothing was left to repair";
}

// A table made anew over the name of one a crash left with an undo file
// takes nothing of it.
TEST_P(TransactionKills, ATableMadeAnewOverTheNameDropsTheUndoFileLeft) {
  ASSERT_NO_FATAL_FAILURE(RunKilled(false, 0, std::chrono::microseconds(-1)));
  ASSERT_TRUE(std::filesystem::exists(temp_ / "T.tul"));
  EngineFieldDescriptor field{};
  std::strcpy(field.name, "SEQ");
  field.type = 514, field.units1 = 6;
  EngineTableDescriptor t{};
  std::strcpy(t.tableName, "T");
  t.fieldCount = 1;
  t.fields = &field;
  ASSERT_EQ(EngineCreateTable(db_, 1, &t), kEngOk);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "T.tul"));
  ENGHandle c = 0;
  ASSERT_EQ(EngineOpenTableCursor(db_, "T", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
  uint32_t count = 99;
  EXPECT_EQ(EngineGetRecordCount(c, &count), kEngOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(EngineCloseHandle(&c), kEngOk);
}

INSTANTIATE_TEST_SUITE_P(PlainAndProtected, TransactionKills, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Protected" : "Plain"; });

}  // namespace
