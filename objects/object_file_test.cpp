// Object files written by the writer and read back by the reader: the round
// trip of blocks, publics and names for small and large programs, the
// shrinking of the directory on the stored offsets, fix-up chains, the files
// refused, and what a failed compile leaves behind.
#include "script/compiler/object_file_dump.h"
#include "script/compiler/object_file_reader.h"
#include "script/compiler/object_file_writer.h"

#include "foundation/file_name.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/last_error.h"
#include "objects/error_test_fixture.h"
#include "tests/support/objects/compiler_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// A program of `count` statements `vN = N`, each 34 bytes of code and
// constants, so that block counts can be chosen.
std::string Assignments(int count) {
  std::string source;
  for (int i = 0; i < count; ++i) source += "v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return source;
}

std::string Bytes(const std::string &file, size_t at, size_t count) { return file.substr(at, count); }
uint16_t U16(const std::string &file, size_t at) {
  return GetU16(reinterpret_cast<const uint8_t *>(file.data() + at));
}
uint32_t U32(const std::string &file, size_t at) {
  return GetU32(reinterpret_cast<const uint8_t *>(file.data() + at));
}

fs::path ObjectFileTestData() {
  const char *root = std::getenv("VELMORA_TEST_SOURCE_DIR");
  return fs::path(root ? root : ".") / "script" / "compiler" / "testdata" / "objfile";
}

class ObjectFileTest : public CompilerRuntimeTest {
 protected:
  // The object file of `name` in the test's folder ("prog.js" gives
  // "prog.jO").
  std::string ObjectName(const std::string &name) const {
    CFileName object((dir_ / name).c_str());
    MakeCompiledFileName(object);
    return object.Text();
  }

  // Compiles the source and writes its object file; returns the public table.
  static std::vector<PublicEntry> WriteObject(const std::string &source, const std::string &object,
                                              CObjectFileWriter &writer) {
    writer.BeginObjectFile(object.c_str(), true);
    CSourceTextStream stream(source);
    std::vector<PublicEntry> publics = CompileProgramSource(stream, "PROG", &writer);
    writer.FinishObjectFile(publics, 0, 0);
    return publics;
  }
  static std::vector<PublicEntry> WriteObject(const std::string &source, const std::string &object) {
    CObjectFileWriter writer;
    return WriteObject(source, object, writer);
  }

  // What a call raised with the run time ready: the number and argument of
  // an error that ended it (-1 for a fatal error, which ends the
  // application), and the warnings it wrote and went on after.
  struct Raised {
    int number = 0;
    std::string text;
    std::vector<std::string> warnings;
  };
  template <typename F>
  static Raised Raise(F call) {
    RuntimeReadyScope ready;
    ErrorHostScope<RecordingHost> hosts;
    RuntimeModeScope mode;
    mode.flags()[0] |= kModeEndRunOnError;
    SetErrorWord(0);
    Raised raised;
    try {
      call();
    } catch (const CEndIntExecException &e) {
      if (e.m_code != kEndExecNestedError) throw;
      raised.number = GetErrorWord();
      raised.text = GetErrorText();
    } catch (const CEndApplicationException &) {
      raised.number = -1;
      raised.text = hosts.presenter.boxText;
    }
    for (const RecordingHost::Output &output : hosts.host.outputs)
      if (!output.text.empty()) raised.warnings.push_back(output.text);
    return raised;
  }

  // A load area whose blocks are unloaded when the test ends.
  ProgramLoadArea &NewArea() { return *areas_.emplace_back(std::make_unique<ProgramLoadArea>()); }

  // Loads every block of a program: block -1, then each further one on
  // demand.
  static void LoadAll(const std::string &object, ProgramLoadArea &area) {
    ASSERT_EQ(LoadProgramBlock(-1, object.c_str(), true, area), 0);
    for (int n = 1; n <= area.lastBlock; ++n)
      if (!area.blocks[n].loaded) {
        ASSERT_EQ(LoadProgramBlock(n, object.c_str(), true, area), 0);
      }
  }

