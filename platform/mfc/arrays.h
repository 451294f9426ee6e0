// The class library's named arrays. Each is a CArray of its element type and
// a runtime class of its own; all but CPtrArray and CUIntArray can be
// created by class name.
#pragma once

#include "platform/mfc/array.h"
#include "platform/mfc/string.h"

class CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_DYNCREATE(CByteArray)
};

class CWordArray : public CArray<WORD, WORD> {
  DECLARE_DYNCREATE(CWordArray)
};

class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_DYNCREATE(CDWordArray)
};

class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};

class CPtrArray : public CArray<void *, void *> {
  DECLARE_DYNAMIC(CPtrArray)
};

// Holds pointers; the objects belong to the caller.
class CObArray : public CArray<CObject *, CObject *> {
  DECLARE_DYNCREATE(CObArray)
};

class CStringArray : public CArray<CString, const CString &> {
  DECLARE_DYNCREATE(CStringArray)
};
