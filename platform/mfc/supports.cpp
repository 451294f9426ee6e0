// Reference counting of the counted and the single-owner object roots.
#include "platform/mfc/supports.h"

void *CSupports::GetInterface(int) { return nullptr; }

int32_t CSupports::AddRef() { return ++m_refCount; }

int32_t CSupports::Release() {
  int32_t count = --m_refCount;
  if (count == 0) delete this;
  return count;
}

void *CSupports1::GetInterface(int) { return nullptr; }

int32_t CSupports1::AddRef() { return 0; }

int32_t CSupports1::Release() {
  delete this;
  return 0;
}
