// The Exception object's code and message, and its creation by the object
// model.
#include "script/vm/orvik_exception.h"

#include "foundation/interface_ids.h"
#include "script/vm/object_model_access.h"

void *COrvikException::GetInterface(int id) {
  if (id == IID_Self) return this;
  if (id == IID_IOrvikException) return static_cast<IOrvikException *>(this);
  return nullptr;
}

int32_t COrvikException::Code(int32_t value, int set) {
  if (set) m_code = value;
  return m_code;
}

const char *COrvikException::Message(const char *text, int set) {
  if (set) m_message = text ? text : "";
  return m_message.c_str();
}

ISupports *CreateOrvikException() { return ObjectModelAccess().CreateExceptionObject(); }
