// An expression index of 50,000 records built from a script: every key is
// computed on the virtual machine through the engine's index callbacks
// (upper(name) into a tag of the production index, and name + state into
// a single-index file), and seeks on the expression tag.
#include "data/engine/testing/koral_files.h"
#include "foundation/console_output.h"
#include "foundation/name_table.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/name_lookup.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int32_t kRecords = 50000;

CInterpreterHost host;

// A table of level 5 (a language driver in the header), which can hold tags.
std::string MembersTable() {
  std::vector<std::vector<std::string>> records;
  records.reserve(kRecords);
  for (int32_t i = 0; i < kRecords; ++i)
    records.push_back({"name" + std::to_string((i * 7919) % kRecords), i % 3 ? "NY" : "CA"});
  std::string bytes = KoralTableBytes({{"NAME", 'C', 12, 0}, {"STATE", 'C', 2, 0}}, records);
  bytes[29] = 0x01;
  return bytes;
}

void Run(benchmark::State &state, const char *prepare, const char *command, int64_t perIteration) {
  SetConsoleSink([](const std::string &) {});
  if (!RunCommandString("set safety off; set talk off; use members exclusive") || !RunCommandString(prepare)) {
    state.SkipWithError("the table did not open");
    return;
  }
  for (auto _ : state)
    if (!RunCommandString(command)) state.SkipWithError(command);
  state.counters["keys/s"] = benchmark::Counter(static_cast<double>(perIteration) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  RunCommandString("use");
}

void BM_ExpressionTagOfFiftyThousandRecords(benchmark::State &state) {
  Run(state, "go top", "index on upper(name) tag uname", kRecords);
}
void BM_ExpressionSingleIndexFile(benchmark::State &state) {
  Run(state, "go top", "index on name + state to namest", kRecords);
}
void BM_SeeksOnTheExpressionTag(benchmark::State &state) {
  Run(state, "index on upper(name) tag uname",
      "for (var i = 0; i < 5000; i++) { seek \"NAME\" + i; if (!found()) throw new Exception(\"missing\"); }", 5000);
}

}  // namespace

BENCHMARK(BM_ExpressionTagOfFiftyThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpressionSingleIndexFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SeeksOnTheExpressionTag)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
  char directory[] = "/tmp/index_expression_benchXXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 1;
  std::ofstream("members.dbf", std::ios::binary) << MembersTable();
  StartRunTime(&host);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndRunTime();
  for (const char *file : {"members.dbf", "MEMBERS.MDX", "members.mdx", "NAMEST.NDX", "namest.ndx"}) std::remove(file);
  if (chdir("/") == 0) rmdir(directory);
  return 0;
}
