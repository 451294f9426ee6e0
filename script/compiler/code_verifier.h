// The load-time check of the code of a program read from an object file,
// before the interpreter runs any of it: every instruction whole and known,
// its operands inside its block, its constant pool and the program's blocks,
// and the value stack's depth on every path, across blocks, within the
// frame and the stack. The interpreter takes loaded code on trust; code that
// fails here is refused with error 17 instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Cells of the value stack (16 KB of 20-byte cells): no path may need more.
constexpr size_t kVerifiedStackCells = 16384 / 20;

struct CodeBlockImage {
  const uint8_t *code = nullptr;
  size_t codeBytes = 0;
  const uint8_t *pool = nullptr;  // lowest byte first; constants are addressed back from its end
  size_t poolBytes = 0;
};

// Where the interpreter may start in a program with an empty frame: block
// 0's start and each public function, whose entry lies just after its
// OP_FUNCTION_HEADER.
struct CodeEntry {
  int block = 0;
  uint16_t offset = 0;
  bool function = false;
};

// The checks of block `number` that need no other block's code;
// `blockCodeBytes` holds the code size of each block of its program.
bool VerifyBlockOperands(const CodeBlockImage &block, int number, const std::vector<uint32_t> &blockCodeBytes);

// Every block of a program, and the value stack on every path from its
// entries and its code blocks' bodies. Linear in the code size.
bool VerifyProgramCode(const std::vector<CodeBlockImage> &blocks, const std::vector<CodeEntry> &entries);

// A digest of a block's code and constants: a block read again later must
// be the block that was checked.
uint32_t CodeDigest(const CodeBlockImage &block);
