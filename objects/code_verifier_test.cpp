// The load-time check of code blocks: everything the compiler makes passes
// it, blocks with one damaged instruction fail it, and object files damaged
// on disk end in a clean error when they are run.
#include "script/compiler/code_verifier.h"

#include "foundation/runtime_error.h"
#include "foundation/stored_cell.h"
#include "script/compiler/opcodes.h"
#include "script/vm/registers.h"
#include "tests/support/objects/compiler_runtime.h"
#include "tests/support/objects/program_files_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

static_assert(kVerifiedStackCells == kValueStackCells, "the code check knows the value stack's size");

fs::path SourceDir() {
  const char *root = std::getenv("VELMORA_TEST_SOURCE_DIR");
  return fs::path(root ? root : ".");
}

// One block as a program entered at its start.
bool Verify(const std::vector<uint8_t> &code, const std::vector<uint8_t> &pool) {
  return VerifyProgramCode({{code.data(), code.size(), pool.data(), pool.size()}}, {{0, 0}});
}

class CodeVerifierTest : public CompilerRuntimeTest {
 protected:
  // The blocks of a program compiled from `source` pass the check.
  void ExpectCompiledProgramPasses(const std::string &source, const std::string &name) {
    CCompiledBlocks blocks;
    std::vector<PublicEntry> publics;
    const int error = RaisedError([&] { publics = CompileProgram(source, blocks); });
    if (error) return;  // sources that do not compile make no blocks to check
    std::vector<CodeBlockImage> images;
    for (const CCompiledBlocks::Block &block : blocks.Blocks())
      images.push_back({block.code.data(), block.code.size(), block.pool.data(), block.pool.size()});
    std::vector<CodeEntry> entries{{0, 0}};
    for (const PublicEntry &entry : publics) entries.push_back({entry.block, entry.offset, true});
    EXPECT_TRUE(VerifyProgramCode(images, entries)) << name;
  }
};

TEST_F(CodeVerifierTest, EveryBlockTheCompilerMakesPasses) {
  int checked = 0;
  for (const fs::path &folder : {SourceDir() / "script" / "compiler" / "testdata", SourceDir() / "samples"}) {
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".js" || name.find(".mem.") != std::string::npos) continue;
      ExpectCompiledProgramPasses(TempDir::read(entry.path().string()), name);
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
  // Values kept on the stack across statements: a with object, a for-in
  // enumerator, a switch value, across a block boundary too.
  std::string across = "with (o) {\n  for (k in o) {\n    switch (k) {\n      case 1:\n        ? k\n    }\n";
  for (int i = 0; i < 400; ++i) across += "    x" + std::to_string(i) + " = k + " + std::to_string(i) + "\n";
  across += "  }\n}\n";
  ExpectCompiledProgramPasses(across, "across blocks");
  std::string cases = "switch (k) {\n";
  for (int i = 0; i < 300; ++i) cases += "  case " + std::to_string(i) + ":\n    x = k * " + std::to_string(i) + " + y\n";
  cases += "  default:\n    x = 0\n}\n";
  ExpectCompiledProgramPasses(cases, "switch across blocks");
  ExpectCompiledProgramPasses("extern int f(int, char*) lib.so\ne = {|a, b| {|| a + b}}\n? e(1, 2)\n", "extern");
}

// A tiny block: `? 1, 2` as the compiler emits it, with a constant pool of
// one integer, then each damage that once read outside the stack or the
// block.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

