// An array property of a VBX control as a bag: one subscript picks the
// element, whose value the host keeps; names the script gives the bag stay
// ordinary bag members.
#include "objects/vb_dispatch.h"

#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

CVBPropArray::CVBPropArray(CVBDispatch *owner, int16_t property) : m_owner(owner), m_property(property) {}

int CVBPropArray::FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t) {
  if (IsReleased()) RaiseError(281);
  if (indexCount != 1) RaiseError(193);
  *handle = kHandleVbx | static_cast<uint16_t>(ValueToInt16(indexes[0]));
  return 1;
}

void CVBPropArray::GetValue(uint32_t handle, CVar &cell) {
  if (!CVBDispatch::IsVbxHandle(handle)) return CBDispatchBag::GetValue(handle, cell);
  if (IsReleased()) RaiseError(281);
  VBXVALUE raw = 0;
  VBXGetArrayProp(m_owner->Control(), m_property, static_cast<int>(handle & 0xFFFF), 1, &raw);
  m_owner->RawToValue(m_property, raw, cell);
}

void CVBPropArray::PutValue(uint32_t handle, const CVar &cell) {
  if (!CVBDispatch::IsVbxHandle(handle)) return CBDispatchBag::PutValue(handle, cell);
  if (IsReleased()) RaiseError(281);
  const VbxRawValue raw = m_owner->ValueToRaw(m_property, cell);
  if (!raw.write) return;
  const VBXVALUE value = raw.Raw();
  VBXSetArrayProp(m_owner->Control(), m_property, static_cast<int>(handle & 0xFFFF), 1, &value);
}
