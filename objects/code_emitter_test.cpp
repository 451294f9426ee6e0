// The emitter's constants as the parser places them: how number literals are
// typed, which constants are shared within a block, the pre-placed logical
// and null constants, escaped strings, and the growth of an in-memory buffer.
#include "script/compiler/code_emitter.h"
#include "foundation/stored_cell.h"
#include "tests/support/objects/compiler_runtime.h"

#include <cstring>

namespace {

class CodeEmitterTest : public CompilerRuntimeTest {
 protected:
  // Block 0 of a program.
  CCompiledBlocks::Block Block0(const std::string &source) {
    CCompiledBlocks blocks;
    CompileProgram(source, blocks);
    return blocks.Blocks().at(0);
  }
  static const uint8_t *Cell(const CCompiledBlocks::Block &block, size_t offset) {
    // Offsets count back from the end of the pool, so the offset of a constant does not depend on
    // how many others the pool holds. The pointer is into the block, which must outlive it.
    return block.pool.data() + block.pool.size() - offset;
  }
};

// Width decides, not the value: 123456789 and 0x1234567 would fit 32 bits and are floats all the
// same. An exponent can take the decimals away, so 1.5E3 is the integer 1500, while 1e-3 gains
// some and is a float.
TEST_F(CodeEmitterTest, NumberLiteralsAreIntegersOrFloatsByWidthAndDecimals) {
  struct Case {
    const char *literal;
    uint8_t tag;
    long double value;
  } cases[] = {
      {"12345678", TAG_INT, 12345678},   {"123456789", TAG_FLOAT, 123456789}, {"1e3", TAG_INT, 1000},
      {"1.5", TAG_FLOAT, 1.5L},          {"1e-3", TAG_FLOAT, 0.001L},         {"12.", TAG_INT, 12},
      {"1.5E3", TAG_INT, 1500},          {".5", TAG_FLOAT, 0.5L},             {"0x123456", TAG_INT, 0x123456},
      {"0x1234567", TAG_FLOAT, 0x1234567}, {"0xFFFFFF", TAG_INT, 0xFFFFFF},   {"017", TAG_INT, 15},
      {"012345670", TAG_INT, 012345670}, {"0123456701", TAG_FLOAT, 0123456701}, {"0", TAG_INT, 0},
  };
  for (const Case &c : cases) {
    // The literal is the program's one constant, so it is found in the first place after the
    // pre-placed ones.
    CCompiledBlocks::Block block = Block0(std::string("x = ") + c.literal);
    const uint8_t *cell = Cell(block, kFirstBlockConstant);
    CVar value{};
    ASSERT_TRUE(LoadCell(cell, nullptr, value)) << c.literal;
    EXPECT_EQ(value.tag, c.tag) << c.literal;
    if (c.tag == TAG_INT)
      EXPECT_EQ(value.w0.n, static_cast<int32_t>(c.value)) << c.literal;
    else
      EXPECT_EQ(CVar::GetFloat(value), c.value) << c.literal;
  }
}

TEST_F(CodeEmitterTest, ConstantsAreSharedWithinABlockInBlockModeOnly) {
  // A number takes 20 bytes, a string 20 plus its text and a NUL: 'ab' takes 23. In the first row
  // the block stores 1 and 2 (40 bytes), but the memory pool stores 1 twice (60). Compiled in
  // memory there are no pre-placed constants either, so the four logical and null values take 80
  // bytes there and add nothing to a block.
  struct Case {
    const char *source;
    size_t blockPool;   // bytes of block 0's pool
    size_t memoryPool;  // bytes of the pool when compiled in memory
  } cases[] = {
      // the three pre-placed constants take 60 bytes of every block
      {"a = 1; b = 1; c = 2", 60 + 40, 60},
      {"a = 1.5; b = 1.5; c = 15", 60 + 40, 60},
      {"a = 1; b = 1.0", 60 + 40, 40},  // an integer and a float are different constants
      {"a = 'ab'; b = \"ab\"; c = 'abc'", 60 + 23 + 24, 23 + 23 + 24},
      {"a = true; b = false; c = null; d = true", 60, 80},
      {"a = 'x'; b = 1; c = 'x'; d = 1", 60 + 22 + 20, 84},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Block0(c.source).pool.size(), c.blockPool) << c.source;
    CCodeEmitter emitter;
    CompileMemoryText(c.source, emitter);
    EXPECT_EQ(emitter.PoolSize(), c.memoryPool) << c.source;
  }
}

TEST_F(CodeEmitterTest, PrePlacedConstantsAreFalseTrueAndNull) {
  CCompiledBlocks::Block block = Block0("x = 1");
  CVar value{};
  ASSERT_TRUE(LoadCell(Cell(block, kFalseConstant), nullptr, value));
  EXPECT_EQ(value.tag, TAG_LOGICAL);
  EXPECT_EQ(value.w0.n, 0);
  ASSERT_TRUE(LoadCell(Cell(block, kTrueConstant), nullptr, value));
  EXPECT_EQ(value.w0.n, 1);
  // The null cell is checked by its tag alone, the byte at offset 16.
  EXPECT_EQ(Cell(block, kNullConstant)[16], TAG_NULL);
}

TEST_F(CodeEmitterTest, EscapedStringsAreDecoded) {
  struct Case {
    const char *literal;
    std::string text;
  } cases[] = {
      {"'a\\tb'", "a\tb"},         {"'a\\qb'", "aqb"},       {"\"\\\\\"", "\\"},
      {"'\\b\\f\\n\\r'", "\b\f\n\r"}, {"'say \\\"hi\\\"'", "say \"hi\""},
  };
  for (const Case &c : cases) {
    CCompiledBlocks::Block block = Block0(std::string("x = ") + c.literal);
    const uint8_t *cell = Cell(block, kFirstBlockConstant);
    ASSERT_EQ(cell[16], TAG_STRING) << c.literal;
    const int32_t length = StoredTextLength(cell);
    // Checked before the text is compared, since the comparison reads that many bytes in front of
    // the cell. For a, tab, b the length is 3: the text starts at cell - 4 and its NUL is at cell
    // - 1.
    ASSERT_EQ(static_cast<size_t>(length), c.text.size()) << c.literal;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cell) - length - 1, static_cast<size_t>(length)), c.text);
    EXPECT_EQ(cell[-1], 0) << "the text ends with a NUL";
  }
}

TEST_F(CodeEmitterTest, AnInMemoryCompileGrowsItsBufferAndStartsAgain) {
  std::string source;
  // In memory no constant is shared, so 200 numbers need 4000 bytes of pool besides 2802 of code:
  // more than 4080, less than 8164.
  for (int i = 0; i < 200; ++i) source += "v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  CCodeEmitter emitter;
  CompileMemoryText("x = 1", emitter);
  EXPECT_EQ(emitter.BufferCapacity(), kStartupCodeBuffer - kLoadedCodeHeader);
  // The emitter of the first command is used again, so the exact code size below also shows that
  // neither that command nor an attempt in a smaller buffer left code behind.
  CompileMemoryText(source, emitter);
  EXPECT_GT(emitter.BufferCapacity(), kBlockCapacity);  // 750 bytes, then 4080, then 4080 + 4084
  EXPECT_EQ(emitter.CodeSize(), 200u * 14 + 2);  // every statement once, then OP_RETURN_TO_HOST
}

}  // namespace
