// Lock semantics of Koral tables between processes, through the library:
// a refused record lock names its holder and the time in the lock field,
// table locks against record locks, the lock status and list, appends of
// two processes serialised (with a shared index kept whole), and what one
// process wrote (records, memos, index pages) seen by another whose cache
// held the old bytes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <set>

#include "platform/engine/src/lock_family.h"
#include "platform/engine/tests/child_process.h"
#include "platform/engine/tests/koral_fixture.h"

namespace {

// NAME C(10), the lock field (24 bytes: a holder name of up to 15 characters), NOTE M.
const std::vector<FieldSpec> kLocked = {{"NAME", 513, 10, 0}, {"_KORALLOCK", 519, 24, 0}, {"NOTE", 515, 10, 0}};

class KoralLockSemantics : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(Create("PEOPLE", kLocked), kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open("PEOPLE", c), kEngOk);
    for (const char *name : {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay"}) AppendTexts(c, {name});
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }

  // A shared cursor on record n (run in whichever process calls it).
  ENGHandle SharedOn(uint32_t n, const char *user = nullptr) {
    if (user) {
      EXPECT_EQ(ENG_OP(EngineSetProperty)(CurrentSession(), kPropSessionLogonUser, uintptr_t(user)), kEngOk);
    }
    ENGHandle c = 0;
    EXPECT_EQ(Open("PEOPLE", c, 0, 0), kEngOk);
    EXPECT_EQ(ENG_OP(EngineOrdinal239)(c, n), kEngOk);
    return c;
  }
  ENGHandle CurrentSession() {
    ENGHandle s = 0;
    EXPECT_EQ(ENG_OP(EngineGetCurrentSession)(&s), kEngOk);
    return s;
  }
  // Throws the engine's result so that a peer reports it.
  static void Check(ENGResult r) {
    if (r != kEngOk) throw EngineError{r, {}, {}, {}};
  }
  // Two processes append each records at once; with an index open in
  // both, each keeps the other's keys too.
  void Appending(int each, bool indexed);
  // The lock field of a record buffer of kLocked.
  static const uint8_t *LockField(const std::vector<uint8_t> &record) { return record.data() + 11; }
};

TEST_F(KoralLockSemantics, ARefusedLockNamesTheHolderAndTheTime) {
  std::time_t before = std::time(nullptr);
  Peer a([&] {
    ENGHandle c = SharedOn(5, "ANNA");
    Check(ENG_OP(EngineFetchCurrentRecord)(c, 1, nullptr, nullptr));
  });
  ASSERT_EQ(a.Result(), kEngOk);

  ENGHandle b = SharedOn(5, "BERT");
  std::vector<uint8_t> r = Blank(b);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, r.data(), nullptr), kEngRecordLocked);
  uint16_t status = 9;
  ASSERT_EQ(ENG_OP(EngineGetLockStatus)(b, &status), kEngOk);
  EXPECT_EQ(status, 2) << "locked by another";
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 0, r.data(), nullptr), kEngOk);
  const uint8_t *field = LockField(r);
  EXPECT_STREQ(reinterpret_cast<const char *>(field + 8), "ANNA");
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(field[5], local.tm_year) << "years since 1900 (from 100 on for 2000 and later)";
  EXPECT_GE(field[5], 100);
  EXPECT_EQ(field[6], local.tm_mon + 1);
  EXPECT_EQ(field[7], local.tm_mday);
  int stamped = field[2] * 3600 + field[3] * 60 + field[4];
  int now = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  EXPECT_LE(std::abs(stamped - now), 5);
  EXPECT_EQ(Text(b, r, 1), "Eve       ") << "the rest of the record is untouched";

  // Once A is gone the lock is B's, twice asked it is 0x2807 with the record read all the same.
  a.Finish();
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, r.data(), nullptr), kEngOk);
  EXPECT_STREQ(reinterpret_cast<const char *>(LockField(r) + 8), "BERT");
  std::fill(r.begin(), r.end(), 0);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, r.data(), nullptr), kEngAlreadyLocked);
  EXPECT_EQ(Text(b, r, 1), "Eve       ");
  ASSERT_EQ(ENG_OP(EngineGetLockStatus)(b, &status), kEngOk);
  EXPECT_EQ(status, 1);

  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenLockListCursor)(b, 0, 0, &list), kEngOk);
  EngineLockListRecord entry{};
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &entry, nullptr), kEngOk);
  EXPECT_EQ(entry.recordNumber, 5u);
  EXPECT_EQ(entry.kind, 1);
  EXPECT_STREQ(entry.user, "BERT");
  EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &entry, nullptr), kEngEndOfCursor);

  // Releases: the current one, then nothing left to release.
  EXPECT_EQ(ENG_OP(EngineReleaseRecordLock)(b, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineReleaseRecordLock)(b, 0), kEngNotLocked);
  EXPECT_EQ(ENG_OP(EngineReleaseRecordLock)(b, 1), kEngNotLocked);
  EXPECT_EQ(InChild([&] { Check(ENG_OP(EngineFetchCurrentRecord)(SharedOn(5), 1, nullptr, nullptr)); }), kEngOk);
}

