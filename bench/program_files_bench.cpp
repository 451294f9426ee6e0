// Program files by the directory: 200 generated programs (functions, a
// class, loops and strings, about 60 lines each) are compiled with the
// COMPILE command into their object files, then run one after another as DO
// runs them, from the object files while they are current, and finally
// compiled and run by DO with no object file there yet; and the loader alone:
// each object file read, its code checked and its first block loaded, as DO
// does before it runs a program. The "items_per_second" counter is program
// files per second.
#include "foundation/runtime_settings.h"
#include "foundation/console_output.h"
#include "script/compiler/compile_command.h"
#include "script/compiler/object_file_reader.h"
#include "script/compiler/block_record.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/program_files.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kPrograms = 200;

CInterpreterHost host;
std::string folder;
std::vector<std::string> programs;

std::string ProgramSource(int n) {
  std::string s = "// generated program " + std::to_string(n) + "\n";
  s += "class Counter" + std::to_string(n) + " {\n  this.count = 0\n  function add(k) { this.count += k }\n}\n";
  for (int f = 0; f < 6; ++f) {
    s += "function f" + std::to_string(n) + "_" + std::to_string(f) + "(a, b) {\n";
    s += "  var t = 0\n  for (i = 0; i < a; i++) {\n    t = t + i * b\n  }\n";
    s += "  if (t > 100) {\n    t = t % 100\n  } else {\n    t = t + 1\n  }\n  return t\n}\n";
  }
  s += "total = 0\n";
  for (int f = 0; f < 6; ++f) s += "total = total + f" + std::to_string(n) + "_" + std::to_string(f) + "(5, 3)\n";
  s += "label = \"program \" + " + std::to_string(n) + " + \": \" + total\n";
  return s;
}

void RemoveObjectFiles() {
  DIR *dir = opendir(folder.c_str());
  std::vector<std::string> objects;
  while (dirent *entry = dir ? readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    if (name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".jo") == 0) objects.push_back(name);
  }
  if (dir) closedir(dir);
  for (const std::string &name : objects) std::remove((folder + "/" + name).c_str());
}

// Runs every program by DO; false when one failed.
bool RunAll() {
  for (const std::string &program : programs)
    if (!RunProgramFile(program)) return false;
  FreeUnusedPrograms();
  return true;
}

void BM_CompileDirectory(benchmark::State &state) {
  CompileRequest request;
  request.files = {folder + "/*.js"};
  for (auto _ : state) CompileFiles(request);
  state.SetItemsProcessed(state.iterations() * kPrograms);
}

void BM_RunFromObjectFiles(benchmark::State &state) {
  CompileRequest request;
  request.files = {folder + "/*.js"};
  CompileFiles(request);
  for (auto _ : state)
    if (!RunAll()) state.SkipWithError("a program failed");
  state.SetItemsProcessed(state.iterations() * kPrograms);
}

void BM_LoadObjectFiles(benchmark::State &state) {
  CompileRequest request;
  request.files = {folder + "/*.js"};
  CompileFiles(request);
  for (auto _ : state) {
    for (const std::string &program : programs) {
      ProgramLoadArea area;
      if (LoadProgramBlock(-1, program.c_str(), true, area) != 0) state.SkipWithError("a program was refused");
      for (BlockRecord &block : area.blocks) UnloadBlock(block);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPrograms);
}

void BM_CompileAndRunByDo(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    RemoveObjectFiles();
    state.ResumeTiming();
    if (!RunAll()) state.SkipWithError("a program failed");
  }
  state.SetItemsProcessed(state.iterations() * kPrograms);
}

}  // namespace

BENCHMARK(BM_CompileDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunFromObjectFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadObjectFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileAndRunByDo)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  char pattern[] = "/tmp/velmora-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  folder = pattern;
  for (int n = 0; n < kPrograms; ++n) {
    const std::string path = folder + "/prog" + std::to_string(n) + ".js";
    std::ofstream(path) << ProgramSource(n);
    programs.push_back(path);
  }
  StartRunTime(&host);
  SetConsoleSink([](const std::string &) {});
  // Nobody is there to answer whether an object file may be replaced.
  GetRuntimeSettings().safety = false;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndRunTime();
  RemoveObjectFiles();
  for (const std::string &program : programs) std::remove(program.c_str());
  rmdir(folder.c_str());
  return 0;
}
