// The class library's named maps, each a CMap with its key and value types
// and a runtime class of its own. Text keys compare case-sensitively and
// hash with the text hash of map.h; pointer and WORD keys hash as their
// value divided by 16. The maps that hold objects or texts can be created by
// class name.
#pragma once

#include "platform/mfc/map.h"
#include "platform/mfc/string.h"

class CMapPtrToPtr : public CMap<void *, void *, void *, void *> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
 public:
  explicit CMapPtrToPtr(int nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapPtrToWord : public CMap<void *, void *, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)
 public:
  explicit CMapPtrToWord(int nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void *, void *> {
  DECLARE_DYNAMIC(CMapWordToPtr)
 public:
  explicit CMapWordToPtr(int nBlockSize = 10) : CMap(nBlockSize) {}
};

// Holds object pointers; the objects belong to the caller.
class CMapWordToOb : public CMap<WORD, WORD, CObject *, CObject *> {
  DECLARE_DYNCREATE(CMapWordToOb)
 public:
  explicit CMapWordToOb(int nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void *, void *> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  explicit CMapStringToPtr(int nBlockSize = 10) : CMap(nBlockSize) {}
};

// Holds object pointers; the objects belong to the caller.
class CMapStringToOb : public CMap<CString, LPCTSTR, CObject *, CObject *> {
  DECLARE_DYNCREATE(CMapStringToOb)
 public:
  explicit CMapStringToOb(int nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {
  DECLARE_DYNCREATE(CMapStringToString)
 public:
  explicit CMapStringToString(int nBlockSize = 10) : CMap(nBlockSize) {}
};
