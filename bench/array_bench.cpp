// The Array class's sort on 100,000 rows of two columns, keyed by whole
// numbers and by texts in a scrambled order, run as the script call
// a.sort(). Every comparison goes through the comparison of script values
// (two cells pushed, compared, dropped), so this is what a script pays for
// a large sort. The rows are scrambled again, untimed, before each run.
#include "objects/fixed_array.h"
#include "foundation/interface_ids.h"
#include "foundation/console_output.h"
#include "foundation/name_table.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/name_lookup.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int32_t kRows = 100000;

CInterpreterHost host;

CFixedArray *MakeArray() {
  if (!RunCommandString("public_rows = new Array(100000, 2)")) return nullptr;
  CVar *cell = NameVariable(LookupName("public_rows"));
  return static_cast<CFixedArray *>(cell->w0.object->GetInterface(IID_Self));
}

// Row i gets the key (i * 7919) mod 100,000 (a permutation), as a number or
// as its text, and i in its second column.
void Scramble(CFixedArray &array, bool texts) {
  for (int32_t i = 0; i < kRows; ++i) {
    const int32_t key = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % kRows);
    CVar &cell = *array.ElementAt(2 * i + 1);
    if (texts)
      CVar::SetCString(cell, ("key" + std::to_string(key)).c_str());
    else
      CVar::SetInt(cell, key);
    CVar::SetInt(*array.ElementAt(2 * i + 2), i);
  }
}

void SortRows(benchmark::State &state, bool texts) {
  SetConsoleSink([](const std::string &) {});
  CFixedArray *array = MakeArray();
  if (!array) {
    state.SkipWithError("no array");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    Scramble(*array, texts);
    state.ResumeTiming();
    if (!RunCommandString("public_rows.sort()")) state.SkipWithError("the sort failed");
  }
  if (!texts && array->ElementAt(2 * (kRows - 1) + 1)->w0.n != kRows - 1) state.SkipWithError("not sorted");
  state.counters["rows"] = kRows;
  RunCommandString("public_rows = false");
}

void BM_SortNumberKeys(benchmark::State &state) { SortRows(state, false); }
void BM_SortTextKeys(benchmark::State &state) { SortRows(state, true); }

}  // namespace

BENCHMARK(BM_SortNumberKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortTextKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
  StartRunTime(&host);
  EnsureVariable(InternNameCopy("public_rows"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndRunTime();
  return 0;
}
