// The preprocessor's speed on large program files: a generated source of
// 10,000 and 50,000 lines with comments, conditions and macros (object-like
// and with arguments) preprocessed into its temporary file and read back
// through the compiler's source stream. The time per line should stay the
// same as the file grows (items per second is lines per second).
#include "foundation/text_file_stream.h"
#include "script/compiler/preprocessor.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string GenerateSource(int lines) {
  std::string source = "#define LIMIT 100\n#define SQ(x) ((x) * (x))\n#define MIX(a, b) SQ(a) + SQ(b) + LIMIT\n";
  for (int line = 10; line < lines + 7; ++line) {
    switch (line % 10) {
      case 0: source += "// a comment line\n"; break;
      case 1: source += "#ifdef LIMIT\n"; break;
      case 5: source += "#endif\n"; break;
      case 7: source += "total = MIX(value" + std::to_string(line) + ", 2); /* inline */\n"; break;
      default: source += "value" + std::to_string(line) + " = SQ(LIMIT - " + std::to_string(line % 97) + ");\n";
    }
  }
  return source;
}

void BM_PreprocessFile(benchmark::State &state) {
  char folder[] = "/tmp/velmora-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("TMP", folder, 1);
  const int lines = static_cast<int>(state.range(0));
  const std::string name = std::string(folder) + "/bench.js";
  std::ofstream(name, std::ios::binary) << GenerateSource(lines);
  std::vector<char> buffer(4097);
  for (auto _ : state) {
    CPreProcessor preprocessor;
    const char *temp = preprocessor.PreprocessFile(name.c_str(), nullptr);
    std::unique_ptr<ITextFileStream> stream = NewSourceTextFileStream();
    stream->Open(temp, 0x40, nullptr);
    for (;;) {
      stream->ReadLine(buffer.data(), (UINT)buffer.size());
      if (stream->IsEof()) break;
    }
    stream->Close();
  }
  state.SetItemsProcessed(state.iterations() * lines);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PreprocessFile)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
