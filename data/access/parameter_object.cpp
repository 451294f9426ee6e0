// The Parameter class: a kind and a value cell, reached by scripts through
// the properties type and value.
#include "data/access/parameter_object.h"

#include "data/access/data_property_ids.h"
#include "foundation/interface_ids.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/property_rows.h"

// Keeps one procedure parameter's state and exposes it both to C++ through IParameter and to
// scripts through property rows whose accessors call the same Type and Value.
// CreateParameterObject fills a new object through those setters and returns its script face, and
// ParameterOf goes from a face back to the interface. The object owns its cell, which is
// initialised and tagged null here before it is ever assigned, and released in the destructor.
CParameter::CParameter() {
  CVar::Init(m_value);
  CVar::SetTag(m_value, TAG_NULL);
}

CParameter::~CParameter() { CVar::Release(m_value); }

// Each cast picks the base that belongs to the id. The bases have different addresses, so the
// pointer must be used as that same interface.
void *CParameter::GetInterface(int id) {
  switch (id) {
    case IID_IParameter: return static_cast<IParameter *>(this);
    case IID_IName: return static_cast<IName *>(this);
    default: return nullptr;
  }
}

int32_t CParameter::Type(int32_t value, int set) {
  if (set) m_type = value;
  return m_type;
}

// Assign takes the source first: a set goes from cell to m_value, a get from m_value to cell.
void CParameter::Value(CVar &cell, int set) {
  if (set)
    CVar::Assign(cell, m_value);
  else
    CVar::Assign(m_value, cell);
}

namespace {

PropertyDescriptor parameterObjectTypeRow = PlainPropertyRow(kPropIdParameterType, "type", kPropTypeInteger, kPropNeverStreamed,
                                              IID_IParameter, Accessor<&IParameter::Type>);
PropertyDescriptor parameterObjectValueRow = PlainPropertyRow(kPropIdParameterValue, "value", kPropTypeValue, kPropNeverStreamed,
                                               IID_IParameter, Accessor<&IParameter::Value>);
PropertyDescriptor *const parameterProperties[] = {&ClassNameRow, &parameterObjectTypeRow, &parameterObjectValueRow, nullptr};
MethodDescriptor parameterObjectNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t parameterObjectNoEvents[] = {kEndOfEvents};
const ClassDescriptor parameterClass = {"Parameter", parameterProperties, parameterObjectNoMethods, parameterObjectNoEvents};
CDispatchMap *parameterClassMap = nullptr;

}  // namespace

ISupports *CParameter::ScriptObject() { return WrapperOf(this, m_wrapper, parameterClass, parameterClassMap); }

ISupports *CreateParameterObject(int32_t type, const CVar &value) {
  auto *parameter = new CParameter;
  parameter->Type(type, 1);
  // Value wants a non-const cell, so the caller's const value passes through a local one.
  CVar copy;
  CVar::Init(copy);
  CVar::Assign(value, copy);
  parameter->Value(copy, 1);
  CVar::Release(copy);
  return HandOverToFace(*parameter, parameter->ScriptObject());
}

IParameter *ParameterOf(ISupports *face) { return GetInterfaceAs<IParameter>(face, IID_IParameter); }
