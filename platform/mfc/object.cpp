// The runtime-class records and the program-wide list that registers them,
// so that dynamic type tests and creation by class name work.
#include "platform/mfc/object.h"

#include <cstring>

namespace {
// Constant-initialised, so registration from any static initialiser finds
// the list ready whatever the order of initialisation between files.
constinit CRuntimeClass *firstClass = nullptr;
}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr,
                                       nullptr};
static const AFX_CLASSINIT classInit_CObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass *pNewClass) {
  pNewClass->m_pNextClass = firstClass;
  firstClass = pNewClass;
}

CObject *CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) return nullptr;
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass *pBaseClass) const {
  for (const CRuntimeClass *c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

CRuntimeClass *CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  for (CRuntimeClass *c = firstClass; c != nullptr; c = c->m_pNextClass)
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  return nullptr;
}

CObject *CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  CRuntimeClass *c = FromName(lpszClassName);
  return c == nullptr ? nullptr : c->CreateObject();
}

CRuntimeClass *CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass *pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}
