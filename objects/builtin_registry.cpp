// The registry of built-in function records, in the order the modules'
// static initialisers ran.
#include "objects/builtin_registry.h"

#include "objects/extern_function.h"

#include <memory>
#include <vector>

namespace {
// Made by the first registration: static initialisers of other modules may
// run before this module's own.
std::unique_ptr<std::vector<const BuiltinDescriptor *>> &Registry() {
  static std::unique_ptr<std::vector<const BuiltinDescriptor *>> registry;
  return registry;
}
}  // namespace

bool RegisterBuiltinDescriptor(const BuiltinDescriptor &record) {
  if (!Registry()) Registry() = std::make_unique<std::vector<const BuiltinDescriptor *>>();
  // The array grows ten entries at a time.
  if (Registry()->size() == Registry()->capacity()) Registry()->reserve(Registry()->size() + 10);
  Registry()->push_back(&record);
  return true;
}

void DeclareRegisteredBuiltins() {
  if (!Registry()) Registry() = std::make_unique<std::vector<const BuiltinDescriptor *>>();
  for (const BuiltinDescriptor *record : *Registry()) {
    const int32_t varArgs = (record->typeWord & kBuiltinVarArgs) ? 1 : 0;
    DeclareNativeFunction(record->name, varArgs ? kCallRightToLeft : kCallLeftToRight, record->function,
                          record->typeWord & ~kBuiltinVarArgs, record->types, 0, varArgs);
  }
}
