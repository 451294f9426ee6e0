// vdis: compiles a script source file and prints its p-code, block by block,
// with opcode names, operands, constants and the source lines that statements
// end on. Block mode (the default) compiles the file as a program file;
// --memory compiles it as a command text in one in-memory buffer.
//
//   vdis [--memory] file
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "foundation/runtime_mode.h"
#include "objects/object_services.h"
#include "script/compiler/code_emitter.h"
#include "script/compiler/compile_error.h"
#include "script/compiler/compile_program.h"
#include "foundation/compiler_messages.h"
#include "script/compiler/disassembler.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/compiler/source_text_stream.h"
#include "foundation/string_heap.h"
#include "script/compiler/loaded_code_table.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    } else {
      line += c == '\t' ? ' ' : c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string ResourceText(HMODULE library, int id) {
  char buffer[256];
  int n = library ? LoadStringA(library, static_cast<UINT>(id), buffer, sizeof buffer) : 0;
  return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

int main(int argc, char **argv) {
  bool memory = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--memory")
      memory = true;
    else if (path.empty())
      path = arg;
    else
      path.clear(), argc = 0;
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: vdis [--memory] file\n");
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "vdis: cannot open %s\n", path.c_str());
    return 1;
  }
  std::stringstream content;
  content << file.rdbuf();
  const std::string text = content.str();
  const std::vector<std::string> lines = SplitLines(text);

  HMODULE library = LoadLibraryA("velm0009");
  LoadCompilerMessages([library](int id) { return ResourceText(library, id); });
  InstallObjectServices();
  InitStringHeaps();
  InitNameTable();
  InitLoadedCodeTable(0);
  int status = 0;
  // A compile error ends the compile as a run-time error does a nested run:
  // with the error word and text left for the listing's message.
  SetRuntimeReady(true);
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeEndRunOnError;
  try {
    if (memory) {
      CCodeEmitter emitter;
      CompileMemoryText(text, emitter);
      std::printf("memory code (%u bytes of code, %u of constants)\n", emitter.CodeSize(), emitter.PoolSize());
      std::fputs(Disassemble({emitter.CodeStart(), emitter.CodeSize(), emitter.BufferEnd(), emitter.PoolSize(), &lines})
                     .c_str(),
                 stdout);
    } else {
      CSourceTextStream source(text);
      CCompiledBlocks blocks;
      std::vector<PublicEntry> publics = CompileProgramSource(source, BaseName(path), &blocks);
      for (size_t b = 0; b < blocks.Blocks().size(); ++b) {
        const CCompiledBlocks::Block &block = blocks.Blocks()[b];
        std::printf("block %zu (%zu bytes of code, %zu of constants)\n", b, block.code.size(), block.pool.size());
        std::fputs(Disassemble({block.code.data(), block.code.size(), block.pool.data() + block.pool.size(),
                                block.pool.size(), &lines})
                       .c_str(),
                   stdout);
      }
      for (const PublicEntry &entry : publics)
        std::printf("public %s: block %u at %04X\n", NameText(entry.nameId), entry.block, entry.offset);
    }
  } catch (const CEndIntExecException &) {
    std::string message = ResourceText(library, 10000 + GetErrorWord());
    std::fprintf(stderr, "%s(%d): error %d: %s%s%s\n", path.c_str(), LastCompileErrorLine(), GetErrorWord(),
                 message.c_str(), GetErrorText().empty() ? "" : ": ", GetErrorText().c_str());
    status = 1;
  }
  FreeLoadedCodeTable();
  FreeNameTable();
  FreeStringHeaps();
  if (library) FreeLibrary(library);
  return status;
}