TEST_F(CodeVerifierTest, DamagedInstructionsAreRefused) {
  std::vector<uint8_t> pool(kStoredCellSize, 0);
  pool[kStoredCellSize - 4] = TAG_INT;
  struct Case {
    const char *what;
    std::vector<uint8_t> code;
    bool passes;
  };
  const Case cases[] = {
      {"intact print list", Words({OP_PUSH_INT16, 1, OP_PUSH_CONST, 20, OP_PUSH_INT16, 2, OP_PRINT_LIST, 1, 1, OP_END, 0}), true},
      {"print list counting more values than the stack holds",
       Words({OP_PUSH_INT16, 1, OP_PUSH_CONST, 20, OP_PUSH_INT16, 3, OP_PRINT_LIST, 1, 1, OP_END, 0}), false},
      {"print list whose count is no number the code pushed",
       Words({OP_PUSH_INT16, 1, OP_PUSH_CONST, 20, OP_PRINT_LIST, 1, 1, OP_END, 0}), false},
      {"intact call", Words({OP_PUSH_FUNC_REF, 0, OP_PUSH_CONST, 20, OP_PUSH_INT16, 1, OP_CALL, OP_EXPR_STMT, 1, OP_END, 0}), true},
      {"call with more arguments than pushed",
       Words({OP_PUSH_FUNC_REF, 0, OP_PUSH_CONST, 20, OP_PUSH_INT16, 9, OP_CALL, OP_EXPR_STMT, 1, OP_END, 0}), false},
      {"call with a negative argument count",
       Words({OP_PUSH_FUNC_REF, 0, OP_PUSH_INT16, 0xFFFF, OP_CALL, OP_EXPR_STMT, 1, OP_END, 0}), false},
      {"intact parameters", Words({OP_PUSH_NAME_INDEX, 3, OP_PUSH_INT16, 1, OP_BIND_PARAMETERS, 0, 1, OP_END, 0}), true},
      {"parameters counting more names than pushed",
       Words({OP_PUSH_NAME_INDEX, 3, OP_PUSH_INT16, 2, OP_BIND_PARAMETERS, 0, 1, OP_END, 0}), false},
      {"a parameter name that is no name operand",
       Words({OP_PUSH_INT16, 3, OP_PUSH_INT16, 1, OP_BIND_PARAMETERS, 0, 1, OP_END, 0}), false},
      {"a binary operator on one value", Words({OP_PUSH_CONST, 20, OP_ADD, OP_EXPR_STMT, 1, OP_END, 0}), false},
      {"a jump into the middle of an instruction", Words({OP_JUMP, 6, OP_PUSH_INT16, 1, OP_END, 0}), false},
      {"a jump past the code", Words({OP_JUMP, 8, OP_END, 0}), false},
      {"paths meeting with a value the later code needs on one only",
       Words({OP_PUSH_CONST, 20, OP_JUMP_IF_FALSE, 12, OP_PUSH_CONST, 20, OP_PUSH_CONST, 20, OP_ADD, OP_EXPR_STMT, 1,
              OP_END, 0}),
       false},
      // The push limit stops it at run time.
      {"a loop that pushes on every round",
       Words({OP_PUSH_CONST, 20, OP_PUSH_CONST, 20, OP_LOOP_IF_FALSE, 0, 0, 1, OP_END, 0}), true},
      // The interpreter goes on at the byte offset: an odd one is inside an
      // instruction even where half of it names one's start.
      {"a forward jump", Words({OP_JUMP, 4, OP_END, 0, OP_END, 0}), true},
      {"a jump to an odd offset", Words({OP_JUMP, 5, OP_END, 0, OP_END, 0}), false},
      {"a statement jump to an odd offset", Words({OP_JUMP_STMT, 9, 0, 1, OP_END, 0, OP_END, 0}), false},
      // Only the jumps that run the break check may lead back.
      {"a jump back that runs no break check", Words({OP_PUSH_INT16, 1, OP_JUMP, 0, OP_END, 0}), false},
      {"a conditional jump back that runs no break check",
       Words({OP_PUSH_CONST, 20, OP_JUMP_IF_FALSE, 0, OP_END, 0}), false},
      // The clauses, handlers and ends of a try act on its open record.
      {"a catch handler's store outside any try",
       Words({OP_PUSH_VAR_REF, 0, OP_CATCH_STORE, 1, OP_END, 0}), false},
      {"a finally block outside any try", Words({OP_FINALLY_BEGIN, 1, OP_FINALLY_END, OP_END, 0}), false},
      {"a clause outside any try", Words({OP_CATCH_CLAUSE, 0, 0, 8, OP_END, 0}), false},
      {"a try ended twice", Words({OP_TRY, 1, OP_TRY_END, 1, OP_TRY_END, 1, OP_END, 0}), false},
      {"a try opened and ended", Words({OP_TRY, 1, OP_TRY_END, 1, OP_END, 0}), true},
      {"paths meeting with different tries open",
       Words({OP_PUSH_CONST, 20, OP_JUMP_IF_FALSE, 12, OP_TRY, 1, OP_END, 0}), false},
      {"a constant outside the pool", Words({OP_PUSH_CONST, 40, OP_EXPR_STMT, 1, OP_END, 0}), false},
      {"an opcode outside the table", Words({200, OP_END, 0}), false},
      {"an instruction cut by the block's end", Words({OP_END, 0, OP_PUSH_INT16}), false},
      {"a call stub, which only code in memory holds", Words({OP_CALL_STUB, 0, 0, OP_END, 0}), false},
      {"a far jump to a block that does not exist", Words({OP_JUMP_FAR, 0, 5, 1, OP_END, 0}), false},
      {"a catch handler outside the block", Words({OP_TRY, 1, OP_CATCH_CLAUSE, 0, 0, 40, OP_END, 0}), false},
  };
  for (const Case &c : cases) EXPECT_EQ(Verify(c.code, pool), c.passes) << c.what;
}

