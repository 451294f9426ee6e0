// A Koral table of 100,000 records walked and changed from a script: a loop
// of SKIPs reading a field, COUNT with a condition, and REPLACE ALL writing
// every record. Each run goes through the whole work-area path a script
// takes (commands, field references, the table driver, the engine library).
#include "data/engine/testing/koral_files.h"
#include "foundation/console_output.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/name_lookup.h"
#include "foundation/name_table.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int32_t kRecords = 100000;

CInterpreterHost host;

std::string PeopleTable() {
  std::vector<std::vector<std::string>> records;
  records.reserve(kRecords);
  for (int32_t i = 0; i < kRecords; ++i) {
    std::string age = std::to_string(i % 90);
    records.push_back({"name" + std::to_string(i), i % 3 ? "NY" : "CA", std::string(6 - age.size(), ' ') + age});
  }
  return KoralTableBytes({{"NAME", 'C', 12, 0}, {"STATE", 'C', 2, 0}, {"AGE", 'N', 6, 0}}, records);
}

void Run(benchmark::State &state, const char *command, const char *open = "use people") {
  SetConsoleSink([](const std::string &) {});
  if (!RunCommandString(open)) {
    state.SkipWithError("the table did not open");
    return;
  }
  for (auto _ : state)
    if (!RunCommandString(command)) state.SkipWithError(command);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(kRecords) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
  RunCommandString("use");
}

void BM_SkipLoopReadingAField(benchmark::State &state) {
  Run(state, "go top; public_total = 0; while (!eof()) { public_total += age; skip }");
}
void BM_CountWithACondition(benchmark::State &state) { Run(state, "count for state = \"CA\" to public_total"); }
void BM_ReplaceAllExclusive(benchmark::State &state) {
  Run(state, "replace age with age + 1 all", "use people exclusive");
}
void BM_ReplaceAllShared(benchmark::State &state) { Run(state, "replace age with age + 1 all"); }

}  // namespace

BENCHMARK(BM_SkipLoopReadingAField)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CountWithACondition)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAllExclusive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAllShared)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
  char directory[] = "/tmp/table_scan_benchXXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 1;
  std::ofstream("people.dbf", std::ios::binary) << PeopleTable();
  StartRunTime(&host);
  EnsureVariable(InternNameCopy("public_total"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndRunTime();
  std::remove("people.dbf");
  if (chdir("/") == 0) rmdir(directory);
  return 0;
}
