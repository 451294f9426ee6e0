// The Exception object and its creation behind its automation wrapper.
#include "script/vm/orvik_exception.h"

#include "objects/interface_ids.h"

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

ISupports *CreateOrvikException() {
  auto *exception = new COrvikException;
  ISupports *wrapper = WrapperOf(exception, exception->m_dispatch);
  exception->Release();  // the wrapper holds it now
  return wrapper;
}
