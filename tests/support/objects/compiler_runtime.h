// A test fixture for the script compiler: the value run time of
// ValueRuntimeTest plus the loaded-code table the compiler takes its buffers
// from and the compiler's message texts from the English resource library,
// with helpers that compile a source and list its p-code or catch its
// compile error (which ends the compile as the run-time error it raises).
#pragma once

#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "script/compiler/compile_error.h"
#include "script/compiler/compile_program.h"
#include "foundation/compiler_messages.h"
#include "script/compiler/disassembler.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/compiler/source_text_stream.h"
#include "script/compiler/loaded_code_table.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

#include <string>
#include <vector>

// The error a compile ended with: its number, argument text and line.
struct CompileFailure {
  int number = 0;
  std::string text;
  int32_t line = 0;
};

class CompilerRuntimeTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    InitLoadedCodeTable(0);
    library_ = LoadLibraryA("velm0009");
    ASSERT_NE(library_, nullptr);
    LoadCompilerMessages([this](int id) {
      char buffer[128];
      int n = LoadStringA(library_, static_cast<UINT>(id), buffer, sizeof buffer);
      return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
    });
  }

  void TearDown() override {
    FreeLoadedCodeTable();
    // The table reads its texts when first asked: it lets go of the library
    // before the library goes.
    LoadCompilerMessages([](int) { return std::string(); });
    if (library_) FreeLibrary(library_);
    ValueRuntimeTest::TearDown();
  }

  static std::vector<std::string> Lines(const std::string &source) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = source.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(source.substr(start, end - start));
    if (start < source.size()) lines.push_back(source.substr(start));
    return lines;
  }

  // Compiles a program in block mode into `blocks`; returns its public table.
  static std::vector<PublicEntry> CompileProgram(const std::string &source, CCompiledBlocks &blocks) {
    CSourceTextStream stream(source);
    return CompileProgramSource(stream, "TEST", &blocks);
  }

  // The listing of a program compiled in block mode: every block, then the
  // public names.
  static std::string ListProgram(const std::string &source) {
    CCompiledBlocks blocks;
    std::vector<PublicEntry> publics = CompileProgram(source, blocks);
    const std::vector<std::string> lines = Lines(source);
    std::string out;
    for (size_t b = 0; b < blocks.Blocks().size(); ++b) {
      const CCompiledBlocks::Block &block = blocks.Blocks()[b];
      out += "block " + std::to_string(b) + "\n";
      out += Disassemble({block.code.data(), block.code.size(), block.pool.data() + block.pool.size(),
                          block.pool.size(), &lines});
    }
    for (const PublicEntry &entry : publics)
      out += "public " + std::string(NameText(entry.nameId)) + " block " + std::to_string(entry.block) + " at " +
             std::to_string(entry.offset) + "\n";
    return out;
  }

  // The listing of a text compiled in memory mode.
  static std::string ListMemory(const std::string &source) {
    CCodeEmitter emitter;
    CompileMemoryText(source, emitter);
    const std::vector<std::string> lines = Lines(source);
    return Disassemble({emitter.CodeStart(), emitter.CodeSize(), emitter.BufferEnd(), emitter.PoolSize(), &lines});
  }

  // The compile error of a source (number 0 when it compiles).
  static CompileFailure FailureOf(const std::string &source, bool memory = false) {
    int number = RaisedError([&] {
      if (memory) {
        CCodeEmitter emitter;
        CompileMemoryText(source, emitter);
      } else {
        CCompiledBlocks blocks;
        CompileProgram(source, blocks);
      }
    });
    if (number == 0) return CompileFailure{};
    return CompileFailure{number, GetErrorText(), LastCompileErrorLine()};
  }

 private:
  HMODULE library_ = nullptr;
};
