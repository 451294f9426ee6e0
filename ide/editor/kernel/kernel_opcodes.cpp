// The opcode tables generated from the one opcode list.
#include "ide/editor/kernel/kernel_opcodes.h"

#include <cstring>

namespace edit_kernel {

// Expands the opcode list into a table indexed by opcode and uses its sizes to step through a
// command string. Rows are placed by position, so the list must stay in code order.
const OpcodeInfo kOpcodeInfo[kLastOpcode + 1] = {
#define EDIT_KERNEL_OPCODE_INFO(code, name, fixed, pointers, modifies, cls) \
  {fixed + pointers * kPtr, pointers, modifies != 0, cls, #name},
    EDIT_KERNEL_OPCODES(EDIT_KERNEL_OPCODE_INFO)
#undef EDIT_KERNEL_OPCODE_INFO
};

const uint8_t *NextKernelRecord(const uint8_t *p) {
  // Two leading bytes, the text and its NUL: "ab" takes 5 bytes.
  if (p[0] == kOpInsertInline) return p + 2 + std::strlen(reinterpret_cast<const char *>(p + 2)) + 1;
  // Opcodes above the last one have no row and count as two bytes.
  if (p[0] > kLastOpcode) return p + 2;
  return p + kOpcodeInfo[p[0]].size;
}

}  // namespace edit_kernel
