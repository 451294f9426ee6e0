// The Date object's storage: its value pair and its wrapper.
#include "objects/date_object.h"

#include "objects/auto_dispatch.h"
#include "objects/date_class.h"
#include "foundation/interface_ids.h"

// Gives a date its outward faces: native interfaces by number, a date-time cell built from its
// pair, and a script wrapper.
void *CDateObject::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_IDateObject: return static_cast<IDateObject *>(this);
    default: return nullptr;
  }
}

void CDateObject::ToDateTimeCell(CVar &cell) { CVar::SetDateTime(cell, m_pair.day, m_pair.ms); }

ISupports *CDateObject::GetScriptObject() {
  // One map serves all date objects, so it lives outside the instance.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, DateClass(), classMap);
}
