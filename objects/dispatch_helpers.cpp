// Member lookups that must succeed, with the run-time errors they raise.
#include "objects/dispatch_helpers.h"

#include "foundation/interface_ids.h"
#include "foundation/memory_block.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"

// Gives callers lookups that either return a handle or raise a run-time error, so they need no
// check of their own; the handle then goes to the read and write forwarders with the same object.
// Holds on code references are counted on the memory block behind the reference.
IBDispatch *GetIBDispatch(ISupports *object) { return GetInterfaceAs<IBDispatch>(object, IID_IBDispatch); }

uint32_t FindMemberOrFail(IBDispatch *dispatch, int16_t nameId, bool create) {
  uint32_t handle = 0;
  if (!dispatch->FindMember(nameId, &handle, create ? kFindCreate : 0)) RaiseErrorText(167, NameText(nameId));
  return handle;
}

uint32_t FindElementOrFail(IBDispatch *dispatch, int indexCount, const CVar *indexes, bool create) {
  uint32_t handle = 0;
  if (!dispatch->FindElement(indexCount, indexes, &handle, create ? kFindCreate : 0)) RaiseError(193);
  return handle;
}

void GetValueAt(IBDispatch *dispatch, uint32_t handle, CVar &cell) { dispatch->GetValue(handle, cell); }

void PutValueAt(IBDispatch *dispatch, uint32_t handle, const CVar &cell) { dispatch->PutValue(handle, cell); }

void AddCodeRefHold(uint32_t codeRef) {
  // A reference up to and including the limit has no block to count, and the release applies the
  // same test, so the two stay balanced.
  if (codeRef > kMaxNameIdCodeRef) GetMemoryBlockRegistry()->AddRef(GetMemoryBlockRegistry()->DataOf(codeRef));
}

void ReleaseCodeRefHold(uint32_t codeRef) {
  if (codeRef > kMaxNameIdCodeRef) GetMemoryBlockRegistry()->Release(GetMemoryBlockRegistry()->DataOf(codeRef));
}
