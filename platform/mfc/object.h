// CObject, the root of the class library's object hierarchy, and CRuntimeClass,
// the static record each dynamic class keeps of itself: its name, size, base
// class and (for creatable classes) a factory. The records of every class
// linked into the program form one list, so a class can be found and created
// by its name.
//
// A class takes part with DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC (IsKindOf and
// the class name work) or DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE (it can also
// be created by CreateObject; it needs a default constructor). A class's
// record is registered by a static initialiser in the file that holds its
// IMPLEMENT_ macro, so FromName finds it once that file is linked in.
#pragma once

#include "platform/mfc/tchar_types.h"

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                      // 0xFFFF: the class is not serialisable
  CObject *(*m_pfnCreateObject)();     // null: the class cannot be created
  CRuntimeClass *m_pBaseClass;         // null only for CObject
  CRuntimeClass *m_pNextClass;         // the program's list of classes

  // A new object of the class, or null when the class is not creatable.
  // Failures of the constructor (out of memory) pass on to the caller.
  CObject *CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass *pBaseClass) const;

  // The registered class of that exact (case-sensitive) name, or null.
  static CRuntimeClass *FromName(LPCSTR lpszClassName);
  // A new object of the named class; null when no creatable class has it.
  static CObject *CreateObject(LPCSTR lpszClassName);
};

// Links a class's record into the program's list; one static instance of it
// stands beside each record made by the IMPLEMENT_ macros.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass *pNewClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)            \
 public:                                       \
  static CRuntimeClass class##class_name;      \
  CRuntimeClass *GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject *CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                    \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class class_name),  \
                                                 wSchema, pfnNew,                             \
                                                 RUNTIME_CLASS(base_class_name), nullptr};    \
  static const AFX_CLASSINIT classInit_##class_name(&class_name::class##class_name);              \
  CRuntimeClass *class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)          \
  CObject *class_name::CreateObject() { return new class_name; } \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

class CObject {
 public:
  static CRuntimeClass classCObject;

  virtual CRuntimeClass *GetRuntimeClass() const;
  virtual ~CObject() = default;

  BOOL IsKindOf(const CRuntimeClass *pClass) const;

 protected:
  CObject() = default;

 public:
  // Objects of the class library are not copied (collections, windows);
  // classes that must be copied (the exceptions) say so themselves.
  CObject(const CObject &) = delete;
  CObject &operator=(const CObject &) = delete;
};
