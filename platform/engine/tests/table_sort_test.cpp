// SORT through the library: spilled sorts equal a stable in-memory sort,
// sorts in place keep hidden records and memo values with their records,
// and failures leave the source as it was with no target or scratch file.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/engine/tests/child_process.h"
#include "platform/engine/tests/koral_fixture.h"

namespace {

using Record = std::string;  // the physical record, deletion byte first

constexpr size_t kName = 1, kNameWidth = 20, kAmount = 21, kAmountWidth = 8, kBorn = 29;

std::string TableSortUpper(std::string s) {
  for (char &c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

// Records with repeated names in mixed case, amounts with ties and dates
// with blanks, so that every key leaves ties for the original order.
std::vector<Record> Fixture(size_t count, unsigned seed) {
  const char *names[] = {"smith", "Smith", "SMITH", "jones", "Adams", "adams", "Zeta", "baker", "Baker", "o'hara"};
  std::mt19937 random(seed);
  std::vector<Record> records;
  for (size_t i = 0; i < count; ++i) {
    char amount[16], born[16];
    std::snprintf(amount, sizeof amount, "%8.2f", double(int(random() % 2001) - 1000) / 4);
    if (random() % 10 == 0) std::snprintf(born, sizeof born, "        ");
    else std::snprintf(born, sizeof born, "%04u%02u%02u", 1900 + unsigned(random() % 120), 1 + unsigned(random() % 12),
                       1 + unsigned(random() % 28));
    std::string name = names[random() % 10] + std::to_string(random() % 7);
    name.resize(kNameWidth, ' ');
    records.push_back(" " + name + amount + born);
  }
  return records;
}

double Amount(const Record &r) { return std::stod(r.substr(kAmount, kAmountWidth)); }
// Blank dates order after every date.
std::string Born(const Record &r) { return r[kBorn] == ' ' ? "99999999" : r.substr(kBorn, 8); }

class TableSort : public KoralTables {
 protected:
  const char *Configuration() override { return "[ENGINE]\nSORT MB=1\n"; }

  void MakeTable(const std::string &name, const std::vector<Record> &records) {
    ASSERT_EQ(Create(name, {{"NAME", 513, 20, 0}, {"AMOUNT", 514, 8, 2}, {"BORN", 517, 8, 0}}), kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open(name, c), kEngOk);
    for (size_t at = 0; at < records.size(); at += 1000) {
      std::string batch;
      size_t n = std::min<size_t>(1000, records.size() - at);
      for (size_t i = 0; i < n; ++i) batch += records[at + i];
      ASSERT_EQ(ENG_OP(EngineOrdinal49)(c, uint16_t(n), batch.data()), kEngOk);
    }
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }

  std::vector<Record> Records(const std::string &name) {
    ENGHandle c = 0;
    EXPECT_EQ(Open(name, c, 1, 0), kEngOk);
    std::vector<Record> out;
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    std::string r(p.recordSize, 0);
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) out.push_back(r);
    EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
    return out;
  }

  ENGResult Sort(ENGHandle cursor, const char *table, const char *target, std::vector<uint16_t> fields,
                 std::vector<uint16_t> caseless, std::vector<uint16_t> descending) {
    return ENG_OP(EngineOrdinal865)(db_, table, cursor, target, uint16_t(fields.size()), fields.data(),
                                    caseless.data(), descending.data());
  }

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Bytes(const std::string &name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

struct SortCase {
  const char *what;
  std::vector<uint16_t> fields, caseless, descending;
  std::function<bool(const Record &, const Record &)> before;
};

// 30,000 records of 37 bytes take well over the 1 MB the configuration
// allows the sort, so these sorts spill runs and merge them.
TEST_F(TableSort, SpilledSortsEqualAStableInMemorySort) {
  std::vector<Record> records = Fixture(30000, 7);
  MakeTable("PEOPLE", records);
  const SortCase cases[] = {
      {"name without case, then amount descending", {1, 2}, {1, 0}, {0, 1},
       [](const Record &a, const Record &b) {
         std::string x = TableSortUpper(a.substr(kName, kNameWidth)), y = TableSortUpper(b.substr(kName, kNameWidth));
         return x != y ? x < y : Amount(a) > Amount(b);
       }},
      {"date descending, blank dates first", {3}, {0}, {1},
       [](const Record &a, const Record &b) { return Born(a) > Born(b); }},
  };
  int n = 0;
  for (const SortCase &c : cases) {
    std::string target = "SORTED" + std::to_string(++n);
    ENGHandle source = 0;
    ASSERT_EQ(Open("PEOPLE", source, 1, 0), kEngOk);
    ASSERT_EQ(Sort(source, nullptr, target.c_str(), c.fields, c.caseless, c.descending), kEngOk) << c.what;
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&source), kEngOk);
    std::vector<Record> expected = records;
    std::stable_sort(expected.begin(), expected.end(), c.before);
    EXPECT_TRUE(Records(target) == expected) << c.what;
  }
  EXPECT_TRUE(Records("PEOPLE") == records);
}

// In place, records the cursor hides (deleted ones here) follow the sorted
// ones in their own order, and memo values stay with their records; a sort
// into a new table gives the target memo values of its own.
TEST_F(TableSort, InPlaceKeepsHiddenRecordsAndMemos) {
  ASSERT_EQ(Create("NOTES", {{"NAME", 513, 6, 0}, {"NOTE", 515, 10, 0}}), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("NOTES", c), kEngOk);
  const char *names[] = {"delta", "Alpha", "gone", "charly", "BRAVO"};
  for (const char *name : names) {
    std::vector<uint8_t> r = Blank(c);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), name), kEngOk);
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 2, 0), kEngOk);
    std::string note = std::string("note of ") + name;
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 2, 0, uint32_t(note.size()), note.data()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 0), kEngOk);
  }
  EngineIndexDescription byName{};
  std::strcpy(byName.indexName, "NAME.NDX");
  std::strcpy(byName.keyExpression, "NAME");
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &byName, nullptr, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(c, 3), kEngOk);
  uint8_t before[8];
  ASSERT_EQ(ENG_OP(EngineGetBookmark)(c, before), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorDeletedVisible, 0), kEngOk);

  ASSERT_EQ(Sort(c, nullptr, "COPY", {1}, {1}, {0}), kEngOk);
  ASSERT_EQ(Sort(c, nullptr, nullptr, {1}, {1}, {0}), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorDeletedVisible, 1), kEngOk);
  auto read = [&](ENGHandle cursor) {
    std::vector<std::string> out;
    ENG_OP(EngineMoveCursorBeginning)(cursor);
    std::vector<uint8_t> r = Blank(cursor);
    EngineRecordProperties p{};
    while (ENG_OP(EngineFetchNextRecord)(cursor, 0, r.data(), &p) == kEngOk) {
      char note[64] = "";
      uint32_t got = 0;
      EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(cursor, r.data(), 2, 1), kEngOk);
      EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(cursor, r.data(), 2, 0, sizeof note - 1, note, &got), kEngOk);
      EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(cursor, r.data(), 0), kEngOk);
      out.push_back(std::string(p.deleted ? "*" : "") + Text(cursor, r, 1) + ":" + std::string(note, got));
    }
    return out;
  };
  std::vector<std::string> inPlace = {"Alpha :note of Alpha", "BRAVO :note of BRAVO", "charly:note of charly",
                                      "delta :note of delta", "*gone  :note of gone"};
  EXPECT_EQ(read(c), inPlace);
  // The records moved: a bookmark of the old order is refused, and the
  // index open during the sort finds each record at its new place.
  EXPECT_EQ(ENG_OP(EngineGoBookmark)(c, before), kEngNoEqualKey);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAME.NDX", nullptr, 0, 0), kEngOk);
  std::vector<uint8_t> found = Blank(c);
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 1, 0, "charly", found.data()), kEngOk);
  EngineRecordProperties where{};
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, found.data(), &where), kEngOk);
  EXPECT_EQ(Text(c, found, 1), "charly");
  EXPECT_EQ(where.recordNumber, 3u);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  ASSERT_EQ(Open("COPY", c), kEngOk);
  inPlace.pop_back();  // the copy takes the visible records only
  EXPECT_EQ(read(c), inPlace);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

