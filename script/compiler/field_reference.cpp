// The services of no open table, current until the table layer installs its
// own: a reference names a work area with no table in use, so every field
// operation raises error 34 with the area's number, and no slot holds a
// driver.
#include "script/compiler/field_reference.h"

#include <string>

#include "script/compiler/runtime_error.h"
#include "script/compiler/var.h"

namespace {

[[noreturn]] void RaiseAreaNotInUse(int workArea) { RaiseErrorText(34, std::to_string(workArea).c_str()); }

[[noreturn]] void RaiseFieldAreaNotInUse(const CVar &fieldRef) { RaiseAreaNotInUse(CVar::FieldSlot(fieldRef) + 1); }

class CNoTableFieldRefServices final : public IFieldRefServices {
 public:
  void FieldRefToValue(CVar &cell) override { RaiseFieldAreaNotInUse(cell); }
  void MemoFieldToString(CVar &cell) override { RaiseFieldAreaNotInUse(cell); }
  int32_t GetFieldRefText(const CVar &fieldRef, char *, int32_t, int32_t, int) override {
    RaiseFieldAreaNotInUse(fieldRef);
  }
  void AssignFieldRefValue(const CVar &fieldRef, const CVar &) override { RaiseFieldAreaNotInUse(fieldRef); }
  uint32_t OpenBlobField(const CVar &fieldRef, int) override { RaiseFieldAreaNotInUse(fieldRef); }
  uint32_t ReadBlobField(const CVar &fieldRef, uint32_t, uint32_t, void *) override {
    RaiseFieldAreaNotInUse(fieldRef);
  }
  uint16_t WriteBlobField(const CVar &fieldRef, uint32_t, uint32_t, const void *) override {
    RaiseFieldAreaNotInUse(fieldRef);
  }
  uint16_t SetBlobFieldSize(const CVar &fieldRef, uint32_t) override { RaiseFieldAreaNotInUse(fieldRef); }
  void FreeBlobField(const CVar &fieldRef) override { RaiseFieldAreaNotInUse(fieldRef); }
  uint16_t GetSlotWorkArea(int16_t) override { return 0xFFFF; }
  bool IsAreaEofOrBof(uint16_t workArea) override { RaiseAreaNotInUse(workArea); }
  void LogFieldRefChange(const CVar &fieldRef) override { RaiseFieldAreaNotInUse(fieldRef); }
  void LogAreaChange(uint16_t workArea) override { RaiseAreaNotInUse(workArea); }
  // Without an engine there is no result to report but the number itself.
  void RaiseEngineError(uint16_t code) override {
    if (code != 0) RaiseErrorText(45, std::to_string(code).c_str());
  }
};

CNoTableFieldRefServices noTable;
IFieldRefServices *current = &noTable;

}  // namespace

IFieldRefServices &CurrentFieldRefServices() { return *current; }

IFieldRefServices *SetFieldRefServices(IFieldRefServices *services) {
  IFieldRefServices *previous = current;
  current = services ? services : &noTable;
  return previous;
}
