// The class library's named lists: CList of pointers, object pointers and
// strings, each a runtime class of its own. CObList and CStringList can be
// created by class name. Find compares pointers, or texts for CStringList.
#pragma once

#include "platform/mfc/list.h"
#include "platform/mfc/string.h"

class CPtrList : public CList<void *, void *> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(int nBlockSize = 10) : CList(nBlockSize) {}
};

// Holds pointers; the objects belong to the caller.
class CObList : public CList<CObject *, CObject *> {
  DECLARE_DYNCREATE(CObList)
 public:
  explicit CObList(int nBlockSize = 10) : CList(nBlockSize) {}
};

class CStringList : public CList<CString, const CString &> {
  DECLARE_DYNCREATE(CStringList)
 public:
  explicit CStringList(int nBlockSize = 10) : CList(nBlockSize) {}
};
