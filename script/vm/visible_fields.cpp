// The field-list services of a run time with no table open.
#include "script/vm/visible_fields.h"

#include <utility>

namespace {
// Stands in until services are installed: each query reports nothing, so callers need no null
// check.
class CNoTableFields final : public IVisibleFields {
 public:
  bool IsAreaInUse(uint16_t) override { return false; }
  const CVar *FirstVisibleField() override { return nullptr; }
  const CVar *NextVisibleField() override { return nullptr; }
  std::string GetFieldRefName(const CVar &) override { return ""; }
};

CNoTableFields noTableFields;
IVisibleFields *installedFields = nullptr;
}  // namespace

// Tests the pointer on each call, so a replacement applies from the next call on.
IVisibleFields &VisibleFields() { return installedFields ? *installedFields : noTableFields; }

// Passing the returned pointer back restores the previous services.
IVisibleFields *SetVisibleFields(IVisibleFields *services) { return std::exchange(installedFields, services); }