  static void ExpectSameBlocks(const CCompiledBlocks &compiled, const ProgramLoadArea &area) {
    ASSERT_EQ(area.blocks.size(), compiled.Blocks().size());
    for (size_t n = 0; n < area.blocks.size(); ++n) {
      const BlockRecord &record = area.blocks[n];
      const CCompiledBlocks::Block &block = compiled.Blocks()[n];
      ASSERT_TRUE(record.loaded) << "block " << n;
      EXPECT_EQ(record.blockNumber, static_cast<int8_t>(n));
      EXPECT_EQ(record.capacity, kBlockCapacity);
      EXPECT_EQ(std::vector<uint8_t>(record.code, record.code + record.codeSize), block.code) << "block " << n;
      const uint8_t *end = record.code + record.capacity;
      EXPECT_EQ(std::vector<uint8_t>(end - record.poolSize, end), block.pool) << "block " << n;
    }
  }

  void SetUp() override {
    CompilerRuntimeTest::SetUp();
    settings_ = GetRuntimeSettings();
    GetRuntimeSettings().safety = false;  // nobody to ask whether a file may be overwritten
  }

  void TearDown() override {
    GetRuntimeSettings() = settings_;
    for (const std::unique_ptr<ProgramLoadArea> &area : areas_)
      for (BlockRecord &record : area->blocks) UnloadBlock(record);
    CompilerRuntimeTest::TearDown();
  }

  TempDir dir_;
  std::vector<std::unique_ptr<ProgramLoadArea>> areas_;
  RuntimeSettings settings_;
};

// ---- Round trips ----

TEST_F(ObjectFileTest, RoundTripOfOneBlock) {
  const std::string source = TempDir::read((ObjectFileTestData() / "small.js").string());
  CCompiledBlocks compiled;
  const std::vector<PublicEntry> expected = CompileProgram(source, compiled);
  ASSERT_EQ(compiled.Blocks().size(), 1u);

  const std::string object = ObjectName("small.js");
  WriteObject(source, object);
  const std::string file = TempDir::read(object);
  // One block: header area 51 + 12, the reserved bytes, code at 111.
  EXPECT_EQ(U16(file, 4), 1);
  EXPECT_EQ(U32(file, 14), 63u);
  EXPECT_EQ(Bytes(file, 63, 48), std::string(48, '\0'));
  EXPECT_EQ(U32(file, 51 + 8), 111u);

  ProgramLoadArea &area = NewArea();
  LoadAll(object, area);
  ExpectSameBlocks(compiled, area);
  EXPECT_EQ(area.lastBlock, 0);
  EXPECT_EQ(area.currentBlock, 0);
  ASSERT_EQ(area.publics.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(area.publics[i].block, expected[i].block);
    EXPECT_EQ(area.publics[i].kind, 1);
    EXPECT_EQ(area.publics[i].offset, expected[i].offset);
    EXPECT_STREQ(NameText(area.publics[i].nameId), NameText(expected[i].nameId));
  }
}

// Far patches of every kind land in blocks already written to the file.
TEST_F(ObjectFileTest, RoundTripWithFarPatches) {
  const std::string source = TempDir::read((ObjectFileTestData().parent_path() / "block_boundary.js").string());
  CCompiledBlocks compiled;
  CompileProgram(source, compiled);
  ASSERT_GT(compiled.Blocks().size(), 1u);
  const std::string object = ObjectName("boundary.js");
  WriteObject(source, object);
  ProgramLoadArea &area = NewArea();
  LoadAll(object, area);
  ExpectSameBlocks(compiled, area);
}

TEST_F(ObjectFileTest, RoundTripOfMoreThanSeventeenBlocks) {
  const std::string source = Assignments(2300) + "function last() {\n return v1\n}\n";
  CCompiledBlocks compiled;
  CompileProgram(source, compiled);
  const size_t blocks = compiled.Blocks().size();
  ASSERT_GT(blocks, 17u);

  const std::string object = ObjectName("large.js");
  WriteObject(source, object);
  const std::string file = TempDir::read(object);
  // The full directory room stays: code at 1587, unused entries zero.
  EXPECT_EQ(U16(file, 4), blocks);
  EXPECT_EQ(U32(file, 14), 1539u);
  EXPECT_EQ(U32(file, 51 + 8), 1587u);
  EXPECT_EQ(Bytes(file, 51 + 12 * blocks, 1539 + 48 - 51 - 12 * blocks), std::string(1539 + 48 - 51 - 12 * blocks, '\0'));

  ProgramLoadArea &area = NewArea();
  LoadAll(object, area);
  ExpectSameBlocks(compiled, area);
  EXPECT_EQ(area.lastBlock, static_cast<int>(blocks) - 1);
}

