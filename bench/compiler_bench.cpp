// The compiler's speed on large programs: a generated program file of 10,000,
// 25,000 and 50,000 lines compiled in block mode, blocks kept in memory. The
// time per line should stay the same as the program grows (items per second
// is lines per second). The source is shaped so that 50,000 lines still fit
// the 124 code blocks an object file can hold: most lines continue a long
// expression, every twentieth starts a statement inside an if or a loop.
#include "script/compiler/compile_program.h"
#include "foundation/name_table.h"
#include "objects/object_services.h"
#include "script/compiler/source_text_stream.h"
#include "foundation/string_heap.h"
#include "script/compiler/loaded_code_table.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string GenerateProgram(int lines) {
  std::string source;
  int line = 0;
  for (int unit = 0; line < lines; ++unit) {
    const std::string n = std::to_string(unit % 500);
    if (unit % 2 == 0) {
      source += "if (c" + n + " > " + std::to_string(unit % 7) + ") {\n";
    } else {
      source += "while (w" + n + " < 3) {\n";
    }
    source += "  x" + n + " = v" + n + "\n";
    line += 2;
    for (int term = 0; term < 16 && line < lines - 1; ++term, ++line)
      source += term % 2 ? "    - " + std::to_string(term) + "\n" : "    + v" + std::to_string(term) + "\n";
    source += "}\n";
    ++line;
  }
  return source;
}

void BM_CompileProgram(benchmark::State &state) {
  InstallObjectServices();
  InitStringHeaps();
  InitNameTable();
  InitLoadedCodeTable(0);
  const int lines = static_cast<int>(state.range(0));
  const std::string source = GenerateProgram(lines);
  size_t blocks = 0;
  for (auto _ : state) {
    CSourceTextStream stream(source);
    CCompiledBlocks output;
    std::vector<PublicEntry> publics = CompileProgramSource(stream, "BENCH", &output);
    blocks = output.Blocks().size();
    benchmark::DoNotOptimize(publics);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["blocks"] = static_cast<double>(blocks);
  FreeLoadedCodeTable();
  FreeNameTable();
  FreeStringHeaps();
}
BENCHMARK(BM_CompileProgram)->Arg(10000)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
