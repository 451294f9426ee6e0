// The function-key table.
#include "script/vm/function_keys.h"

#include <array>

namespace {
// The table is built on the first call, so code that runs during static initialisation elsewhere
// can already use it.
std::array<std::string, kFunctionKeySlots> &FunctionKeysTable() {
  static std::array<std::string, kFunctionKeySlots> table;
  return table;
}
}  // namespace

void SetFunctionKeyText(int slot, const char *text) {
  if (slot < 0 || slot >= kFunctionKeySlots) return;
  // A null text clears the slot, because a std::string must not be assigned from a null pointer.
  FunctionKeysTable()[static_cast<size_t>(slot)] = text ? text : "";
}

std::string FunctionKeyText(int slot) {
  if (slot < 0 || slot >= kFunctionKeySlots) return "";
  return FunctionKeysTable()[static_cast<size_t>(slot)];
}

void LoadDefaultFunctionKeys() {
  SetFunctionKeyText(0, "help;");
  for (int slot = 1; slot <= 8; ++slot) SetFunctionKeyText(slot, "");
}
