// SORT at size: 100,000 records (NAME in mixed case with many repeats,
// AMOUNT with ties) sorted on NAME without regard to case and AMOUNT
// descending, with 1 MB of sort memory so that runs spill to scratch files.
// Every run checks the sorted table against a stable in-memory sort of the
// same records. The engine is loaded as the system loads it, through the
// kernel layer's module loader, and its operations found by ordinal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/ordinals.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/module.h"

namespace {

constexpr uint32_t kRecords = 100000;
constexpr size_t kNameWidth = 20;

struct Engine {
  HMODULE module = LoadLibraryA("CORDA32.DLL");
  template <class F>
  F *Op(uint16_t ordinal) {
    return reinterpret_cast<F *>(GetProcAddress(module, reinterpret_cast<LPCSTR>(uintptr_t(ordinal))));
  }
  template <class F>
  F *ByName(const char *name) {
    return reinterpret_cast<F *>(GetProcAddress(module, name));
  }
};
#define OP(name) engine.Op<decltype(name)>(kOrd##name)

void Check(ENGResult r, const char *what) {
  if (r != kEngOk) {
    std::fprintf(stderr, "%s failed: 0x%04X\n", what, r);
    std::abort();
  }
}

std::string Upper(std::string s) {
  for (char &c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

struct Fixture {
  Engine engine;
  std::string folder;
  ENGHandle database = 0;
  std::vector<std::string> records, expected;

  Fixture() {
    if (!engine.module) {
      std::fprintf(stderr, "CORDA32.DLL must sit beside the benchmark\n");
      std::abort();
    }
    char name[] = "/tmp/velmora-sort-bench-XXXXXX";
    folder = mkdtemp(name);
    std::ofstream(folder + "/engine.cfg") << "[ENGINE]\nSORT MB=1\n";
    EngineEnvironment environment{};
    std::string here = *LinuxPathToWindowsName(folder);
    std::string configuration = *LinuxPathToWindowsName(folder + "/engine.cfg");
    std::strncpy(environment.workingDirectory, here.c_str(), sizeof environment.workingDirectory - 1);
    std::strncpy(environment.configurationFile, configuration.c_str(), sizeof environment.configurationFile - 1);
    Check(engine.ByName<decltype(QriInitFn)>("QriInitFn")(300, &environment), "starting the engine");
    Check(OP(EngineOrdinal1073)(4, nullptr, &database), "the standard database");
    EngineFieldDescriptor fields[2] = {};
    std::strcpy(fields[0].name, "NAME"), fields[0].type = 513, fields[0].units1 = kNameWidth;
    std::strcpy(fields[1].name, "AMOUNT"), fields[1].type = 514, fields[1].units1 = 8, fields[1].units2 = 2;
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "PEOPLE");
    t.fieldCount = 2;
    t.fields = fields;
    Check(OP(EngineCreateTable)(database, 0, &t), "creating PEOPLE");
    ENGHandle cursor = 0;
    Check(OP(EngineOpenTableCursor)(database, "PEOPLE", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &cursor),
          "opening PEOPLE");
    const char *names[] = {"smith", "Smith", "jones", "Adams", "adams", "Zeta", "baker", "BAKER", "o'hara", "Lee"};
    std::mt19937 random(3);
    std::string block;
    for (uint32_t n = 0; n < kRecords; ++n) {
      std::string name = names[random() % 10] + std::to_string(random() % 50);
      name.resize(kNameWidth, ' ');
      char amount[16];
      std::snprintf(amount, sizeof amount, "%8.2f", double(int(random() % 4001) - 2000) / 4);
      records.push_back(" " + name + amount);
      block += records.back();
      if (n % 1000 == 999) {
        Check(OP(EngineOrdinal49)(cursor, 1000, block.data()), "appending");
        block.clear();
      }
    }
    Check(OP(EngineCloseHandle)(&cursor), "closing PEOPLE");
    expected = records;
    std::stable_sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
      std::string x = Upper(a.substr(1, kNameWidth)), y = Upper(b.substr(1, kNameWidth));
      return x != y ? x < y : std::stod(a.substr(1 + kNameWidth)) > std::stod(b.substr(1 + kNameWidth));
    });
  }
  ~Fixture() {
    engine.ByName<decltype(QriExit)>("QriExit")();
    std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
  }

  bool SortedEqualsExpected() {
    ENGHandle cursor = 0;
    Check(OP(EngineOpenTableCursor)(database, "SORTED", nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &cursor),
          "opening SORTED");
    std::string r(records[0].size(), '\0');
    size_t n = 0;
    bool equal = true;
    while (OP(EngineFetchNextRecord)(cursor, 0, r.data(), nullptr) == kEngOk)
      equal = equal && n < expected.size() && r == expected[n++];
    OP(EngineCloseHandle)(&cursor);
    return equal && n == expected.size();
  }
};

void BM_SortSpilled(benchmark::State &state) {
  static Fixture f;
  Engine &engine = f.engine;
  uint16_t fields[] = {1, 2}, caseless[] = {1, 0}, descending[] = {0, 1};
  for (auto _ : state) {
    state.PauseTiming();
    OP(EngineDeleteTable)(f.database, "SORTED", nullptr);  // the last run's table (none at first)
    state.ResumeTiming();
    Check(OP(EngineOrdinal865)(f.database, "PEOPLE", 0, "SORTED", 2, fields, caseless, descending), "sorting");
    state.PauseTiming();
    if (!f.SortedEqualsExpected()) state.SkipWithError("the sorted table differs from the in-memory sort");
    state.ResumeTiming();
  }
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_SortSpilled)->Unit(benchmark::kMillisecond);

}  // namespace

// The next sources of a unity build share this translation unit.
#undef OP