// The session's wait (79) outlasts a holder that lets go within it; without
// one the conflict is answered at once.
TEST_F(KoralLockSemantics, TheSessionsWaitOutlastsAShortHold) {
  ENGHandle b = SharedOn(3);
  {
    Peer a([&] { Check(ENG_OP(EngineFetchCurrentRecord)(SharedOn(3), 1, nullptr, nullptr)); }, 300);
    ASSERT_EQ(a.Result(), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, nullptr, nullptr), kEngRecordLocked);
    ASSERT_EQ(ENG_OP(EngineOrdinal79)(5), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, nullptr, nullptr), kEngOk);
  }
  ASSERT_EQ(ENG_OP(EngineOrdinal79)(0), kEngOk);
}

// The change counter of the lock field rises with every write, whatever
// the caller's buffer held there.
TEST_F(KoralLockSemantics, EveryWriteBumpsTheChangeCounter) {
  ENGHandle c = SharedOn(2);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 1, r.data(), nullptr), kEngOk);
  std::vector<uint8_t> stale = r;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), "Bea"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, stale.data(), 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(LockField(r)[0] | LockField(r)[1] << 8, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(LockField(r) + 8)), std::string(reinterpret_cast<const char *>(LockField(stale) + 8)))
      << "the holder stays";
  EXPECT_EQ(Text(c, r, 1), "Bob       ");
  EXPECT_EQ(ENG_OP(EngineReleaseRecordLock)(c, 0), kEngNotLocked) << "the write released it";
}

// A write without a lock of the caller's carries over the lock field the
// file holds, not the one its cache read before another program (one that
// moves none of our stamps) counted a write of its own there.
TEST_F(KoralLockSemantics, AnUnlockedWriteCountsAnotherProgramsWrite) {
  ENGHandle a = SharedOn(2);
  std::vector<uint8_t> r = Blank(a);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(a, 0, r.data(), nullptr), kEngOk);  // the block is cached
  std::string table = TempDir::read(Path("PEOPLE.DBF"));
  const size_t headerLength = uint8_t(table[8]) | uint8_t(table[9]) << 8;
  const size_t recordLength = uint8_t(table[10]) | uint8_t(table[11]) << 8;
  ASSERT_EQ(InChild([&] {
              int fd = ::open(Path("PEOPLE.DBF").c_str(), O_WRONLY);
              const uint8_t counter[2] = {5, 0};
              if (fd < 0 || ::pwrite(fd, counter, 2, off_t(headerLength + recordLength + 11)) != 2) Check(0xFFFE);
              ::close(fd);
            }),
            kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(a, 1, r.data(), "Bo"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(a, r.data(), 0), kEngOk);
  table = TempDir::read(Path("PEOPLE.DBF"));
  EXPECT_EQ(uint8_t(table[headerLength + recordLength + 11]), 6) << "both writes counted";
  EXPECT_EQ(table.substr(headerLength + recordLength + 1, 3), "Bo ");
}

