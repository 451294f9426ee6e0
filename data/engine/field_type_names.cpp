// Field-type display names. Types of one kind share an entry across drivers
// (a Koral and a Paradox memo both read "memo"); entries 130 to 133 and 149
// are the same words the type errors name values by.
#include "data/engine/field_type_names.h"

#include <cstring>

#include "foundation/compiler_messages.h"

namespace {

struct TypeDisplayName {
  uint16_t code;
  int message;
};
constexpr TypeDisplayName kTypeDisplayNames[] = {
    {0x206, 129}, {0x305, 129},                // float
    {0x202, 130},                              // numeric
    {0x201, 131},                              // character
    {0x10e, 132}, {0x204, 132}, {0x303, 132},  // logical
    {0x104, 133}, {0x205, 133}, {0x304, 133},  // date
    {0x106, 135}, {0x203, 135},                // memo
    {0x109, 140}, {0x208, 140},                // OLE
    {0x107, 141}, {0x209, 141},                // binary
    {0x101, 143},                              // alpha
    {0x102, 144},                              // number
    {0x103, 145},                              // money
    {0x105, 146},                              // short
    {0x108, 147},                              // formatted memo
    {0x10a, 148},                              // graphic
    {0x10c, 149},                              // time
    {0x10d, 151}, {0x307, 151},                // timestamp
    {0x10b, 152},                              // long
    {0x110, 153},                              // BCD
    {0x111, 154},                              // bytes
    {0x10f, 155},                              // autoincrement
    {0x207, 156},                              // Koral lock information
};

}  // namespace

std::string GetFieldTypeDisplayName(const EngineFieldType &type) {
  const auto code = static_cast<uint16_t>(type.physicalType);
  for (const TypeDisplayName &entry : kTypeDisplayNames)
    if (entry.code == code) return CompilerMessage(entry.message);
  // The record is the engine's: its name is never read past its field.
  return std::string(type.name, strnlen(type.name, sizeof type.name));
}
