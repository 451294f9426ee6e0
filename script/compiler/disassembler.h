// The disassembler: p-code as text, one instruction a line with its offset,
// opcode name and operands, constants shown with their values, name ids with
// their names, and statement instructions with the source line they end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DisassemblyInput {
  const uint8_t *code = nullptr;
  size_t codeSize = 0;
  // The end of the block's buffer, from which constants are addressed, and
  // the pool's size below it.
  const uint8_t *poolEnd = nullptr;
  size_t poolSize = 0;
  // The source's lines (line n at index n - 1); statement instructions show
  // the text of their line when given.
  const std::vector<std::string> *sourceLines = nullptr;
};

std::string Disassemble(const DisassemblyInput &input);

// The value of the constant at `offset` from the end of a pool of
// `poolSize` bytes, as listings show it ("?" outside the pool).
std::string DescribeConstant(const uint8_t *poolEnd, size_t poolSize, uint16_t offset);