// Names are stored by their texts: loaded into a fresh name table where
// every id differs, the blocks name the same names.
TEST_F(ObjectFileTest, NamesAreRebuiltInAFreshNameTable) {
  const std::string source = TempDir::read((ObjectFileTestData() / "small.js").string());
  const std::string listing = ListProgram(source);
  const std::string object = ObjectName("small.js");
  WriteObject(source, object);

  FreeNameTable();
  InitNameTable();
  for (const char *other : {"shifts", "every", "later", "id"}) InternNameCopy(other);
  ProgramLoadArea &area = NewArea();
  LoadAll(object, area);
  std::string loaded;
  for (size_t n = 0; n < area.blocks.size(); ++n) {
    const BlockRecord &record = area.blocks[n];
    loaded += "block " + std::to_string(n) + "\n";
    const std::vector<std::string> lines = Lines(source);
    loaded += Disassemble({record.code, record.codeSize, record.code + record.capacity, record.poolSize, &lines});
  }
  for (const PublicEntry &entry : area.publics)
    loaded += "public " + std::string(NameText(entry.nameId)) + " block " + std::to_string(entry.block) + " at " +
              std::to_string(entry.offset) + "\n";
  EXPECT_EQ(loaded, listing);
}

// ---- Layout ----

// Below 17 blocks the unused directory room is cut out and every stored
// offset moves down by it; from 17 blocks on nothing moves.
TEST_F(ObjectFileTest, DirectoryShrinksBelowSeventeenBlocks) {
  const int perBlock = 4076 / 34 - 1;
  for (int blocks : {1, 3, 16, 17, 18}) {
    // The statement count that gives exactly `blocks` blocks.
    int count = perBlock * (blocks - 1) + 10;
    CCompiledBlocks compiled;
    for (;; ++count) {
      compiled = CCompiledBlocks();
      CompileProgram(Assignments(count) + "function f() {\n}\n", compiled);
      if (compiled.Blocks().size() >= static_cast<size_t>(blocks)) break;
    }
    ASSERT_EQ(compiled.Blocks().size(), static_cast<size_t>(blocks));

    const std::string object = ObjectName("shrink" + std::to_string(blocks) + ".js");
    CObjectFileWriter writer;
    WriteObject(Assignments(count) + "function f() {\n}\n", object, writer);
    const std::string file = TempDir::read(object);
    const uint32_t removed = blocks < 17 ? (124 - blocks) * 12 : 0;
    SCOPED_TRACE("blocks " + std::to_string(blocks));
    EXPECT_EQ(U32(file, 14), 1539 - removed);
    EXPECT_EQ(Bytes(file, 1539 - removed, 48), std::string(48, '\0'));
    uint32_t end = 0;
    for (int n = 0; n < blocks; ++n) {
      const BlockDirectoryEntry &unshrunk = writer.Directory()[n];
      const size_t at = 51 + 12 * static_cast<size_t>(n);
      EXPECT_EQ(U32(file, at + 8), unshrunk.offset - removed) << "block " << n;
      // The stored offset finds the block's code.
      const std::vector<uint8_t> &code = compiled.Blocks()[n].code;
      EXPECT_EQ(U16(file, U32(file, at + 8)), code[0] | (code[1] << 8)) << "block " << n;
      end = unshrunk.offset + U16(file, at) + U16(file, at + 2) + 4 * U16(file, at + 4) + U16(file, at + 6);
    }
    // One public, "f", directly after the last block.
    EXPECT_EQ(U16(file, 6), 1);
    EXPECT_EQ(U32(file, 10), end - removed);
    EXPECT_EQ(file.size(), end - removed + 22 + 2);
    EXPECT_EQ(Bytes(file, end - removed + 22, 2), std::string("f\0", 2));
  }
}

// A name used five times in a block has one fix-up entry whose chain runs
// through the five operands back to the first, which ends it.
TEST_F(ObjectFileTest, OneFixupChainPerName) {
  const std::string object = ObjectName("chain.js");
  WriteObject("x = x + x + x + x\n", object);
  CObjectFileReader reader;
  ASSERT_TRUE(reader.Open(object.c_str()));
  ASSERT_TRUE(reader.ReadHeader());
  CObjectFileReader::BlockBody body;
  ASSERT_TRUE(reader.ReadBlockBody(0, true, body));
  ASSERT_EQ(body.fixups.size(), 1u);
  EXPECT_EQ(body.names, std::string("x\0", 2));
  EXPECT_EQ(body.fixups[0].nameOffset, 0);
  std::vector<uint16_t> chain;
  for (uint16_t at = body.fixups[0].lastUse; at != kFixupChainEnd; at = GetU16(&body.code[at])) chain.push_back(at);
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(GetU16(&body.code[chain.back()]), 0xFFFF);
  for (uint16_t at : chain) EXPECT_EQ(OpcodeInfo[GetU16(&body.code[at - 2])].kind, OPK_NAME);
}

