// The registered control entries, in registration order: their names,
// kinds and factories; the palettes belong to the designers.
#include "objects/control_registry.h"

#include <string>
#include <utility>
#include <vector>

namespace {

struct ControlEntry {
  std::string className;
  int32_t kindValue;
  ControlFactory factory;
};

std::vector<ControlEntry> &Entries() {
  static std::vector<ControlEntry> entries;
  return entries;
}

}  // namespace

void RegisterControlEntry(const char *className, int32_t kindValue, ControlFactory factory) {
  Entries().push_back(ControlEntry{className, kindValue, factory});
}

void UnregisterControlEntry(const char *className) {
  std::erase_if(Entries(), [className](const ControlEntry &entry) { return entry.className == className; });
}

bool ControlKindOfClass(const char *className, int32_t &kind) {
  for (const ControlEntry &entry : Entries()) {
    if (entry.className != className) continue;
    kind = entry.kindValue / 16;
    return true;
  }
  return false;
}

ControlFactory ControlFactoryOfClass(const char *className) {
  for (const ControlEntry &entry : Entries())
    if (entry.className == className) return entry.factory;
  return nullptr;
}
