// A rowset's walk over a Koral table of 100,000 records: a script opens the
// table through a Query and moves through every row with `next()`, reading
// `endOfSet` on each; the count of rows it saw is checked. The table is
// written once into a temporary folder that is the session's directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "data/engine/testing/koral_files.h"
#include "foundation/console_output.h"
#include "foundation/name_table.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/name_lookup.h"
#include "shell/startup.h"

namespace {

constexpr int kRecords = 100000;
CInterpreterHost host;

const char kWalk[] =
    "q = new Query(\"select * from walk\")\n"
    "r = q.rowset\n"
    "n = 0\n"
    "while (!r.endOfSet) {\n"
    "  n++\n"
    "  r.next()\n"
    "}\n"
    "public_result = n\n";

void WriteTable(const std::string &path) {
  std::vector<std::vector<std::string>> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    char amount[16];
    std::snprintf(amount, sizeof amount, "%8.2f", (i % 1000) / 4.0);
    records.push_back({"NAME" + std::to_string(i), amount});
  }
  std::ofstream(path, std::ios::binary) << KoralTableBytes({{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 8, 2}}, records);
}

void BM_RowsetWalk(benchmark::State &state) {
  SetConsoleSink([](const std::string &) {});
  for (auto _ : state) {
    if (!RunProgramSource(kWalk, "WALK.JS")) state.SkipWithError("the walk failed");
  }
  CVar value;
  CVar::Init(value);
  if (!EvaluateExpressionText("public_result", value) || value.w0.n != kRecords)
    state.SkipWithError("not every row was seen");
  CVar::Release(value);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_RowsetWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
  char folder[] = "/tmp/velmora-rowset-bench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) return 1;
  WriteTable(std::string(folder) + "/walk.dbf");
  StartRunTime(&host);
  EnsureVariable(InternNameCopy("public_result"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndRunTime();
  std::remove((std::string(folder) + "/walk.dbf").c_str());
  rmdir(folder);
  return 0;
}