TEST_F(ObjectFileTest, ProgramWithoutFunctionsHasNoPublicTable) {
  const std::string object = ObjectName("plain.js");
  EXPECT_TRUE(WriteObject("x = 1\n", object).empty());
  const std::string file = TempDir::read(object);
  EXPECT_EQ(U16(file, 0), 0x1639);
  EXPECT_EQ(U16(file, 2), 0x93);
  EXPECT_EQ(U16(file, 6), 0);
  EXPECT_EQ(U16(file, 8), 0);
  EXPECT_EQ(U32(file, 10), 0u);
  EXPECT_EQ(U32(file, 28), 1u);
  EXPECT_EQ(file.size(), 111 + U16(file, 51) + U16(file, 53) + 4u + 2u);  // one name, "x"
}

// The public table fits the last block's buffer when 22 x (P + 1) bytes are
// free there: a procedure file then loads that block alone, a program its
// first block and, when there are more, its last one too.
TEST_F(ObjectFileTest, BlocksLoadedWithTheProgram) {
  const std::string object = ObjectName("procs.js");
  WriteObject(Assignments(200) + "function p() {\n}\n", object);
  const std::string file = TempDir::read(object);
  ASSERT_EQ(U16(file, 4), 2);
  ASSERT_EQ(U32(file, 20), 1u);

  ProgramLoadArea &procedures = NewArea();
  ASSERT_EQ(LoadProgramBlock(-2, object.c_str(), true, procedures), 0);
  EXPECT_FALSE(procedures.blocks[0].loaded);
  EXPECT_TRUE(procedures.blocks[1].loaded);
  EXPECT_EQ(procedures.blocks[0].fileOffset, static_cast<int32_t>(U32(file, 51 + 8)));
  ASSERT_EQ(procedures.publics.size(), 1u);
  EXPECT_STREQ(NameText(procedures.publics[0].nameId), "p");

  ProgramLoadArea &program = NewArea();
  ASSERT_EQ(LoadProgramBlock(-1, object.c_str(), true, program), 0);
  EXPECT_TRUE(program.blocks[0].loaded);
  EXPECT_TRUE(program.blocks[1].loaded);
  EXPECT_EQ(program.currentBlock, 0);
}

// The loaded-code table may take a loaded block's buffer back at any time;
// its record then tells the block is not loaded, and it is read again.
TEST_F(ObjectFileTest, AnEvictedBlockIsReadAgain) {
  const std::string object = ObjectName("prog.js");
  WriteObject("x = 1\n", object);
  ProgramLoadArea &area = NewArea();
  ASSERT_EQ(LoadProgramBlock(-1, object.c_str(), true, area), 0);
  const std::vector<uint8_t> code(area.blocks[0].code, area.blocks[0].code + area.blocks[0].codeSize);
  const int entry = LoadedBlockEntry(area.blocks[0]);
  EXPECT_EQ(LoadedCodeEntryAt(entry).backReference, &area.blocks[0]);

  EXPECT_EQ(EvictAll(0), entry);
  EXPECT_FALSE(area.blocks[0].loaded);
  EXPECT_EQ(area.blocks[0].code, nullptr);
  EXPECT_EQ(LoadedCodeEntryAt(entry).owner, kCodeOwnerFree);

  ASSERT_EQ(LoadProgramBlock(0, object.c_str(), true, area), 0);
  ASSERT_TRUE(area.blocks[0].loaded);
  EXPECT_EQ(std::vector<uint8_t>(area.blocks[0].code, area.blocks[0].code + area.blocks[0].codeSize), code);
}

