// The benchmark on our engine, through the operations the system calls:
// appends one by one and in blocks, the three tags of the production index
// built through a C++ index host, checked seeks on the ID tag, an update of
// every record and scans in natural and UPPER(NAME) order.
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include "platform/engine/include/corda/engine.h"
#include "platform/win32/kernel/drive_map.h"
#include "tests/support/platform/index_test_host.h"
#include "tools/engbench/phases.h"

namespace engbench {
namespace {

// The field numbers the engine is given, from 1 and in the order of the columns in Create; change
// the two together.
enum Field : int16_t { kId = 1, kName, kCity, kBorn, kAmount, kFlag, kNote };

// Takes any result but kEngOk as a failure and ends the run by throwing CheckFailed with the
// result's number.
void Check(ENGResult r, std::string_view what) {
  if (r != kEngOk) Fail(std::string(what) + " failed: " + std::to_string(r));
}

// A field's number text (right-aligned) as a double; 0 when it is none.
double Number(const char *text) {
  while (*text == ' ') ++text;
  // from_chars accepts no leading blanks, hence the loop above, and leaves value untouched when it
  // finds no number, which gives the 0.
  double value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

// A number with a fixed count of decimals, as "%.*f" writes it.
std::string Fixed(double value, int decimals) {
  // to_chars writes no terminating zero, so the string runs up to the end it returns. The largest
  // updated AMOUNT, 1099999.89, takes ten characters.
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

// One session with the engine, with one database and at most one open cursor. Create must run
// before the methods that use the cursor or recordSize. When a check throws in a phase, unwinding
// runs the destructor, so the session still ends in order.
class Engine {
 public:
  // The engine is started before the database is opened, and the index host is registered before a
  // tag can be made, as the tags are built through it.
  explicit Engine(const std::string &folder) {
    EngineEnvironment environment{};
    std::optional<std::string> here = LinuxPathToWindowsName(folder);
    // Strictly less, so that the terminating zero strcpy adds still fits.
    Require(here && here->size() < sizeof environment.workingDirectory, "the folder has no short Windows name");
    std::strcpy(environment.workingDirectory, here->c_str());
    Check(QriInitFn(300, &environment), "starting the engine");
    Check(EngineOrdinal1073(4, nullptr, &database), "opening the standard database");
    Check(EngineRegisterCallback(0, kCallbackIndexExpression, reinterpret_cast<uintptr_t>(&host), 269, nullptr,
                                 index_test_host::IndexExpressionCallback),
          "registering the index host");
  }
  // The cursor is closed while the engine is still running.
  ~Engine() {
    if (cursor) EngineCloseHandle(&cursor);
    QriExit();
  }
  // The engine holds the address of this object's host, and a copy would close the same cursor and
  // end the session a second time.
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;

  // Creates the table (level 5, fields of the benchmark) and opens it exclusively.
  void Create(const char *table) {
    // A second Create lets go of the first table, so the cursor and recordSize then belong to the
    // new one.
    if (cursor) EngineCloseHandle(&cursor);
    const struct {
      const char *name;
      uint16_t type;
      int16_t width, decimals;
    } columns[] = {{"ID", 514, 8, 0},     {"NAME", 513, 30, 0}, {"CITY", 513, 20, 0}, {"BORN", 517, 8, 0},
                   {"AMOUNT", 514, 12, 2}, {"FLAG", 516, 1, 0},  {"NOTE", 515, 10, 0}};
    std::vector<EngineFieldDescriptor> fields(std::size(columns));
    for (size_t i = 0; i < fields.size(); ++i) {
      std::strcpy(fields[i].name, columns[i].name);
      fields[i].type = columns[i].type, fields[i].units1 = columns[i].width, fields[i].units2 = columns[i].decimals;
    }
    EngineFieldDescriptor level{};
    std::strcpy(level.name, "LEVEL");
    // The option's value is the text "5" with its terminating zero, two bytes.
    level.length = 2;
    EngineTableDescriptor d{};
    std::strcpy(d.tableName, table);
    std::strcpy(d.driverType, "KORAL");
    d.fieldCount = uint16_t(fields.size());
    d.fields = fields.data();
    d.optionCount = 1;
    d.options = &level;
    d.optionData = const_cast<char *>("5");
    Check(EngineCreateTable(database, 0, &d), std::string("creating ") + table);
    Check(EngineOpenTableCursor(database, table, nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &cursor),
          std::string("opening ") + table);
    EngineCursorProperties p{};
    Check(EngineGetCursorProperties(cursor, &p), "reading the cursor's properties");
    // Callers size their record buffers by this, so they must be allocated after Create.
    recordSize = p.recordSize;
  }

  // Callers reuse one buffer for row after row, so it is initialised anew before the fields are
  // put in.
  void Fill(uint8_t *record, const Row &row) {
    EngineInitialiseRecordBuffer(cursor, record);
    Put(record, kId, std::to_string(row.id));
    Put(record, kName, row.name);
    Put(record, kCity, CityName(row.city));
    Put(record, kBorn, row.born);
    // 12345 tenths are stored as "1234.5".
    Put(record, kAmount, Fixed(double(row.tenths) / 10, 1));
    Put(record, kFlag, row.flag ? "T" : "F");
    if (!row.note.empty()) {
      // The result of opening or writing is kept and checked only after the memo field is freed,
      // so a failure does not skip the freeing.
      ENGResult r = EngineOpenBLOBField(cursor, record, kNote, 0);
      if (!r) r = EngineWriteBLOBBytes(cursor, record, kNote, 0, uint32_t(row.note.size()), row.note.data());
      EngineFreeBLOBField(cursor, record, kNote);
      Check(r, "writing a note");
    }
  }

  void Put(uint8_t *record, Field field, const std::string &text) {
    Check(EnginePutFieldValue(cursor, field, record, text.c_str()), "storing a field");
  }

  std::string Get(const uint8_t *record, Field field) {
    // Room for the widest field read through here, NAME with 30 characters, and its terminating
    // zero.
    char text[32];
    Check(EngineGetFieldValue(cursor, field, record, text, nullptr), "reading a field");
    return text;
  }

  void AddTag(const char *tag, const char *expression) {
    EngineIndexDescription d{};
    std::strcpy(d.tagName, tag);
    std::strcpy(d.keyExpression, expression);
    Check(EngineAddIndex(database, cursor, nullptr, nullptr, &d, nullptr, 0), std::string("making tag ") + tag);
  }

  // Every record in the cursor's order: AMOUNT summed, the check applied to each.
  template <class F>
  double Scan(F &&each) {
    std::vector<uint8_t> record(recordSize);
    // The beginning lies before the first record, so the first fetch of the loop yields that
    // record. The order is whichever the caller switched to last.
    Check(EngineMoveCursorBeginning(cursor), "moving to the beginning");
    double sum = 0;
    ENGResult r;
    while ((r = EngineFetchNextRecord(cursor, 0, record.data(), nullptr)) == kEngOk) {
      char text[16];
      Check(EngineGetFieldValue(cursor, kAmount, record.data(), text, nullptr), "reading AMOUNT");
      sum += Number(text);
      each(record.data());
    }
    // The loop stops at any result but kEngOk. Only the end of the cursor is a proper end, so a
    // read error is not taken for a short table.
    Require(r == kEngEndOfCursor, "a scan ended with " + std::to_string(r));
    return sum;
  }

  // A cursor of 0 means that no table is open.
  ENGHandle database = 0, cursor = 0;
  uint16_t recordSize = 0;
  index_test_host::TestHost host;
};

}  // namespace

// The phases build on one another and must keep their order: the block append makes the table that
// the rest work on, the seeks and the name scan need its tags, and the sums checked after the
// update count on AMOUNT having been raised exactly once. A failed check throws, and no timings
// are returned.
std::vector<Timing> RunKoral(const std::vector<Row> &rows, const std::string &folder) {
  Engine e(folder);
  std::vector<Timing> t;
  const auto count = uint32_t(rows.size());
  t.push_back(Timed("append_one", count, [&] {
    e.Create("BENCH1");
    std::vector<uint8_t> record(e.recordSize);
    for (const Row &row : rows) {
      e.Fill(record.data(), row);
      Check(EngineAppendRecord(e.cursor, record.data()), "appending a record");
    }
    // Flushed inside the timed work, so that the phase also pays for writing its records out.
    Check(EngineOrdinal65(e.cursor), "flushing");
  }));
  t.push_back(Timed("append_block", count, [&] {
    e.Create("BENCH");
    constexpr uint32_t kBlock = 1000;
    std::vector<uint8_t> block(size_t(e.recordSize) * kBlock);
    for (uint32_t n = 0; n < count; n += kBlock) {
      // The last block may be short: 2500 rows go as 1000, 1000 and 500. With at most 1000 in a
      // block, the uint16_t below cannot overflow.
      uint32_t in = std::min(kBlock, count - n);
      for (uint32_t i = 0; i < in; ++i) e.Fill(block.data() + size_t(i) * e.recordSize, rows[n + i]);
      Check(EngineOrdinal49(e.cursor, uint16_t(in), block.data()), "appending a block");
    }
    Check(EngineOrdinal65(e.cursor), "flushing");
  }));
  uint32_t records = 0;
  // The block append does not say here how many records it stored, so they are counted, outside
  // the timed work.
  Check(EngineGetRecordCount(e.cursor, &records), "counting");
  Require(records == count, "the table holds " + std::to_string(records) + " records");

  // The records are already in place, so these three phases time the building of whole tags, not
  // their upkeep during appends.
  t.push_back(Timed("tag_id", count, [&] { e.AddTag("ID", "ID"); }));
  t.push_back(Timed("tag_upper_name", count, [&] { e.AddTag("NAMES", "UPPER(NAME)"); }));
  t.push_back(Timed("tag_born_city", count, [&] { e.AddTag("BORNCITY", "DTOS(BORN)+CITY"); }));

  t.push_back(Timed("seek_id", count, [&] {
    Check(EngineSwitchCursorIndex(e.cursor, "BENCH.MDX", "ID", 0, 0), "ordering by ID");
    // A seed of its own makes the sought IDs the same in each run. They may repeat, but each
    // exists, since the rows hold 1 to count.
    std::mt19937 random(2);
    std::vector<uint8_t> key(e.recordSize), record(e.recordSize);
    EngineInitialiseRecordBuffer(e.cursor, key.data());
    for (uint32_t i = 0; i < count; ++i) {
      std::string id = std::to_string(1 + random() % count);
      e.Put(key.data(), kId, id);
      Check(EngineOrdinal254(e.cursor, 1, 1, 0, key.data(), record.data()), "seeking an ID");
      // Compared as numbers, because the field's text may come padded with blanks.
      Require(std::atoi(e.Get(record.data(), kId).c_str()) == std::atoi(id.c_str()), "a seek found another ID");
    }
  }));

  t.push_back(Timed("update", count, [&] {
    // The seeks left the ID tag in force.
    Check(EngineSwitchCursorIndex(e.cursor, nullptr, nullptr, 0, 0), "natural order");
    Check(EngineMoveCursorBeginning(e.cursor), "moving to the beginning");
    std::vector<uint8_t> record(e.recordSize);
    EngineRecordProperties p{};
    uint32_t updated = 0;
    while (EngineFetchNextRecord(e.cursor, 0, record.data(), &p) == kEngOk) {
      // Rounding to two decimals removes the noise of the binary product: 1234.5 becomes 1357.95,
      // the same 12345 * 11 hundredths that AmountSum adds.
      e.Put(record.data(), kAmount, Fixed(Number(e.Get(record.data(), kAmount).c_str()) * 1.1, 2));
      // Rows were appended in order, so record n is rows[n - 1]. CITY is part of the BORNCITY key,
      // so each update also changes that tag.
      e.Put(record.data(), kCity, CityName(NewCity(rows.at(p.recordNumber - 1))));
      Check(EngineModifyRecord(e.cursor, record.data(), 0), "updating a record");
      ++updated;
    }
    // The loop ends on errors too; only the count shows that it reached the last record.
    Require(updated == count, "the update reached " + std::to_string(updated) + " records");
    Check(EngineOrdinal65(e.cursor), "flushing");
  }));

  const double expected = AmountSum(rows, true);
  // Both sums stand for whole hundredths, so a real difference is at least about 0.01 and anything
  // smaller is floating-point error.
  auto near = [&](double sum) { return std::abs(sum - expected) < 0.01; };
  // Still in natural order, which the update set.
  t.push_back(Timed("scan_natural", count, [&] {
    uint32_t seen = 0;
    double sum = e.Scan([&](const uint8_t *) { ++seen; });
    Require(seen == count && near(sum), "the natural scan's sum is wrong");
  }));
  t.push_back(Timed("scan_upper_name", count, [&] {
    Check(EngineSwitchCursorIndex(e.cursor, "BENCH.MDX", "NAMES", 0, 0), "ordering by UPPER(NAME)");
    uint32_t seen = 0;
    std::string last;
    bool ordered = true;
    double sum = e.Scan([&](const uint8_t *record) {
      ++seen;
      std::string name = e.Get(record, kName);
      // Folded to upper case as the tag's expression does, since the stored names are in mixed
      // case. The cast keeps toupper's argument from being negative.
      for (char &c : name) c = char(std::toupper(uint8_t(c)));
      // Equal names may follow one another, and once a pair is out of order the flag stays false.
      ordered = ordered && last <= name;
      last = std::move(name);
    });
    Require(seen == count && near(sum), "the scan in UPPER(NAME) order has the wrong sum");
    Require(ordered, "the scan in UPPER(NAME) order is out of order");
  }));

  // Every third record deleted (not timed), then PACK: the table, its memo
  // file and its tags written anew beside it and swapped in.
  Check(EngineSwitchCursorIndex(e.cursor, nullptr, nullptr, 0, 0), "natural order");
  Check(EngineMoveCursorBeginning(e.cursor), "moving to the beginning");
  {
    std::vector<uint8_t> record(e.recordSize);
    EngineRecordProperties p{};
    while (EngineFetchNextRecord(e.cursor, 0, record.data(), &p) == kEngOk)
      if (DeletedBeforePack(p.recordNumber)) Check(EngineDeleteRecord(e.cursor, record.data()), "deleting a record");
    Check(EngineOrdinal65(e.cursor), "flushing");
  }
  // count / 3 is how many record numbers divide by 3: of 10 records, 3, 6 and 9 go and 7 stay.
  const uint32_t kept = count - count / 3;
  t.push_back(Timed("pack", kept, [&] { Check(EnginePackTable(e.database, e.cursor, "BENCH", "KORAL", 1), "packing"); }));
  Check(EngineGetRecordCount(e.cursor, &records), "counting");
  Require(records == kept, "after PACK the table holds " + std::to_string(records) + " records");
  Check(EngineSwitchCursorIndex(e.cursor, nullptr, nullptr, 0, 0), "natural order");
  // The count alone would not notice the wrong records being kept; their AMOUNT sum does.
  Require(std::abs(e.Scan([](const uint8_t *) {}) - AmountSumKept(rows)) < 0.01, "after PACK the sum is wrong");
  return t;
}

}  // namespace engbench
