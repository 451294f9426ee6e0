// The class manager's records and the walk up a class chain. A qualified name
// is looked up without being added, so resolving never grows the name table.
#include "objects/class_manager.h"

#include "platform/mfc/map.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"

#include <cstdio>
#include <memory>

namespace {
struct ClassRecord {
  int16_t classId;
  int16_t baseId;  // -1 for none
};

struct ClassManager {
  CMap<WORD, WORD, ClassRecord, const ClassRecord &> classes{10};
  // Where "class::member" is assembled: class and member names are at most 32
  // characters each.
  char memberText[69];
};

std::unique_ptr<ClassManager> &Manager() {
  static std::unique_ptr<ClassManager> manager;
  return manager;
}
}  // namespace

void RegisterClassBase(int16_t classId, int16_t baseId) {
  if (!Manager()) Manager() = std::make_unique<ClassManager>();
  Manager()->classes.SetAt(static_cast<WORD>(classId), ClassRecord{classId, baseId});
}

int16_t GetClassBase(int16_t classId) {
  ClassRecord record;
  if (!Manager() || !Manager()->classes.Lookup(static_cast<WORD>(classId), record)) return -1;
  return record.baseId;
}

namespace {
// The most links a chain can have: bases may be registered in a circle (two
// program files, each naming the other's class as its base), and a walk up
// the chain must still end.
int ChainLimit() { return (Manager() ? Manager()->classes.GetCount() : 0) + 1; }
}  // namespace

bool IsClassOrBase(int16_t classId, int16_t ancestorId) {
  int links = ChainLimit();
  for (int16_t c = classId; c >= 0 && links-- > 0; c = GetClassBase(c))
    if (c == ancestorId) return true;
  return false;
}

void ResolveClassMember(CVar &cell, ISupports *object, int16_t classId, int16_t memberNameId) {
  if (!Manager()) Manager() = std::make_unique<ClassManager>();
  char *text = Manager()->memberText;
  int links = ChainLimit();
  for (int16_t c = classId; c != -1 && links-- > 0; c = GetClassBase(c)) {
    std::snprintf(text, sizeof Manager()->memberText, "%.32s::%.32s", NameText(c), NameText(memberNameId));
    const int16_t function = LookupName(text);
    if (function != -1) {
      CVar::SetFunctionRef(cell, function, object);
      return;
    }
  }
  RaiseErrorText(289, NameText(memberNameId));
}

void FreeClassManager() { Manager().reset(); }