// A block read again later must be the block whose code was checked when
// the program was loaded: a file rewritten since with blocks just as long
// is refused until it holds that code again.
TEST_F(ObjectFileTest, ABlockReadAgainMustBeTheOneChecked) {
  const std::string object = ObjectName("prog.js");
  WriteObject("x = 1\n", object);
  ProgramLoadArea &area = NewArea();
  ASSERT_EQ(LoadProgramBlock(-1, object.c_str(), true, area), 0);
  EvictAll(0);

  WriteObject("x = 2\n", object);
  int result = 0;
  const Raised raised = Raise([&] { result = LoadProgramBlock(0, object.c_str(), true, area); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(raised.warnings, std::vector<std::string>{FormatErrorText(17, object.c_str())});
  EXPECT_FALSE(area.blocks[0].loaded);

  WriteObject("x = 1\n", object);
  EXPECT_EQ(LoadProgramBlock(0, object.c_str(), true, area), 0);
  EXPECT_TRUE(area.blocks[0].loaded);
}

// ---- Refusals ----

TEST_F(ObjectFileTest, TruncatedOrForeignFilesAreRefused) {
  const std::string good = ObjectName("good.js");
  WriteObject(Assignments(150) + "function f() {\n}\n", good);
  const std::string file = TempDir::read(good);
  ASSERT_EQ(U16(file, 4), 2);
  const uint32_t block1 = U32(file, 51 + 12 + 8);
  std::string otherVersion = file;
  otherVersion[2] = 0x94;
  std::string badChain = file;
  const uint32_t block0 = U32(file, 51 + 8);
  badChain[block0 + 2] = 0x02;  // the first name operand now links forward
  badChain[block0 + 3] = 0x10;

  // One block with a string constant, jumps and a function: each copy has
  // one part changed so that the interpreter would leave the block, the
  // pool or the opcode table.
  const std::string small = ObjectName("small.js");
  WriteObject("s = \"text\"\nfor (i = 0; i < 3; i++) { x = i + 1 }\nfunction f() {\n  return s\n}\n", small);
  const std::string one = TempDir::read(small);
  ASSERT_EQ(U16(one, 4), 1);
  const size_t code = U32(one, 51 + 8), codeBytes = U16(one, 51), poolBytes = U16(one, 51 + 2);
  // A copy whose first instruction that passes `test` gets `change`.
  auto changed = [&](auto test, auto change) {
    std::string bytes = one;
    for (size_t at = code; at < code + codeBytes; at += 2 * OpcodeLength(U16(one, at))) {
      if (!test(U16(one, at))) continue;
      change(bytes, at);
      return bytes;
    }
    ADD_FAILURE() << "no such instruction";
    return bytes;
  };
  auto setWord = [](std::string &bytes, size_t at, uint16_t value) {
    PutU16(reinterpret_cast<uint8_t *>(bytes.data() + at), value);
  };
  auto kindIs = [](uint8_t kind) { return [kind](uint16_t op) { return OpcodeInfo[op].kind == kind && OpcodeInfo[op].length >= 2; }; };
  const std::string unknownOpcode = changed([](uint16_t op) { return OpcodeInfo[op].length == 1; },
                                            [&](std::string &b, size_t at) { setWord(b, at, 0x80); });
  const std::string constantOutsidePool =
      changed(kindIs(OPK_CONSTANT), [&](std::string &b, size_t at) { setWord(b, at + 2, poolBytes + 20); });
  // The stored cell an instruction's constant operand names.
  auto cellOf = [&](size_t at) { return code + codeBytes + poolBytes - U16(one, at + 2); };
  size_t instruction = code;
  auto isString = [&](uint16_t op) {
    const bool found = kindIs(OPK_CONSTANT)(op) && static_cast<uint8_t>(one[cellOf(instruction) + 16]) == TAG_STRING;
    instruction += 2 * OpcodeLength(op);
    return found;
  };
  const std::string stringPastPool = changed(isString, [&](std::string &b, size_t at) {
    setWord(b, cellOf(at) + 8, static_cast<uint16_t>(poolBytes));  // word 2: the text's length
  });
  const std::string jumpOutsideCode =
      changed(kindIs(OPK_CODE), [&](std::string &b, size_t at) { setWord(b, at + 2, codeBytes + 2); });
  std::string publicOutsideCode = one;
  setWord(publicOutsideCode, U32(one, 10) + 2, static_cast<uint16_t>(codeBytes + 4));

  struct Case {
    const char *what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"shorter than the header and first entry", file.substr(0, 62)},
      {"cut inside the first block", file.substr(0, 200)},
      {"cut inside the last block", file.substr(0, block1 + 10)},
      {"cut inside the public table", file.substr(0, file.size() - 3)},
      {"a source file", "x = 1\nfunction f() {\n}\n" + std::string(100, ' ')},
      {"another version", otherVersion},
      {"a damaged fix-up chain", badChain},
      {"an unknown opcode", unknownOpcode},
      {"a constant outside the pool", constantOutsidePool},
      {"a string constant longer than the pool", stringPastPool},
      {"a jump outside the block's code", jumpOutsideCode},
      {"a function that starts outside its block's code", publicOutsideCode},
  };
  for (const Case &c : cases) {
    const std::string object = dir_.write(std::string("BAD.JO"), c.bytes);
    ProgramLoadArea &area = NewArea();
    int result = 0;
    const Raised raised = Raise([&] {
      result = LoadProgramBlock(-1, object.c_str(), true, area);
      for (int n = 1; result == 0 && n <= area.lastBlock; ++n)
        if (!area.blocks[n].loaded) result = LoadProgramBlock(n, object.c_str(), true, area);
    });
    // Error 17 is a warning: it is written and the load fails.
    EXPECT_EQ(result, 1) << c.what;
    EXPECT_EQ(raised.number, 0) << c.what;
    EXPECT_EQ(raised.warnings, std::vector<std::string>{FormatErrorText(17, object.c_str())}) << c.what;
    for (const BlockRecord &record : area.blocks) EXPECT_FALSE(record.loaded) << c.what << ": nothing stays loaded";
  }
}

TEST_F(ObjectFileTest, LoadErrors) {
  const std::string object = ObjectName("prog.js");
  WriteObject("x = 1\n", object);
  ProgramLoadArea &area = NewArea();
  EXPECT_EQ(LoadProgramBlock(-1, "Form::Form", true, area), 2) << "a member is not a file";
  // The source's name finds its compiled twin.
  EXPECT_EQ(LoadProgramBlock(-1, (dir_ / "prog.js").c_str(), true, area), 0);

  EXPECT_EQ(Raise([&] { LoadProgramBlock(1, object.c_str(), true, area); }).number, -1)
      << "a block beyond the file's is fatal (error 152)";

  // Coverage asked of a file compiled without it: a warning, and the program
  // loads without coverage.
  ProgramLoadArea &covered = NewArea();
  int result = -1;
  GetRuntimeSettings().coverage = true;
  const Raised coverage = Raise([&] { result = LoadProgramBlock(-1, object.c_str(), true, covered); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(coverage.warnings, std::vector<std::string>{FormatErrorText(203, "")});
  EXPECT_TRUE(covered.blocks[0].loaded);
  EXPECT_EQ(covered.coverageCount, 0);
  // Compiled with coverage on, the file says so (one more than its records).
  GetRuntimeSettings().coverage = true;
  WriteObject("x = 1\n", object);
  EXPECT_EQ(U16(TempDir::read(object), 18), 1);
  EXPECT_TRUE(Raise([&] { result = LoadProgramBlock(-1, object.c_str(), true, NewArea()); }).warnings.empty());
  EXPECT_EQ(result, 0);

  const Raised missing = Raise([&] { LoadProgramBlock(-1, (dir_ / "none.jo").c_str(), true, NewArea()); });
  EXPECT_EQ(missing.number, 7);
  EXPECT_EQ(missing.text, dir_ / "none.jO");
}

TEST_F(ObjectFileTest, WhenTheObjectFileIsCurrent) {
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    const char *what;
    bool object, source;
    int objectAge, sourceAge;  // seconds before now
    bool compareDates, current;
  };
  const Case cases[] = {
      {"no object file", false, true, 0, 0, false, false},
      {"an older object file, dates not compared", true, true, 60, 0, false, true},
      {"an older object file", true, true, 60, 0, true, false},
      {"as old as its source", true, true, 60, 60, true, false},
      {"a newer object file", true, true, 0, 60, true, true},
      {"no source", true, false, 60, 0, true, true},
  };
  for (const Case &c : cases) {
    fs::remove(dir_ / "prog.js");
    fs::remove(dir_ / "prog.jO");
    if (c.source) fs::last_write_time(dir_.write("prog.js", "x = 1\n"), now - std::chrono::seconds(c.sourceAge));
    if (c.object) fs::last_write_time(dir_.write("prog.jO", "object"), now - std::chrono::seconds(c.objectAge));
    GetRuntimeSettings().compileOnChange = c.compareDates;
    EXPECT_EQ(IsObjectFileCurrent((dir_ / "prog.jO").c_str(), (dir_ / "prog.js").c_str()), c.current) << c.what;
  }
}

// ---- Writing ----

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ObjectFileTest, ACompileReplacesTheObjectFileWhole) {
  const std::string object = ObjectName("prog.js");
  dir_.write("prog.jO", "the old object file");
  WriteObject("x = 1\n", object);
  EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"prog.jO"}) << "no twin is left behind";
  EXPECT_EQ(U16(TempDir::read(object), 0), 0x1639);
}

