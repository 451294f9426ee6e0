// Writers killed (SIGKILL) with the engine linked into the test: a shared
// appender on a table with a memo and three tags, killed at random moments
// and between a record and its keys, and an exclusive appender killed after
// it overflowed the cache. The next open finds every key in step with its
// record and says when it repaired; while another user has the table open
// it refuses, naming the table and the exclusive open that repairs it.
// By hand, `engine_tests --kills N --gtest_filter='WriterKills.*'` kills
// the shared appender at N random moments (3 by default).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/tests/engine_on_directory.h"
#include "platform/engine/tests/kill_test_support.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

int g_writerKillHits = 0, g_writerKillAt = 0;

class WriterKills : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineOnDirectory(temp_.path(), db_));
    ASSERT_EQ(CreateTaggedTable(db_, "K", {{"WHO", 513, 4}, {"SEQ", 514, 8}, {"VAL", 514, 6}, {"NOTE", 515, 10}}, 3),
              kEngOk);
  }

  void TearDown() override {
    SetFaultHook(nullptr);
    EXPECT_EQ(QriExit(), kEngOk);
  }

  ENGResult OpenK(ENGHandle &c, uint16_t exclusive) {
    return EngineOpenTableCursor(db_, "K", nullptr, nullptr, nullptr, 0, 0, exclusive, 0, 0, nullptr, &c);
  }

  // The appender: `append blank`, then the record's values and its memo
  // written over it, for ever (or `limit` records, then it waits).
  [[noreturn]] void Appender(uint16_t exclusive, int ready, uint32_t limit) {
    ENGHandle c = 0;
    if (OpenK(c, exclusive) != kEngOk) _exit(2);
    (void)!write(ready, "r", 1);
    std::vector<uint8_t> r(64);
    std::string note(300, 'n');
    for (uint32_t i = 1;; ++i) {
      if (limit && i > limit) {
        (void)!write(ready, "d", 1);
        for (;;) pause();
      }
      if (EngineInitialiseRecordBuffer(c, r.data()) != kEngOk || EngineAppendRecord(c, r.data()) != kEngOk) _exit(3);
      if (EngineFetchCurrentRecord(c, 0, r.data(), nullptr) != kEngOk) _exit(4);
      EnginePutFieldValue(c, 1, r.data(), "W");
      EnginePutFieldValue(c, 2, r.data(), std::to_string(i).c_str());
      EnginePutFieldValue(c, 3, r.data(), std::to_string(i % 1000).c_str());
      EngineOpenBLOBField(c, r.data(), 4, 0);
      EngineWriteBLOBBytes(c, r.data(), 4, 0, uint32_t(note.size()), note.data());
      if (EngineModifyRecord(c, r.data(), 0) != kEngOk) _exit(5);
      EngineFreeBLOBField(c, r.data(), 0);
    }
  }

  // Runs the appender in a child, killed at fault point `at` (0: none),
  // after `delay`, or (negative delay) once it appended `limit` records.
  void RunKilled(uint16_t exclusive, int at, std::chrono::microseconds delay, uint32_t limit = 0) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      g_writerKillHits = 0;
      g_writerKillAt = at;
      if (at)
        SetFaultHook([](const char *step) {
          if (std::strcmp(step, "record published") == 0 && ++g_writerKillHits == g_writerKillAt) kill(getpid(), SIGKILL);
        });
      // A small cache: the appender's blocks reach the files long before a flush.
      if (limit) BlockCache::SetBudget(1 << 20);
      Appender(exclusive, ready[1], limit);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    if (delay.count() >= 0) {
      std::this_thread::sleep_for(delay);
    } else {
      // Appended `limit` records, or (0) killed itself at the fault point.
      ASSERT_EQ(read(ready[0], &byte, 1), at ? 0 : 1);
    }
    kill(child, SIGKILL);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the appender ended by itself: " << status;
  }

  // Opens K, gives what the open said, and checks that each tag holds every
  // record once, in key order, with the key of the record it names.
  std::string OpenAndCheck(uint32_t *count = nullptr) {
    ENGHandle c = 0;
    ENGResult opened = OpenK(c, 0);
    if (opened != kEngOk) {
      char why[260] = "";
      EngineGetErrorStackEntry(1, nullptr, why);
      ADD_FAILURE() << "the open failed: " << why;
      return "(no open)";
    }
    char said[260] = "";
    EngineGetErrorStackEntry(1, nullptr, said);
    uint32_t n = 0;
    EXPECT_EQ(EngineGetRecordCount(c, &n), kEngOk);
    if (count) *count = n;
    for (const char *tag : {"WHO", "SEQ", "VAL"}) {
      EXPECT_EQ(EngineSwitchCursorIndex(c, nullptr, tag, 0, 0), kEngOk);
      std::vector<uint8_t> r(64);
      std::vector<std::string> keys;
      EXPECT_EQ(EngineMoveCursorBeginning(c), kEngOk);
      while (EngineFetchNextRecord(c, 0, r.data(), nullptr) == kEngOk) {
        char value[32] = "";
        uint16_t blank = 0;
        int16_t field = std::strcmp(tag, "WHO") == 0 ? 1 : std::strcmp(tag, "SEQ") == 0 ? 2 : 3;
        EXPECT_EQ(EngineGetFieldValue(c, field, r.data(), value, &blank), kEngOk);
        // A blank number is keyed as 0.
        char number[32];
        std::snprintf(number, sizeof number, "%012.2f", std::atof(value));
        keys.push_back(field == 1 ? std::string(value) : std::string(number));
      }
      EXPECT_EQ(keys.size(), n) << tag << " holds every record once";
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << tag << " in key order";
    }
    EXPECT_EQ(EngineCloseHandle(&c), kEngOk);
    std::string check = std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / "K.DBF") + " > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
    return said;
  }

  DriveMapFixture drives_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", nullptr};
  TempDir temp_;
  ENGHandle db_ = 0;
};

