// Koral indexes at the benchmark table's size: 50,000 records (ID a
// shuffled permutation, NAME 8-24 random letters, CITY one of 200 names,
// BORN 1950-2005) appended once; then three single-index files built on
// them (ID, NAME, BORN) and 50,000 random seeks on the ID order, and the
// benchmark's three tags built in the production index (ID as packed
// decimals, UPPER(NAME) and DTOS(BORN)+CITY through a C++ host's index
// objects) with 50,000 random seeks on the ID tag; every seek is checked.
// Everything goes through the engine's public operations, as the system
// calls them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/win32/kernel/drive_map.h"
#include "tests/support/platform/index_test_host.h"

namespace {

constexpr uint32_t kRecords = 50000;

struct Fixture {
  std::string folder;
  ENGHandle database = 0;
  ENGHandle cursor = 0;
  index_test_host::TestHost host;

  Fixture() {
    char name[] = "/tmp/velmora-index-bench-XXXXXX";
    folder = mkdtemp(name);
    EngineEnvironment environment{};
    std::string here = *LinuxPathToWindowsName(folder);
    std::strncpy(environment.workingDirectory, here.c_str(), sizeof environment.workingDirectory - 1);
    Check(QriInitFn(300, &environment), "starting the engine");
    Check(EngineOrdinal1073(4, nullptr, &database), "the standard database");
    Check(EngineRegisterCallback(0, kCallbackIndexExpression, reinterpret_cast<uintptr_t>(&host), 269, nullptr,
                                 index_test_host::IndexExpressionCallback),
          "registering the index host");
    std::vector<EngineFieldDescriptor> fields(4);
    const struct {
      const char *name;
      uint16_t type;
      int16_t width, decimals;
    } columns[] = {{"ID", 514, 8, 0}, {"NAME", 513, 30, 0}, {"CITY", 513, 20, 0}, {"BORN", 517, 8, 0}};
    for (size_t i = 0; i < fields.size(); ++i) {
      std::strcpy(fields[i].name, columns[i].name);
      fields[i].type = columns[i].type, fields[i].units1 = columns[i].width, fields[i].units2 = columns[i].decimals;
    }
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "BENCH");
    t.fieldCount = uint16_t(fields.size());
    t.fields = fields.data();
    Check(EngineCreateTable(database, 0, &t), "creating BENCH");
    Check(EngineOpenTableCursor(database, "BENCH", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &cursor),
          "opening BENCH");
    EngineCursorProperties p{};
    EngineGetCursorProperties(cursor, &p);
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
      char born[9];
      std::snprintf(born, sizeof born, "%04u%02u%02u", 1950 + unsigned(random() % 56), 1 + unsigned(random() % 12),
                    1 + unsigned(random() % 28));
      EnginePutFieldValue(cursor, 1, r, id.c_str());
      EnginePutFieldValue(cursor, 2, r, letters.c_str());
      EnginePutFieldValue(cursor, 3, r, city.c_str());
      EnginePutFieldValue(cursor, 4, r, born);
      if (n % 1000 == 999) Check(EngineOrdinal49(cursor, 1000, block.data()), "appending");
    }
  }
  ~Fixture() {
    EngineCloseHandle(&cursor);
    QriExit();
    std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
  }
  static void Check(ENGResult r, const char *what) {
    if (r != kEngOk) {
      std::fprintf(stderr, "%s failed: 0x%04X\n", what, r);
      std::abort();
    }
  }
};

Fixture &Table() {
  static Fixture fixture;
  return fixture;
}

void AddIndex(ENGHandle database, ENGHandle cursor, const char *file, uint16_t field) {
  EngineDeleteIndex(database, cursor, nullptr, nullptr, file, nullptr, 0, 0);
  EngineIndexDescription d{};
  std::strcpy(d.indexName, file);
  d.keyFieldCount = 1;
  d.keyFields[0] = field;
  Fixture::Check(EngineAddIndex(database, cursor, nullptr, nullptr, &d, nullptr, 0), file);
}

void BM_BuildThreeIndexes(benchmark::State &state) {
  Fixture &f = Table();
  for (auto _ : state) {
    AddIndex(f.database, f.cursor, "ID", 1);
    AddIndex(f.database, f.cursor, "NAME", 2);
    AddIndex(f.database, f.cursor, "BORN", 4);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 3 * kRecords);
}
BENCHMARK(BM_BuildThreeIndexes)->Unit(benchmark::kMillisecond);

void BM_RandomSeeks(benchmark::State &state) {
  Fixture &f = Table();
  AddIndex(f.database, f.cursor, "ID", 1);
  Fixture::Check(EngineSwitchCursorIndex(f.cursor, "ID", nullptr, 0, 0), "ordering by ID");
  std::mt19937 random(2);
  std::vector<uint8_t> record(256);  // more than the 67-byte record
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRecords; ++i) {
      double id = double(1 + random() % kRecords);
      if (EngineOrdinal254(f.cursor, 0, 1, 0, &id, record.data()) != kEngOk ||
          std::atof(reinterpret_cast<const char *>(record.data() + 1)) != id) {
        state.SkipWithError("a seek missed its record");
        return;
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_RandomSeeks)->Unit(benchmark::kMillisecond);

void AddTag(ENGHandle database, ENGHandle cursor, const char *tag, const char *expression) {
  EngineDeleteIndex(database, cursor, nullptr, nullptr, "BENCH.MDX", tag, 0, 0);
  EngineIndexDescription d{};
  std::strcpy(d.tagName, tag);
  std::strcpy(d.keyExpression, expression);
  Fixture::Check(EngineAddIndex(database, cursor, nullptr, nullptr, &d, nullptr, 0), tag);
}

void BM_BuildThreeTags(benchmark::State &state) {
  Fixture &f = Table();
  for (auto _ : state) {
    AddTag(f.database, f.cursor, "ID", "ID");
    AddTag(f.database, f.cursor, "NAMES", "UPPER(NAME)");
    AddTag(f.database, f.cursor, "BORNCITY", "DTOS(BORN)+CITY");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 3 * kRecords);
}
BENCHMARK(BM_BuildThreeTags)->Unit(benchmark::kMillisecond);

void BM_RandomSeeksOnTag(benchmark::State &state) {
  Fixture &f = Table();
  AddTag(f.database, f.cursor, "ID", "ID");
  Fixture::Check(EngineSwitchCursorIndex(f.cursor, "BENCH.MDX", "ID", 0, 0), "ordering by tag ID");
  std::mt19937 random(3);
  std::vector<uint8_t> key(256), record(256);  // more than the 67-byte record
  EngineInitialiseRecordBuffer(f.cursor, key.data());
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRecords; ++i) {
      uint32_t id = 1 + random() % kRecords;
      EnginePutFieldValue(f.cursor, 1, key.data(), std::to_string(id).c_str());
      if (EngineOrdinal254(f.cursor, 1, 1, 0, key.data(), record.data()) != kEngOk ||
          std::atof(reinterpret_cast<const char *>(record.data() + 1)) != id) {
        state.SkipWithError("a seek missed its record");
        return;
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_RandomSeeksOnTag)->Unit(benchmark::kMillisecond);

}  // namespace
