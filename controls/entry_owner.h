// What an edit context asks of the form control that owns it: the entry
// field implements this, and an edit without an owner (the property
// inspector's) stands alone, as if nothing were bound or linked.
#pragma once

#include <cstdint>

struct CVar;

class IEntryOwner {
 public:
  virtual ~IEntryOwner() = default;
  // The control's bound value, whose type the edit follows; null when none.
  virtual const CVar *BoundValue() = 0;
  // The control has a field binding, or its dataLink names a value or an
  // object.
  virtual bool IsDataLinked() = 0;
  // The value the dataLink resolves to; null when none.
  virtual const CVar *LinkedValue() = 0;
  // The width and decimals of the table field the control is linked to;
  // false when it is not linked to a field.
  virtual bool LinkedFieldSize(int32_t *width, int32_t *decimals) = 0;
  // The display width of the control's data-linked string value.
  virtual int32_t LinkedDisplayWidth() = 0;
};
