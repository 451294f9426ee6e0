// The interpreter's speed on small programs, each run as a program file
// compiled in memory: recursive fib(27), a loop of 10 million iterations of
// integer arithmetic, the building of a string one character at a time,
// element access on an Array of 1,000 elements, and the building of a 1 MB
// string from 1 KB pieces and from 64-byte parts that String methods cut.
// Every allocation through
// operator new is counted: the "allocs/iter" counter of the loop shows that
// the dispatch loop allocates nothing per instruction; the others allocate
// only what their operations make (the `arguments` object of each named
// call, each new string).
#include "foundation/console_output.h"
#include "foundation/name_table.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/name_lookup.h"
#include "shell/startup.h"
#include "tests/support/platform/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

CInterpreterHost host;

// Runs the program once per iteration; the result variable is checked.
void RunScript(benchmark::State &state, const std::string &source, const char *result, const char *expected,
               double iterationsPerRun) {
  SetConsoleSink([](const std::string &) {});
  uint64_t before = 0, after = 0;
  for (auto _ : state) {
    before = allocationCount.load();
    if (!RunProgramSource(source, "BENCH.JS")) state.SkipWithError("the program failed");
    after = allocationCount.load();
  }
  CVar value;
  CVar::Init(value);
  if (!EvaluateExpressionText(result, value)) {
    state.SkipWithError("no result");
  } else {
    CVar text;
    CVar::Init(text);
    std::string shown = CVar::IsStringTag(value.tag) ? std::to_string(CVar::TextRecordOf(value)->length)
                                                      : std::to_string(value.w0.n);
    if (shown != expected) state.SkipWithError(("result " + shown + ", expected " + expected).c_str());
  }
  CVar::Release(value);
  state.counters["allocs/iter"] = static_cast<double>(after - before) / iterationsPerRun;
}

void BM_Fib27(benchmark::State &state) {
  RunScript(state,
            "function fib(n) {\n"
            "  if (n < 2) return n\n"
            "  return fib(n - 1) + fib(n - 2)\n"
            "}\n"
            "public_result = fib(27)\n",
            "public_result", "196418", 1);
}

void BM_ArithmeticLoop(benchmark::State &state) {
  RunScript(state,
            "x = 0\n"
            "for (i = 0; i < 10000000; i++) {\n"
            "  x = x + i % 7 * 3 - (i & 3)\n"
            "}\n"
            "public_result = x\n",
            "public_result", "74999982", 10000000);
}

void BM_StringBuilding(benchmark::State &state) {
  RunScript(state,
            "s = \"\"\n"
            "for (i = 0; i < 20000; i++) {\n"
            "  s += \"x\"\n"
            "}\n"
            "public_result = s\n",
            "public_result", "20000", 20000);
}

// 1024 pieces of 1 KB appended: each append copies the text so far.
void BM_StringBuilding1MB(benchmark::State &state) {
  RunScript(state,
            "piece = new StringEx(\"\").replicate(\"0123456789abcdef\", 64)\n"
            "s = \"\"\n"
            "for (i = 0; i < 1024; i++) {\n"
            "  s += piece\n"
            "}\n"
            "public_result = s\n",
            "public_result", "1048576", 1024);
}

// 16384 parts of 64 bytes, each cut from a text and upper-cased by String
// methods, gathered 16 to a line of 1 KB and the lines appended.
void BM_StringMethods1MB(benchmark::State &state) {
  RunScript(state,
            "text = \"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789\""
            " + \"abcdefghijklmnopqrstuvwxyz0123456789\"\n"
            "s = \"\"\n"
            "for (i = 0; i < 1024; i++) {\n"
            "  line = \"\"\n"
            "  for (k = 0; k < 16; k++) line += text.substring(k, k + 64).toUpperCase()\n"
            "  s += line\n"
            "}\n"
            "public_result = s\n",
            "public_result", "1048576", 16384);
}

void BM_ElementAccess(benchmark::State &state) {
  RunScript(state,
            "for (j = 0; j < 1000; j++) elements[j] = j\n"
            "t = 0\n"
            "for (i = 0; i < 1000000; i++) {\n"
            "  elements[i % 1000] = i\n"
            "  t = t + elements[i * 7 % 1000] % 10\n"
            "}\n"
            "public_result = t\n",
            "public_result", "4500000", 1000000);
}

}  // namespace

BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ElementAccess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StringBuilding1MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StringMethods1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
  StartRunTime(&host);
  // The variables the programs leave their results in, and the array whose
  // elements the last one uses, are made here: a program's own variables go
  // with it.
  for (const char *name : {"public_result", "elements"}) EnsureVariable(InternNameCopy(name));
  if (!RunCommandString("elements = new Array(1000)")) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndRunTime();
  return 0;
}
