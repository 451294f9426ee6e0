// A kernel command string under construction: records [opcode status
// operands] in this process's layout (kernel_opcodes.h), operands appended
// in record order. Pointer operands are native pointers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ide/editor/kernel/kernel_opcodes.h"

namespace edit_kernel {

class CommandString {
 public:
  CommandString &Op(uint8_t opcode) {
    bytes_.push_back(opcode);
    bytes_.push_back(0);
    return *this;
  }
  CommandString &Byte(uint8_t value) { return Put(value); }
  CommandString &Short(int16_t value) { return Put(value); }
  CommandString &Long(int32_t value) { return Put(value); }
  CommandString &Pointer(const void *value) { return Put(value); }
  template <typename Function>
  CommandString &Callback(Function *function) {
    return Put(function);
  }
  CommandString &GoTo(int16_t column, int32_t line) { return Op(kOpGoToPosition).Short(column).Long(line); }
  CommandString &Return() { return Op(kOpReturn); }
  CommandString &End() { return Op(kOpEndCommand); }
  uint8_t *Data() { return bytes_.data(); }
  size_t Size() const { return bytes_.size(); }

 private:
  template <typename T>
  CommandString &Put(T value) {
    size_t at = bytes_.size();
    bytes_.resize(at + sizeof value);
    std::memcpy(bytes_.data() + at, &value, sizeof value);
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace edit_kernel