// A record lock reads its record from the file: after another process's
// published write, and after a write that moved no stamp (a program that
// knows none), which an unlocked read does not see while the cache holds it.
TEST_F(KoralLockSemantics, ALockedFetchReadsItsRecordFromTheFile) {
  ENGHandle a = SharedOn(2);
  std::vector<uint8_t> r = Blank(a);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(a, 0, r.data(), nullptr), kEngOk);  // the block is cached
  ASSERT_EQ(InChild([&] {
              ENGHandle b = SharedOn(2);
              std::vector<uint8_t> w = Blank(b);
              Check(ENG_OP(EngineFetchCurrentRecord)(b, 1, w.data(), nullptr));
              Check(ENG_OP(EnginePutFieldValue)(b, 1, w.data(), "Bea"));
              Check(ENG_OP(EngineModifyRecord)(b, w.data(), 1));
            }),
            kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(a, 1, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(a, r, 1), "Bea       ");
  ASSERT_EQ(ENG_OP(EngineReleaseRecordLock)(a, 0), kEngOk);

  std::string table = TempDir::read(Path("PEOPLE.DBF"));
  const size_t headerLength = uint8_t(table[8]) | uint8_t(table[9]) << 8;
  const size_t recordLength = uint8_t(table[10]) | uint8_t(table[11]) << 8;
  int fd = ::open(Path("PEOPLE.DBF").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "Cyd", 3, off_t(headerLength + 2 * recordLength + 1)), 3);
  ::close(fd);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(a, 3), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(a, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(a, r, 1), "Cy        ") << "no stamp moved: the cached block is read";
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(a, 1, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(a, r, 1), "Cyd       ");
}

TEST_F(KoralLockSemantics, TableLocksAgainstRecordLocks) {
  ENGHandle b = SharedOn(1, "BERT");
  {
    Peer a([&] { Check(ENG_OP(EngineFetchCurrentRecord)(SharedOn(3), 1, nullptr, nullptr)); });
    ASSERT_EQ(a.Result(), kEngOk);
    EXPECT_EQ(ENG_OP(EngineAcquireTableLock)(b, 1), kEngLockedByAnother) << "A holds record 3";
    EXPECT_EQ(ENG_OP(EngineAcquireTableLock)(b, 0), kEngLockedByAnother) << "a read lock too";
  }
  ASSERT_EQ(ENG_OP(EngineAcquireTableLock)(b, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineAcquireTableLock)(b, 1), kEngAlreadyLocked);
  uint16_t status = 0;
  ASSERT_EQ(ENG_OP(EngineGetLockStatus)(b, &status), kEngOk);
  EXPECT_EQ(status, 1) << "covered by our table lock";

  // Another process sees who holds the table in record 1's lock field.
  EXPECT_EQ(InChild([&] {
              ENGHandle c = SharedOn(4);
              if (ENG_OP(EngineFetchCurrentRecord)(c, 1, nullptr, nullptr) != kEngRecordLocked) Check(0xFFFE);
              Check(ENG_OP(EngineAcquireTableLock)(c, 0));
            }),
            kEngLockedByAnother);
  std::vector<uint8_t> r = Blank(b);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(b, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 0, r.data(), nullptr), kEngOk);
  EXPECT_STREQ(reinterpret_cast<const char *>(LockField(r) + 8), "BERT");

  ASSERT_EQ(ENG_OP(EngineReleaseTableLock)(b, 0, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineReleaseTableLock)(b, 0, 1), kEngNotLocked);
  EXPECT_EQ(InChild([&] { Check(ENG_OP(EngineFetchCurrentRecord)(SharedOn(4), 1, nullptr, nullptr)); }), kEngOk);
}

