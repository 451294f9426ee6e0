// Field reads for value cells. No table driver is bound to any driver slot
// yet, so a reference names a work area with no table in use and every read
// raises error 34, as a read from a closed work area does; the table drivers
// answer these reads once the database layer binds them.
#include "script/compiler/field_reference.h"

#include "script/compiler/runtime_error.h"
#include "script/compiler/var.h"

void FieldRefToValue(CVar &cell) { RaiseAreaError(CVar::FieldSlot(cell)); }

void MemoFieldToString(CVar &cell) { RaiseAreaError(CVar::FieldSlot(cell)); }

int32_t GetFieldRefText(const CVar &fieldRef, char *, int32_t, int32_t, int) {
  RaiseAreaError(CVar::FieldSlot(fieldRef));
  return 0;
}

std::string FormatFieldRefValue(const CVar &fieldRef) {
  RaiseAreaError(CVar::FieldSlot(fieldRef));
  return "";
}

std::string GetBlobPlaceholderText(const CVar &fieldRef) {
  RaiseAreaError(CVar::FieldSlot(fieldRef));
  return "";
}

char GetFieldRefTypeLetter(const CVar &fieldRef) {
  RaiseAreaError(CVar::FieldSlot(fieldRef));
  return 'U';
}