// A function's entry in the public table lies just after its header; one
// that names any other instruction would start the function's code in the
// middle, with an empty frame and no try open.
TEST_F(CodeVerifierTest, FunctionEntriesFollowTheirHeader) {
  const std::vector<uint8_t> pool;
  // The program ends; f binds no parameters and returns.
  const std::vector<uint8_t> code =
      Words({OP_END, 0, OP_FUNCTION_HEADER, 0, 1, OP_PUSH_INT16, 0, OP_BIND_PARAMETERS, 0, 1, OP_RETURN, 1});
  const CodeBlockImage image{code.data(), code.size(), pool.data(), pool.size()};
  struct Case {
    uint16_t offset;
    bool passes;
  };
  for (const Case &c : {Case{10, true}, Case{4, false}, Case{14, false}, Case{11, false}})
    EXPECT_EQ(VerifyProgramCode({image}, {{0, 0}, {0, c.offset, true}}), c.passes) << c.offset;
}

TEST_F(CodeVerifierTest, CodeBlockBodiesMustEndAndKeepTheirJumpsInside) {
  std::vector<uint8_t> pool(kStoredCellSize + 2, 0);
  pool[0] = 'x';  // the text "x" and its NUL, then its cell
  pool[2 + 16] = TAG_STRING;
  pool[2 + 8] = 1;  // its length
  // b = {|| 1}: the source text, a jump over the body, OP_END with the
  // marker, the flags, the body, OP_END, the entry and the block.
  auto block = [](uint16_t bodyJump, uint16_t entry, uint16_t endMarker) {
    return Words({OP_PUSH_VAR_REF, 0, OP_PUSH_CONST, 20, OP_JUMP, 28, OP_END, 3, OP_PUSH_INT16, 0, OP_JUMP, bodyJump,
                  OP_END, endMarker, OP_PUSH_CODE_ADDR, entry, OP_MAKE_CODEBLOCK, 0, OP_ASSIGN, 0, 1, OP_END, 0});
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> code;
    bool passes;
  };
  const Case cases[] = {
      {"intact", block(24, 20, 3), true},
      {"a jump out of the body", block(28, 20, 3), false},
      {"a body without its end", block(24, 20, 7), false},
      {"an entry not after the block's header", block(24, 16, 3), false},
  };
  for (const Case &c : cases) EXPECT_EQ(Verify(c.code, pool), c.passes) << c.what;
}

class DamagedObjectFiles : public ProgramFilesTest {};

// Object files with one byte of a block's code changed, each of which once
// made the interpreter read outside the value stack or the call's names,
// run with no source beside them: refused or ended by a run-time error.
TEST_F(DamagedObjectFiles, EndInACleanError) {
  int run = 0;
  for (const fs::directory_entry &entry : fs::directory_iterator(SourceDir() / "script" / "vm" / "testdata" / "damaged")) {
    fs::copy_file(entry.path(), Path("PROG.JO"), fs::copy_options::overwrite_existing);
    const std::string shown = Do(Path("prog.js"));
    EXPECT_NE(shown.find("! "), std::string::npos) << entry.path().filename() << ": " << shown;
    ++run;
  }
  EXPECT_EQ(run, 5);
}

}  // namespace