// Forks one child per body and waits for all of them; each exits with 0
// for success.
std::vector<int> InParallel(const std::vector<std::function<void()>> &bodies) {
  std::vector<pid_t> children;
  for (const auto &body : bodies) {
    pid_t pid = fork();
    if (pid == 0) {
      ENGResult r = ResultOf(body);
      if (r != kEngOk) fprintf(stderr, "child failed with 0x%04X\n", r);
      _exit(r == kEngOk ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::vector<int> statuses;
  for (pid_t pid : children) {
    int status = -1;
    waitpid(pid, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}


// Another process in the middle of an append has its count in the header
// before every block of its records is written: a shared open waits for the
// append to end instead of taking the table for damaged.
TEST_F(KoralLockSemantics, ASharedOpenWaitsForAnAppendInProgress) {
  const std::string path = Path("PEOPLE.DBF");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t writer = fork();
  if (writer == 0) {
    LockFamily family(path);
    family.Hold(LockRegion::Append, true);
    int fd = open(path.c_str(), O_RDWR);
    const uint32_t ahead = 1000, real = 6;
    bool ok = pwrite(fd, &ahead, 4, 4) == 4;
    (void)!write(ready[1], "x", 1);
    usleep(300 * 1000);
    ok = pwrite(fd, &real, 4, 4) == 4 && ok;
    family.Release(LockRegion::Append);
    _exit(ok ? 0 : 1);
  }
  char go;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  ENGHandle c = 0;
  EXPECT_EQ(Open("PEOPLE", c, 0, 0), kEngOk) << StackEntry(1).second;
  uint32_t count = 0;
  if (c) {
    EXPECT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
    ENG_OP(EngineCloseHandle)(&c);
  }
  EXPECT_EQ(count, 6u);
  int status = -1;
  waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(KoralLockSemantics, TwoProcessesAppendingInSharedUseKeepEveryRecord) { Appending(10000, false); }

TEST_F(KoralLockSemantics, TwoProcessesAppendingThroughOneIndexKeepItWhole) { Appending(1000, true); }

void KoralLockSemantics::Appending(int kEach, bool indexed) {
  ASSERT_EQ(Create("LOG", {{"ID", 513, 8, 0}}), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("LOG", c), kEngOk);
  EngineIndexDescription d{};
  std::strcpy(d.indexName, "LOGID");
  d.keyFieldCount = 1, d.keyFields[0] = 1;
  if (indexed) {
    ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &d, nullptr, 0), kEngOk);
  }
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  auto appender = [&](int from) {
    return [this, from, kEach, indexed] {
      ENGHandle cursor = 0;
      Check(Open("LOG", cursor, 0, 0));
      if (indexed) Check(ENG_OP(EngineOpenIndex)(cursor, "LOGID", 0));
      std::vector<uint8_t> r = Blank(cursor);
      for (int i = 0; i < kEach; ++i) {
        std::string id = std::to_string(from + i);
        std::memcpy(r.data() + 1, id.data(), 8);
        Check(ENG_OP(EngineAppendRecord)(cursor, r.data()));
      }
    };
  };
  EXPECT_EQ(InParallel({appender(10000000), appender(20000000)}), (std::vector<int>{0, 0}));

  ASSERT_EQ(Open("LOG", c), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  EXPECT_EQ(count, uint32_t(2 * kEach));
  std::set<std::string> natural;
  std::vector<uint8_t> r = Blank(c);
  while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) natural.insert(Text(c, r, 1));
  EXPECT_EQ(natural.size(), size_t(2 * kEach)) << "no record overwrote another";
  EXPECT_EQ(*natural.begin(), "10000000");
  EXPECT_EQ(*natural.rbegin(), std::to_string(20000000 + kEach - 1));
  if (!indexed) return;

  // The index both processes kept lists every record once, in key order.
  ASSERT_EQ(ENG_OP(EngineOpenIndex)(c, "LOGID", 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "LOGID", nullptr, 0, 0), kEngOk);
  std::vector<std::string> ordered;
  while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) ordered.push_back(Text(c, r, 1));
  EXPECT_EQ(ordered, std::vector<std::string>(natural.begin(), natural.end()));
}

// Two processes share a table whose production index has a tag: each
// appends its own keys and then finds every key the other appended.
TEST_F(KoralLockSemantics, TwoProcessesSeekEachOthersKeysInAProductionTag) {
  constexpr int kEach = 150;
  ASSERT_EQ(Create("LOG", {{"ID", 513, 8, 0}}), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("LOG", c), kEngOk);
  EngineIndexDescription d{};
  std::strcpy(d.tagName, "ID");
  d.maintained = 1;
  d.keyFieldCount = 1, d.keyFields[0] = 1;
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &d, nullptr, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  auto worker = [this](int mine, int theirs) {
    return [this, mine, theirs] {
      ENGHandle cursor = 0;
      Check(Open("LOG", cursor, 0, 0));
      Check(ENG_OP(EngineSwitchCursorIndex)(cursor, nullptr, "ID", 0, 0));
      std::vector<uint8_t> r = Blank(cursor);
      for (int i = 0; i < kEach; ++i) {
        std::string id = std::to_string(mine + i);
        std::memcpy(r.data() + 1, id.data(), 8);
        Check(ENG_OP(EngineAppendRecord)(cursor, r.data()));
      }
      uint32_t count = 0;
      for (int wait = 0; count < 2 * kEach; ++wait) {
        if (wait == 3000) Check(0xFFFD);  // the other process never finished
        Check(ENG_OP(EngineGetRecordCount)(cursor, &count));
        if (count < 2 * kEach) usleep(10000);
      }
      for (int i = 0; i < kEach; ++i) {
        std::string id = std::to_string(theirs + i);
        Check(ENG_OP(EnginePositionCursorOnKey)(cursor, 0, 0, 1, 0, id.c_str()));
        Check(ENG_OP(EngineFetchNextRecord)(cursor, 0, r.data(), nullptr));
        if (Text(cursor, r, 1) != id) Check(kEngRecordGone);
      }
      Check(ENG_OP(EngineCloseHandle)(&cursor));
    };
  };
  EXPECT_EQ(InParallel({worker(10000000, 20000000), worker(20000000, 10000000)}), (std::vector<int>{0, 0}));

  // The tag both kept lists every record once, in key order.
  ASSERT_EQ(Open("LOG", c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, "ID", 0, 0), kEngOk);
  std::vector<std::string> ordered, expected;
  std::vector<uint8_t> r = Blank(c);
  while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) ordered.push_back(Text(c, r, 1));
  for (int from : {10000000, 20000000})
    for (int i = 0; i < kEach; ++i) expected.push_back(std::to_string(from + i));
  EXPECT_EQ(ordered, expected);
}

// What another process wrote is read, not the bytes cached before: the
// record, its memo and the index pages that changed.
TEST_F(KoralLockSemantics, AnotherProcesssWritesAreReadNotTheCache) {
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EngineIndexDescription d{};
  std::strcpy(d.indexName, "NAMES");
  d.keyFieldCount = 1, d.keyFields[0] = 1;
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &d, nullptr, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  ENGHandle a = SharedOn(2);
  ASSERT_EQ(ENG_OP(EngineOpenIndex)(a, "NAMES", 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(a, "NAMES", nullptr, 0, 0), kEngOk);
  std::vector<uint8_t> r = Blank(a);
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(a, 0, 0, 3, "Bob", r.data()), kEngOk);  // pages now cached
  auto note = [&](ENGHandle cursor, std::vector<uint8_t> &record) {
    uint32_t size = 0, got = 0;
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(cursor, record.data(), 3, 1), kEngOk);
    EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(cursor, record.data(), 3, &size), kEngOk);
    std::string value(size, '\0');
    EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(cursor, record.data(), 3, 0, size, value.data(), &got), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(cursor, record.data(), 3), kEngOk);
    return value;
  };
  EXPECT_EQ(note(a, r), "");

  ASSERT_EQ(InChild([&] {
              ENGHandle b = SharedOn(2);
              Check(ENG_OP(EngineOpenIndex)(b, "NAMES", 0));
              std::vector<uint8_t> w = Blank(b);
              Check(ENG_OP(EngineFetchCurrentRecord)(b, 1, w.data(), nullptr));
              Check(ENG_OP(EngineOpenBLOBField)(b, w.data(), 3, 0));
              Check(ENG_OP(EngineWriteBLOBBytes)(b, w.data(), 3, 0, 7, "written"));
              Check(ENG_OP(EngineFreeBLOBField)(b, w.data(), 0));
              Check(ENG_OP(EnginePutFieldValue)(b, 1, w.data(), "Zed"));
              Check(ENG_OP(EngineModifyRecord)(b, w.data(), 1));
              // Enough new keys to split the index's pages.
              std::vector<uint8_t> n = Blank(b);
              for (int i = 0; i < 200; ++i) {
                std::string name = "New" + std::to_string(1000 + i);
                Check(ENG_OP(EnginePutFieldValue)(b, 1, n.data(), name.c_str()));
                Check(ENG_OP(EngineAppendRecord)(b, n.data()));
              }
            }),
            kEngOk);

  EXPECT_EQ(ENG_OP(EngineOrdinal254)(a, 0, 0, 3, "Bob", r.data()), kEngRecordGone) << "the old key went";
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(a, 0, 0, 3, "Zed", r.data()), kEngOk);
  EXPECT_EQ(note(a, r), "written");
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(a, 0, 0, 7, "New1150", r.data()), kEngOk);
  EXPECT_EQ(Text(a, r, 1), "New1150   ");
  uint32_t visible = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(a, &visible), kEngOk);
  EXPECT_EQ(visible, 206u);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(a), kEngOk);
  std::string previous;
  int walked = 0;
  while (ENG_OP(EngineFetchNextRecord)(a, 0, r.data(), nullptr) == kEngOk) {
    std::string name = Text(a, r, 1);
    EXPECT_LE(previous, name);
    previous = name;
    ++walked;
  }
  EXPECT_EQ(walked, 206);
}

}  // namespace
