// Fuzz target: the lexer, parsers and emitter on any source, as a program
// file in block mode and as a command text in memory mode. What the compiler
// makes of a program must pass the loader's code check: the check and the
// compiler must agree on every instruction's stack effect.
#include "fuzz/fuzz_runtime.h"
#include "script/compiler/code_emitter.h"
#include "script/compiler/compile_program.h"
#include "script/compiler/source_text_stream.h"
#include "script/compiler/code_verifier.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzRuntime();
  const std::string text(reinterpret_cast<const char *>(data), size);
  RunFuzzInput([&] {
    CSourceTextStream source(text);
    CCompiledBlocks blocks;
    const std::vector<PublicEntry> publics = CompileProgramSource(source, "FUZZ", &blocks);
    std::vector<CodeBlockImage> images;
    for (const CCompiledBlocks::Block &block : blocks.Blocks())
      images.push_back({block.code.data(), block.code.size(), block.pool.data(), block.pool.size()});
    std::vector<CodeEntry> entries{{0, 0}};
    for (const PublicEntry &entry : publics) entries.push_back({entry.block, entry.offset, true});
    if (!VerifyProgramCode(images, entries)) {
      std::fprintf(stderr, "the code check refuses the compiler's code\n");
      std::abort();
    }
  });
  RunFuzzInput([&] {
    CCodeEmitter emitter;
    CompileMemoryText(text, emitter);
  });
  return 0;
}
