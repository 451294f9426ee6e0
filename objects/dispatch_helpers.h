// Member access on any object with `IBDispatch`, as the member opcodes use it:
// find a member or element that must exist (raising the error when it does
// not), and read or write it by handle.
#pragma once

#include "foundation/dispatch.h"
#include "platform/mfc/supports.h"
#include "foundation/var.h"
#include "foundation/scoped_cell.h"

IBDispatch *GetIBDispatch(ISupports *object);
// `FindMember`, creating the member when `create` is set; raises 167 with the
// member's name when it is not found.
uint32_t FindMemberOrFail(IBDispatch *dispatch, int16_t nameId, bool create);
// `FindElement`; raises 193 when it is not found.
uint32_t FindElementOrFail(IBDispatch *dispatch, int indexCount, const CVar *indexes, bool create);
void GetValueAt(IBDispatch *dispatch, uint32_t handle, CVar &cell);
void PutValueAt(IBDispatch *dispatch, uint32_t handle, const CVar &cell);

// A kept code reference (an event handler, a method) holds its code block
// in the memory-block registry; function name ids hold nothing.
void AddCodeRefHold(uint32_t codeRef);
void ReleaseCodeRefHold(uint32_t codeRef);

// Holds an object's privileged mode for the life of a scope, so that
// protected members can be read and written, and restores the previous mode
// on every way out.
class PrivilegedScope {
 public:
  explicit PrivilegedScope(IBDispatch *dispatch) : m_dispatch(dispatch), m_previous(dispatch->EnterPrivileged()) {}
  ~PrivilegedScope() { m_dispatch->SetPrivileged(m_previous); }
  PrivilegedScope(const PrivilegedScope &) = delete;
  PrivilegedScope &operator=(const PrivilegedScope &) = delete;

 private:
  IBDispatch *m_dispatch;
  int m_previous;
};