TEST_F(TableSort, RefusalsLeaveEverythingAsItWas) {
  MakeTable("PEOPLE", Fixture(50, 3));
  MakeTable("TAKEN", Fixture(5, 4));
  std::string people = Bytes("PEOPLE.DBF"), taken = Bytes("TAKEN.DBF");
  std::vector<std::string> files = Files();
  ENGHandle shared = 0;
  ASSERT_EQ(Open("PEOPLE", shared, 0, 0), kEngOk);
  struct {
    const char *what;
    ENGHandle cursor;
    const char *table, *target;
    uint16_t field;
    ENGResult expected;
  } cases[] = {
      {"target exists", shared, nullptr, "TAKEN", 1, kEngTableExists},
      {"in place on a shared cursor", shared, nullptr, nullptr, 1, kEngExclusiveImpossible},
      {"in place by name while another has it open", 0, "PEOPLE", nullptr, 1, kEngExclusiveImpossible},
      {"no such field", shared, nullptr, "NEW", 9, kEngBadField},
      {"field 0", shared, nullptr, "NEW", 0, kEngBadField},
      {"no such source", 0, "MISSING", "NEW", 1, kEngFileNotFound},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Sort(c.cursor, c.table, c.target, {c.field}, {0}, {0}), c.expected) << c.what;
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&shared), kEngOk);
  EXPECT_EQ(Bytes("PEOPLE.DBF"), people);
  EXPECT_EQ(Bytes("TAKEN.DBF"), taken);
  EXPECT_EQ(Files(), files);
}

// A write that fails (the file-size limit of a child process) while runs
// spill, or while the target is written, ends the sort with the failure,
// the source untouched and nothing left in the directory.
TEST_F(TableSort, AFailedWriteLeavesNoFileBehind) {
  std::vector<Record> records = Fixture(30000, 11);
  MakeTable("PEOPLE", records);
  std::string people = Bytes("PEOPLE.DBF");
  std::vector<std::string> files = Files();
  struct {
    const char *what;
    const char *target;
    rlim_t limit;
  } cases[] = {
      // Runs stay below the sort's 1 MB; the target's 30,000 records of 37 bytes do not.
      {"a spilled run", "NEW", 512 * 1024},
      {"the target", "NEW", 1050 * 1024},
      {"in place, a spilled run", nullptr, 512 * 1024},
  };
  for (const auto &c : cases) {
    ENGResult r = InChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      ENGHandle source = 0;
      if (ENGResult o = Open("PEOPLE", source, c.target ? 1 : 0, c.target ? 0 : 1)) throw EngineError{o, {}, {}, {}};
      rlimit limit{c.limit, c.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      if (ENGResult s = Sort(source, nullptr, c.target, {1}, {1}, {0})) throw EngineError{s, {}, {}, {}};
    });
    EXPECT_EQ(r, kEngOsErrorBase | EFBIG) << c.what;
    EXPECT_EQ(Bytes("PEOPLE.DBF"), people) << c.what;
    EXPECT_EQ(Files(), files) << c.what;
  }
}

}  // namespace