// With talk and safety on, an existing object file is overwritten only when
// the user says yes; no cancels the compile and keeps the old file.
TEST_F(ObjectFileTest, OverwritingAsksWhileTalkAndSafetyAreOn) {
  struct Case {
    const char *what;
    bool exists, talk, safety;
    int answer;
    bool asked, written;
  };
  const Case cases[] = {
      {"yes", true, true, true, IDYES, true, true},
      {"no", true, true, true, IDNO, true, false},
      {"a new file", false, true, true, IDNO, false, true},
      {"safety off", true, true, false, IDNO, false, true},
      {"talk off", true, false, true, IDNO, false, true},
  };
  for (const Case &c : cases) {
    fs::remove(dir_ / "prog.jO");
    if (c.exists) dir_.write("prog.jO", "the old object file");
    GetRuntimeSettings().talk = c.talk;
    GetRuntimeSettings().safety = c.safety;
    RuntimeReadyScope ready;
    ErrorHostScope<RecordingHost> hosts;
    hosts.presenter.boxAnswer = c.answer;
    int cancelled = 0;
    try {
      WriteObject("x = 1\n", ObjectName("prog.js"));
    } catch (const CEndIntExecException &e) {
      cancelled = e.m_code;
    }
    EXPECT_EQ(hosts.presenter.boxes, c.asked ? 1 : 0) << c.what;
    EXPECT_EQ(cancelled, c.written ? 0 : 3) << c.what;
    const std::string file = TempDir::read(dir_ / "prog.jO");
    EXPECT_EQ(file == "the old object file", !c.written) << c.what;
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"prog.jO"}) << c.what;
  }
}

