// Local SQL against SQLite on its own table: 100,000 records (ID 1..N in a
// shuffled order, NAME 8-24 random letters, CITY one of 200 names, AMOUNT
// 0-9999.99) in a .dbf read through the engine's local SQL, and the same
// rows in a native table of an in-memory SQLite database. Both run one
// SELECT with a WHERE on an unindexed column and an ORDER BY, and the
// answers are compared once before timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/win32/kernel/drive_map.h"

namespace {

constexpr uint32_t kRecords = 100000;
constexpr const char *kQuery = "SELECT ID, NAME, AMOUNT FROM BENCH WHERE CITY = 'CITY17' AND AMOUNT > 2500 ORDER BY NAME";

void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", what);
    std::abort();
  }
}

struct Fixture {
  std::string folder;
  ENGHandle database = 0;
  sqlite3 *native = nullptr;

  Fixture() {
    char name[] = "/tmp/velmora-sql-bench-XXXXXX";
    folder = mkdtemp(name);
    EngineEnvironment environment{};
    std::string here = *LinuxPathToWindowsName(folder);
    std::strncpy(environment.workingDirectory, here.c_str(), sizeof environment.workingDirectory - 1);
    Check(QriInitFn(300, &environment) == kEngOk, "starting the engine");
    Check(EngineOrdinal1073(4, nullptr, &database) == kEngOk, "the standard database");
    const struct {
      const char *name;
      uint16_t type;
      int16_t width, decimals;
    } columns[] = {{"ID", 514, 8, 0}, {"NAME", 513, 30, 0}, {"CITY", 513, 20, 0}, {"AMOUNT", 514, 9, 2}};
    std::vector<EngineFieldDescriptor> fields(4);
    for (size_t i = 0; i < fields.size(); ++i) {
      std::strcpy(fields[i].name, columns[i].name);
      fields[i].type = columns[i].type, fields[i].units1 = columns[i].width, fields[i].units2 = columns[i].decimals;
    }
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "BENCH");
    t.fieldCount = uint16_t(fields.size());
    t.fields = fields.data();
    Check(EngineCreateTable(database, 0, &t) == kEngOk, "creating BENCH");
    ENGHandle cursor = 0;
    Check(EngineOpenTableCursor(database, "BENCH", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &cursor) == kEngOk,
          "opening BENCH");
    EngineCursorProperties p{};
    EngineGetCursorProperties(cursor, &p);

    Check(sqlite3_open(":memory:", &native) == SQLITE_OK, "opening SQLite");
    sqlite3_exec(native, "CREATE TABLE BENCH (ID INTEGER, NAME TEXT, CITY TEXT, AMOUNT REAL); BEGIN", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(native, "INSERT INTO BENCH VALUES (?, ?, ?, ?)", -1, &insert, nullptr);

    std::vector<uint32_t> ids(kRecords);
    std::iota(ids.begin(), ids.end(), 1);
    std::mt19937 random(1);
    std::shuffle(ids.begin(), ids.end(), random);
    std::vector<uint8_t> block(size_t(p.recordSize) * 1000);
    for (uint32_t n = 0; n < kRecords; ++n) {
      uint8_t *r = block.data() + size_t(n % 1000) * p.recordSize;
      EngineInitialiseRecordBuffer(cursor, r);
      std::string id = std::to_string(ids[n]);
      std::string letters(8 + random() % 17, ' ');
      for (char &c : letters) c = char('A' + random() % 26);
      std::string city = "CITY" + std::to_string(random() % 200);
      char amount[16];
      std::snprintf(amount, sizeof amount, "%.2f", double(random() % 1000000) / 100);
      EnginePutFieldValue(cursor, 1, r, id.c_str());
      EnginePutFieldValue(cursor, 2, r, letters.c_str());
      EnginePutFieldValue(cursor, 3, r, city.c_str());
      EnginePutFieldValue(cursor, 4, r, amount);
      if (n % 1000 == 999) Check(EngineOrdinal49(cursor, 1000, block.data()) == kEngOk, "appending");
      sqlite3_bind_int64(insert, 1, ids[n]);
      sqlite3_bind_text(insert, 2, letters.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, city.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 4, std::atof(amount));
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(native, "COMMIT", nullptr, nullptr, nullptr);
    EngineCloseHandle(&cursor);
  }
  ~Fixture() {
    sqlite3_close(native);
    QriExit();
    std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
  }

  // The answer's row count through local SQL. The answer is a row cursor,
  // which the ordinal table's routes serve; linked in directly, the
  // benchmark reads its keyset and drops it itself.
  uint32_t LocalRows() {
    ENGHandle answer = 0;
    Check(EngineExecuteSQLTextDirectly(database, 2, kQuery, &answer) == kEngOk, "the local query");
    auto count = uint32_t(RowCursorOf(answer).rows.size());
    Engine().handles.Remove(answer);
    return count;
  }

  uint32_t NativeRows() {
    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(native, kQuery, -1, &q, nullptr);
    uint32_t count = 0;
    while (sqlite3_step(q) == SQLITE_ROW) ++count;
    sqlite3_finalize(q);
    return count;
  }
};

Fixture &Tables() {
  static Fixture fixture;
  static bool same = [] {
    uint32_t local = fixture.LocalRows(), native = fixture.NativeRows();
    if (local != native) std::fprintf(stderr, "local SQL %u rows, SQLite %u rows\n", local, native);
    return local == native;
  }();
  Check(same, "equal answers");
  return fixture;
}

void BM_LocalSqlSelect(benchmark::State &state) {
  Fixture &f = Tables();
  uint32_t rows = 0;
  for (auto _ : state) rows = f.LocalRows();
  state.counters["rows"] = rows;
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_LocalSqlSelect)->Unit(benchmark::kMillisecond);

void BM_NativeSqliteSelect(benchmark::State &state) {
  Fixture &f = Tables();
  uint32_t rows = 0;
  for (auto _ : state) rows = f.NativeRows();
  state.counters["rows"] = rows;
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_NativeSqliteSelect)->Unit(benchmark::kMillisecond);

}  // namespace
