// The services of no open table, current until the table layer installs its
// own: a reference names a work area with no table in use, so every field
// operation raises error 34 with the area's number, and no slot holds a
// driver. When the error's report comes back (the user chose to go on), an
// operation gives what an empty field would.
#include "foundation/field_reference.h"

#include "foundation/runtime_error.h"
#include "foundation/var.h"

namespace {

void RaiseFieldAreaError(const CVar &fieldRef) { RaiseAreaError(CVar::FieldSlot(fieldRef)); }

// Work areas count from 1.
void RaiseWorkAreaError(uint16_t workArea) { RaiseAreaError(workArea - 1); }

class CNoTableFieldRefServices final : public IFieldRefServices {
 public:
  void FieldRefToValue(CVar &cell) override { RaiseFieldAreaError(cell); }
  void MemoFieldToString(CVar &cell) override { RaiseFieldAreaError(cell); }
  int32_t GetFieldRefText(const CVar &fieldRef, char *, int32_t, int32_t, int) override {
    RaiseFieldAreaError(fieldRef);
    return 0;
  }
  void AssignFieldRefValue(const CVar &fieldRef, const CVar &) override { RaiseFieldAreaError(fieldRef); }
  std::string FormatFieldRefValue(const CVar &fieldRef) override {
    RaiseFieldAreaError(fieldRef);
    return "";
  }
  std::string GetBlobPlaceholderText(const CVar &fieldRef) override {
    RaiseFieldAreaError(fieldRef);
    return "";
  }
  char GetFieldRefTypeLetter(const CVar &fieldRef) override {
    RaiseFieldAreaError(fieldRef);
    return 'U';
  }
  std::string GetFieldRefName(const CVar &fieldRef) override {
    RaiseFieldAreaError(fieldRef);
    return "";
  }
  uint32_t OpenBlobField(const CVar &fieldRef, int) override {
    RaiseFieldAreaError(fieldRef);
    return 0;
  }
  uint32_t ReadBlobField(const CVar &fieldRef, uint32_t, uint32_t, void *) override {
    RaiseFieldAreaError(fieldRef);
    return 0;
  }
  uint16_t WriteBlobField(const CVar &fieldRef, uint32_t, uint32_t, const void *) override {
    RaiseFieldAreaError(fieldRef);
    return 0;
  }
  uint16_t SetBlobFieldSize(const CVar &fieldRef, uint32_t) override {
    RaiseFieldAreaError(fieldRef);
    return 0;
  }
  void FreeBlobField(const CVar &fieldRef) override { RaiseFieldAreaError(fieldRef); }
  uint16_t GetSlotWorkArea(int16_t) override { return 0xFFFF; }
  bool IsAreaEofOrBof(uint16_t workArea) override {
    RaiseWorkAreaError(workArea);
    return true;
  }
  void LogFieldRefChange(const CVar &fieldRef) override { RaiseFieldAreaError(fieldRef); }
  void LogAreaChange(uint16_t workArea) override { RaiseWorkAreaError(workArea); }
  // Without an engine there is no message to give but the result's number.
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