TEST_F(ObjectFileTest, AFailedCompileLeavesNoObjectFile) {
  std::string manyNames = "x = n0";
  for (int i = 1; i <= 512; ++i) manyNames += " +\n n" + std::to_string(i);  // lines have a longest length
  struct Case {
    const char *what;
    std::string source;
    int error;
  };
  const Case cases[] = {
      {"a compile error", "x = (1 +\n", 0},
      {"513 names in one block", manyNames + "\n", 318},
  };
  for (const Case &c : cases) {
    const std::string object = ObjectName("prog.js");
    dir_.write("prog.jO", "the old object file");
    const Raised failure = Raise([&] { WriteObject(c.source, object); });
    EXPECT_GT(failure.number, 0) << c.what;
    if (c.error) {
      EXPECT_EQ(failure.number, c.error) << c.what;
    }
    EXPECT_TRUE(FilesIn(dir_.path()).empty()) << c.what;
  }
}

TEST_F(ObjectFileTest, AnObjectFileThatCannotBeCreatedRaisesTheFileError) {
  const Raised failure = Raise([&] {
    CObjectFileWriter writer;
    writer.BeginObjectFile((dir_ / "missing/prog.jO").c_str(), true);
  });
  EXPECT_EQ(failure.number, 1) << "cannot create";
  EXPECT_EQ(failure.text, dir_ / "missing/prog.jO");
}

// The writes of CFile, counted, with every write from the `failingFrom`-th
// on refused as a full disk refuses it (0: none is refused).
int objectFileWrites = 0;
int objectFileWritesFailingFrom = 0;