TEST_F(WriterKills, ASharedAppenderKilledLeavesKeysInStepWithTheRecords) {
  int kills = 0, repairs = 0;
  // Between a record reaching the file and its keys: always a repair.
  for (int at : {1, 2, 7}) {
    ASSERT_NO_FATAL_FAILURE(RunKilled(0, at, std::chrono::microseconds(-1)));
    ++kills;
    std::string said = OpenAndCheck();
    EXPECT_NE(said.find("K.DBF was repaired"), std::string::npos) << "killed at fault point " << at << ": " << said;
    repairs += !said.empty();
  }
  int randomKills = KillsFromCommandLine();
  if (randomKills < 0) randomKills = 3;
  std::mt19937 random(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<long> moment(20000, 400000);
  for (int k = 0; k < randomKills; ++k) {
    long after = moment(random);
    ASSERT_NO_FATAL_FAILURE(RunKilled(0, 0, std::chrono::microseconds(after)));
    ++kills;
    SCOPED_TRACE("killed after " + std::to_string(after) + " us");
    repairs += !OpenAndCheck().empty();
  }
  std::printf("shared appender: %d kills, %d repairs said so\n", kills, repairs);
}

TEST_F(WriterKills, AHalfWrittenTableOpenElsewhereIsRefusedUntilItCanBeRepaired) {
  ENGHandle other = 0;
  ASSERT_EQ(OpenK(other, 0), kEngOk);
  ASSERT_NO_FATAL_FAILURE(RunKilled(0, 3, std::chrono::microseconds(-1)));
  ENGHandle c = 0;
  EXPECT_EQ(OpenK(c, 0), kEngExclusiveImpossible);
  char text[260] = "", table[260] = "";
  EngineGetErrorStackEntry(1, nullptr, text);
  EngineGetErrorContextEntry(kContextTable, table);
  EXPECT_STREQ(text, "K.DBF was left half written by a process that ended; open it exclusively to repair it.");
  EXPECT_NE(std::string(table).find("K.DBF"), std::string::npos) << table;
  ASSERT_EQ(EngineCloseHandle(&other), kEngOk);
  uint32_t count = 0;
  EXPECT_NE(OpenAndCheck(&count).find("repaired"), std::string::npos);
  EXPECT_GE(count, 2u);
}

// A killed writer's records reached the file but its memo file's header did
// not: the repair keeps the values its records hold and cuts only past them.
TEST_F(WriterKills, ARepairKeepsTheMemoValuesItsRecordsHold) {
  ENGHandle c = 0;
  ASSERT_EQ(OpenK(c, 1), kEngOk);
  std::vector<uint8_t> r(64);
  for (const char *note : {"first value", "the value past the header's end"}) {
    ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
    ASSERT_EQ(EngineOpenBLOBField(c, r.data(), 4, 0), kEngOk);
    ASSERT_EQ(EngineWriteBLOBBytes(c, r.data(), 4, 0, uint32_t(std::strlen(note)), note), kEngOk);
    ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
    ASSERT_EQ(EngineFreeBLOBField(c, r.data(), 0), kEngOk);
  }
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  std::string dbf = TempDir::read(temp_ / "K.DBF"), dbt = TempDir::read(temp_ / "K.DBT");
  const DbfField note{"NOTE", 'M', 10, 0, 19};
  const size_t headerLength = 32 + 4 * 32 + 1, recordLength = 29;
  uint32_t second = MemoPointer(note, reinterpret_cast<const uint8_t *>(dbf.data() + headerLength + recordLength));
  ASSERT_GT(second, 0u);
  uint32_t end = uint32_t(uint8_t(dbt[0])) | uint32_t(uint8_t(dbt[1])) << 8 | uint32_t(uint8_t(dbt[2])) << 16;
  ASSERT_GT(end, second);
  // The header as it was before the second value, junk past the value, the mark set.
  for (int i = 0; i < 4; ++i) dbt[size_t(i)] = char(second >> (8 * i));
  dbt += std::string(4096, 'j');
  dbf[14] = 1;
  std::ofstream(temp_ / "K.DBT", std::ios::binary) << dbt;
  std::ofstream(temp_ / "K.DBF", std::ios::binary) << dbf;
  EXPECT_NE(OpenAndCheck().find("repaired"), std::string::npos);
  ASSERT_EQ(OpenK(c, 1), kEngOk);
  ASSERT_EQ(EngineOrdinal239(c, 2), kEngOk);
  ASSERT_EQ(EngineFetchCurrentRecord(c, 0, r.data(), nullptr), kEngOk);
  char text[64] = "";
  uint32_t read = 0;
  ASSERT_EQ(EngineOpenBLOBField(c, r.data(), 4, 1), kEngOk);
  ASSERT_EQ(EngineReadBLOBBytes(c, r.data(), 4, 0, sizeof text - 1, text, &read), kEngOk);
  EXPECT_EQ(std::string(text, read), "the value past the header's end");
  ASSERT_EQ(EngineFreeBLOBField(c, r.data(), 0), kEngOk);
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  std::string repaired = TempDir::read(temp_ / "K.DBT");
  EXPECT_EQ(repaired.size(), size_t(end) * 512) << "cut after the last value a record holds";
  EXPECT_EQ(uint32_t(uint8_t(repaired[0])) | uint32_t(uint8_t(repaired[1])) << 8, end);
}

// A single-index file a killed writer left marked is rebuilt when its table
// is held alone, and refused (its name given) in shared use.
TEST_F(WriterKills, AHalfWrittenSingleIndexFileIsRebuiltOnlyInExclusiveUse) {
  ENGHandle c = 0;
  ASSERT_EQ(OpenK(c, 1), kEngOk);
  std::vector<uint8_t> r(64);
  for (int i = 1; i <= 30; ++i) {
    ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
    ASSERT_EQ(EnginePutFieldValue(c, 2, r.data(), std::to_string(31 - i).c_str()), kEngOk);
    ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
  }
  EngineIndexDescription d{};
  std::strcpy(d.indexName, "S.NDX");
  d.keyFieldCount = 1, d.keyFields[0] = 2;
  ASSERT_EQ(EngineAddIndex(db_, c, nullptr, nullptr, &d, nullptr, 0), kEngOk);
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  // The records change while the file is not open (its tree is out of
  // step), then the file gets a killed writer's mark.
  ASSERT_EQ(OpenK(c, 1), kEngOk);
  for (uint32_t n = 1; n <= 30; ++n) {
    ASSERT_EQ(EngineOrdinal239(c, n), kEngOk);
    ASSERT_EQ(EngineFetchCurrentRecord(c, 0, r.data(), nullptr), kEngOk);
    ASSERT_EQ(EnginePutFieldValue(c, 2, r.data(), std::to_string(n).c_str()), kEngOk);
    ASSERT_EQ(EngineModifyRecord(c, r.data(), 0), kEngOk);
  }
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  std::string ndx = TempDir::read(temp_ / "S.NDX");
  ASSERT_EQ(ndx[22], 0) << "a clean close leaves no mark";
  ndx[22] = 1;
  std::ofstream(temp_ / "S.NDX", std::ios::binary) << ndx;
  ASSERT_EQ(OpenK(c, 0), kEngOk);
  EXPECT_EQ(EngineOpenIndex(c, "S.NDX", 0), kEngIndexOutOfDate);
  char text[260] = "";
  EngineGetErrorStackEntry(1, nullptr, text);
  EXPECT_NE(std::string(text).find("S.NDX was left half written"), std::string::npos) << text;
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  ASSERT_EQ(OpenK(c, 1), kEngOk);
  ASSERT_EQ(EngineOpenIndex(c, "S.NDX", 0), kEngOk);
  EngineGetErrorStackEntry(1, nullptr, text);
  EXPECT_NE(std::string(text).find("S.NDX was rebuilt"), std::string::npos) << text;
  ASSERT_EQ(EngineSwitchCursorIndex(c, "S.NDX", nullptr, 0, 0), kEngOk);
  std::vector<std::string> seqs;  // in the file's order: each record's own key
  EXPECT_EQ(EngineMoveCursorBeginning(c), kEngOk);
  while (EngineFetchNextRecord(c, 0, r.data(), nullptr) == kEngOk) {
    char value[16] = "";
    uint16_t blank = 0;
    EXPECT_EQ(EngineGetFieldValue(c, 2, r.data(), value, &blank), kEngOk);
    seqs.push_back(std::string(value).substr(std::string(value).find_first_not_of(' ')));
  }
  ASSERT_EQ(seqs.size(), 30u);
  EXPECT_EQ(seqs.front(), "1");
  EXPECT_EQ(seqs.back(), "30");
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  EXPECT_EQ(TempDir::read(temp_ / "S.NDX")[22], 0) << "the clean close clears the mark";
}

// A killed writer's tree pages reached the index file, the header that took
// them off its free list did not: the list names pages in use. The repair
// lists free space from the rebuilt tags, so no page is handed out twice.
TEST_F(WriterKills, ARepairDoesNotTrustTheFreeListOfAHalfWrittenIndexFile) {
  auto append = [&](int from, int to) {
    ENGHandle c = 0;
    ASSERT_EQ(OpenK(c, 1), kEngOk);
    std::vector<uint8_t> r(64);
    for (int i = from; i <= to; ++i) {
      ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
      EnginePutFieldValue(c, 1, r.data(), std::to_string(i % 97).c_str());
      EnginePutFieldValue(c, 2, r.data(), std::to_string((i * 7919) % 100000).c_str());
      EnginePutFieldValue(c, 3, r.data(), std::to_string(i % 1000).c_str());
      ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
    }
    ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  };
  auto freeList = [&](const std::string &mdx) { return mdx.substr(36, 8); };
  ASSERT_NO_FATAL_FAILURE(append(1, 600));
  // A rebuild packs the trees tighter than the appends grew them: pages stay listed.
  ENGHandle c = 0;
  ASSERT_EQ(OpenK(c, 1), kEngOk);
  ASSERT_EQ(EngineRegenerateAllIndexes(c), kEngOk);
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  std::string listed = freeList(TempDir::read(temp_ / "K.MDX"));
  ASSERT_NE(listed.substr(4), std::string(4, '\0')) << "the rebuild left free pages";
  ASSERT_NO_FATAL_FAILURE(append(601, 900));
  std::string mdx = TempDir::read(temp_ / "K.MDX"), dbf = TempDir::read(temp_ / "K.DBF");
  ASSERT_NE(freeList(mdx), listed) << "the appends took listed pages";
  mdx.replace(36, 8, listed);
  mdx[47] = 1;
  dbf[14] = 1;
  std::ofstream(temp_ / "K.MDX", std::ios::binary) << mdx;
  std::ofstream(temp_ / "K.DBF", std::ios::binary) << dbf;
  uint32_t count = 0;
  EXPECT_NE(OpenAndCheck(&count).find("repaired"), std::string::npos);
  EXPECT_EQ(count, 900u);
  // Pages handed out after the repair hold their own keys only.
  ASSERT_NO_FATAL_FAILURE(append(901, 1500));
  EXPECT_EQ(OpenAndCheck(&count), "");
  EXPECT_EQ(count, 1500u);
}

// A write cut short (here by the file size limit; a full disk or the
// writer's death mid-write alike) has put a prefix of its bytes on the disk:
// the header's count never gets there before the records it counts, so the
// table opens and the next open repairs it.
TEST_F(WriterKills, AWriteCutShortLeavesNoCountPastTheRecords) {
  ASSERT_EQ(CreateTaggedTable(db_, "P", {{"SEQ", 514, 8}}, 0), kEngOk);
  auto openP = [&](ENGHandle &c) {
    return EngineOpenTableCursor(db_, "P", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c);
  };
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    ENGHandle c = 0;
    if (openP(c) != kEngOk) _exit(2);
    std::vector<uint8_t> r(16);
    // 27,000 bytes of records, all in the cache's first block until the close writes them.
    for (int i = 1; i <= 3000; ++i)
      if (EngineInitialiseRecordBuffer(c, r.data()) != kEngOk || EngineAppendRecord(c, r.data()) != kEngOk) _exit(3);
    _exit(EngineCloseHandle(&c) == kEngOk ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the close reports the write it could not finish";
  ENGHandle c = 0;
  ASSERT_EQ(openP(c), kEngOk) << [] {
    char why[260] = "";
    EngineGetErrorStackEntry(1, nullptr, why);
    return std::string(why);
  }();
  uint32_t count = 0;
  EXPECT_EQ(EngineGetRecordCount(c, &count), kEngOk);
  EXPECT_EQ(EngineCloseHandle(&c), kEngOk);
  EXPECT_EQ(count * 9u + 32 + 32 + 1 + 1, std::filesystem::file_size(temp_ / "P.DBF")) << count;
  std::string check = std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / "P.DBF") + " > /dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(WriterKills, AnExclusiveAppenderKilledPastTheCacheLeavesOnlyWholeRecords) {
  ASSERT_NO_FATAL_FAILURE(RunKilled(1, 0, std::chrono::microseconds(-1), 6000));
  uint32_t count = 0;
  std::string said = OpenAndCheck(&count);
  EXPECT_NE(said.find("K.DBF was repaired"), std::string::npos) << said;
  EXPECT_LE(count, 6000u);
  // Appends go on from the count: nothing the killed appender left stays
  // past the records.
  ENGHandle c = 0;
  ASSERT_EQ(OpenK(c, 1), kEngOk);
  std::vector<uint8_t> r(64);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
    ASSERT_EQ(EngineAppendRecord(c, r.data()), kEngOk);
  }
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  uint32_t after = 0;
  EXPECT_EQ(OpenAndCheck(&after), "") << "a clean close leaves nothing to repair";
  EXPECT_EQ(after, count + 5);
  // Header: 32 bytes, 4 descriptors, the terminator; records of 1 + 4 + 8 + 6 + 10 bytes; the end mark.
  EXPECT_EQ(std::filesystem::file_size(temp_ / "K.DBF"), 32u + 4 * 32 + 1 + uint64_t(after) * 29 + 1);
}

}  // namespace
