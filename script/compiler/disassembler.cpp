// Listing p-code instruction by instruction with the opcode table.
#include "script/compiler/disassembler.h"

#include "script/compiler/little_endian.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "foundation/stored_cell.h"
#include "foundation/var.h"

#include <cstdio>
#include <cstring>

namespace {
// The loop goes by the given length, so a zero byte inside the text does not end it and is shown
// as \x00. Bytes above 127 pass through unchanged.
std::string Quoted(const char *text, size_t length) {
  std::string out = "\"";
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// The id is read as signed, so every value from 0x8000 up, not just 0xFFFF, is listed as -1
// without asking the name table.
std::string Name(uint16_t id) {
  const int16_t n = static_cast<int16_t>(id);
  if (n < 0) return "-1";
  const char *text = NameText(n);
  return text ? text : "?";
}
}  // namespace

std::string DescribeConstant(const uint8_t *poolEnd, size_t poolSize, uint16_t offset) {
  // The offset counts back from the pool's end to the start of a cell. Below kStoredCellSize the
  // cell would run past that end, and above poolSize it would start before the pool.
  if (offset < kStoredCellSize || offset > poolSize) return "?";
  const uint8_t *cell = poolEnd - offset;
  const uint8_t tag = cell[16];
  char text[64];
  switch (tag) {
    case TAG_INT:
      // The integer is put together from two words, the low one first: 0xFFFE followed by 0xFFFF
      // gives 0xFFFFFFFE, listed as -2.
      std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(GetU16(cell) | (GetU16(cell + 2) << 16)));
      return text;
    case TAG_FLOAT: {
      long double value = 0;
      std::memcpy(&value, cell, 10);
      std::snprintf(text, sizeof text, "%.18Lg (float)", value);
      return text;
    }
    case TAG_LOGICAL: return GetU16(cell) ? "true" : "false";
    case TAG_NULL: return "null";
    case TAG_STRING: {
      const int32_t length = StoredTextLength(cell);
      // The text lies below its cell with one byte between them. At offset 40 a length of 5 puts
      // its start at poolEnd - 46, so the pool must hold at least 46 bytes.
      if (length < 0 || static_cast<size_t>(offset) + static_cast<size_t>(length) + 1 > poolSize) return "?";
      return Quoted(reinterpret_cast<const char *>(cell - length - 1), static_cast<size_t>(length));
    }
    default:
      std::snprintf(text, sizeof text, "tag %u", tag);
      return text;
  }
}

std::string Disassemble(const DisassemblyInput &in) {
  std::string out;
  size_t at = 0;
  while (at + 2 <= in.codeSize) {
    const uint8_t *ins = in.code + at;
    const unsigned opcode = OriginalOpcode(GetU16(ins));
    // The length counts 16-bit words, the opcode's own included. The offset moves on by twice this
    // number, so the loop relies on it being at least 1.
    const unsigned length = OpcodeLength(opcode);
    char head[64];
    // The name is padded to 26 columns to line up the operands; without operands the padding is
    // trimmed again before the line is added.
    std::snprintf(head, sizeof head, "%04zX  %-26s", at, OpcodeName(opcode));
    std::string line = head;
    std::vector<uint16_t> ops;
    // Operands beyond the end of the code are left out: for a length of 3 at offset 10, the second
    // operand is read only when codeSize is at least 16.
    for (unsigned i = 1; i < length && at + 2 * i + 2 <= in.codeSize; ++i) ops.push_back(GetU16(ins + 2 * i));
    const uint8_t kind = opcode < kOpcodeCount ? OpcodeInfo[opcode].kind : static_cast<uint8_t>(OPK_IMMEDIATE);
    const bool statement = opcode < kOpcodeCount && OpcodeInfo[opcode].statement;
    // The last word of a statement instruction is its source line.
    const size_t plain = statement && !ops.empty() ? ops.size() - 1 : ops.size();
    for (size_t i = 0; i < plain; ++i) {
      char word[16];
      if (i == 0 && opcode == OP_ENTER_BLOCK) {
        line.append(" block ").append(std::to_string(ops[0]));
      } else if (i == 0 && kind == OPK_CONSTANT) {
        line.append(" @").append(std::to_string(ops[0])).append("=");
        line.append(DescribeConstant(in.poolEnd, in.poolSize, ops[0]));
      } else if (i == 0 && kind == OPK_NAME) {
        line.append(" ").append(Name(ops[0]));
      } else if (i == 0 && (kind == OPK_CODE || kind == OPK_FAR)) {
        std::snprintf(word, sizeof word, " ->%04X", ops[0]);
        line += word;
      } else if (i == 1 && kind == OPK_FAR) {
        line.append(" block ").append(std::to_string(ops[1]));
      } else {
        line.append(" ").append(std::to_string(ops[i]));
      }
    }
    if (statement && !ops.empty()) {
      // Line number 0 adds no note, and a number past the given source lines is shown without
      // text.
      if (const uint16_t number = ops.back()) {
        line.append("  ; line ").append(std::to_string(number));
        if (in.sourceLines && number <= in.sourceLines->size()) {
          std::string source = (*in.sourceLines)[number - 1];
          const size_t first = source.find_first_not_of(' ');
          source = first == std::string::npos ? "" : source.substr(first);
          line.append(": ").append(source);
        }
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.append(line).append("\n");
    at += 2 * length;
  }
  return out;
}