BOOL WriteFileUntilTheDiskIsFull(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  ++objectFileWrites;
  if (objectFileWritesFailingFrom && objectFileWrites >= objectFileWritesFailingFrom) {
    if (written) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return KernelFileCalls().pfnWriteFile(file, bytes, count, written, overlapped);
}

class ObjectFileDiskFullFrom {
 public:
  explicit ObjectFileDiskFullFrom(int failingFrom) : before_(CurrentFileCalls()) {
    objectFileWrites = 0;
    objectFileWritesFailingFrom = failingFrom;
    FileCallTable table = before_;
    table.pfnWriteFile = WriteFileUntilTheDiskIsFull;
    InstallFileCallTable(table);
  }
  ~ObjectFileDiskFullFrom() { InstallFileCallTable(before_); }
  ObjectFileDiskFullFrom(const ObjectFileDiskFullFrom &) = delete;
  ObjectFileDiskFullFrom &operator=(const ObjectFileDiskFullFrom &) = delete;

 private:
  FileCallTable before_;
};

// A full disk at any write of a compile (the header placeholder, a block,
// the public table, the header, the move of the blocks): the error names the
// object file, which stays as it was before (another process may be running
// it), and no twin is left.
TEST_F(ObjectFileTest, AWriteThatFailsLeavesTheOldObjectFileAsItWas) {
  const std::string source = Assignments(400) + "function f() {\n return v1\n}\n";
  const std::string object = ObjectName("prog.js");
  int writes = 0;
  {
    ObjectFileDiskFullFrom counting(0);
    WriteObject(source, object);
    writes = objectFileWrites;
  }
  const std::string before = TempDir::read(object);
  ASSERT_GE(writes, 8) << "the placeholder, the blocks, the public table, the header and the blocks moved down";
  for (int failing = 1; failing <= writes; ++failing) {
    SCOPED_TRACE("failing from write " + std::to_string(failing) + " of " + std::to_string(writes));
    Raised failure;
    {
      ObjectFileDiskFullFrom full(failing);
      failure = Raise([&] { WriteObject(source, object); });
    }
    EXPECT_EQ(failure.number, 29) << "disk full";
    EXPECT_EQ(failure.text, object);
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"prog.jO"}) << "no twin is left behind";
    EXPECT_TRUE(TempDir::read(object) == before) << "the old object file is unchanged";
  }
}

// ---- Golden files ----

// Compares `text` with the golden file, or writes it there when the test
// runs with VELMORA_REGENERATE_GOLDEN=1 (to accept a changed layout).
void ExpectGolden(const std::string &text, const fs::path &golden) {
  if (std::getenv("VELMORA_REGENERATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << text;
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
  EXPECT_EQ(text, TempDir::read(golden.string()));
}

// The header area and reserved bytes of a small program, as a hex listing.
TEST_F(ObjectFileTest, HeaderBytesOfASmallProgram) {
  const std::string source = TempDir::read((ObjectFileTestData() / "small.js").string());
  const std::string object = ObjectName("small.js");
  WriteObject(source, object);
  const std::string file = TempDir::read(object);
  const size_t area = U32(file, 14) + 48;
  std::string listing;
  for (size_t at = 0; at < area; at += 16) {
    char line[80];
    int n = std::snprintf(line, sizeof line, "%04zX ", at);
    for (size_t i = at; i < std::min(area, at + 16); ++i)
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %02X", static_cast<unsigned char>(file[i]));
    listing += std::string(line) + "\n";
  }
  ExpectGolden(listing, ObjectFileTestData() / "small.hdr");
}

// Everything the small program's object file holds, as the dumper lists it.
TEST_F(ObjectFileTest, DumpOfASmallProgram) {
  const std::string object = ObjectName("small.js");
  WriteObject(TempDir::read((ObjectFileTestData() / "small.js").string()), object);
  std::string dump;
  ASSERT_TRUE(DumpObjectFile(object.c_str(), dump));
  ExpectGolden(dump, ObjectFileTestData() / "small.dump");
}

TEST_F(ObjectFileTest, DumpRefusesADamagedFile) {
  const std::string object = ObjectName("small.js");
  WriteObject(TempDir::read((ObjectFileTestData() / "small.js").string()), object);
  std::string file = TempDir::read(object);
  const std::string cut = dir_.write("CUT.JO", file.substr(0, 300));
  std::string dump;
  const Raised raised = Raise([&] { EXPECT_FALSE(DumpObjectFile(cut.c_str(), dump)); });
  EXPECT_EQ(raised.warnings, std::vector<std::string>{FormatErrorText(17, cut.c_str())});
  EXPECT_NE(dump.find("directory\n"), std::string::npos) << "the parts before the damage are listed";
  EXPECT_EQ(dump.find("publics\n"), std::string::npos);
}

}  // namespace
