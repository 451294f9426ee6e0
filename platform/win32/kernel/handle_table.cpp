// The kernel handle table: every kernel object in one slot table
// (slot_table.h) whose slots go round 4096 generations, and CloseHandle for
// the kinds of object it closes.
#include "platform/win32/kernel/handle_table.h"

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/slot_table.h"
#include "platform/win32/kernel/wait.h"

namespace {

// Slot numbers use bits 2..17, generations bits 18..29.
using KernelHandleTable = SlotTable<KernelObject, 2, 12>;

KernelHandleTable &TheTable() {
  static KernelHandleTable table;
  return table;
}

uintptr_t ValueOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

DWORD KernelObject::Wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

bool ClosedByCloseHandle(KernelObjectKind kind) {
  switch (kind) {
    case KernelObjectKind::FindSearch:
    case KernelObjectKind::RegistryKey:
      return false;
    case KernelObjectKind::File:
    case KernelObjectKind::Process:
    case KernelObjectKind::Thread:
    case KernelObjectKind::Mutex:
    case KernelObjectKind::Semaphore:
    case KernelObjectKind::FileMapping:
    case KernelObjectKind::Pipe:
      return true;
  }
  return false;
}

HANDLE InsertKernelObject(std::shared_ptr<KernelObject> object) {
  return reinterpret_cast<HANDLE>(TheTable().Insert(std::move(object)));
}

std::shared_ptr<KernelObject> FindKernelObject(HANDLE handle) {
  std::shared_ptr<KernelObject> object = TheTable().Find(ValueOf(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

std::shared_ptr<KernelObject> FindKernelObjectOfKind(HANDLE handle, KernelObjectKind kind) {
  std::shared_ptr<KernelObject> object = FindKernelObject(handle);
  if (object && object->kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

std::shared_ptr<KernelObject> RemoveKernelObject(HANDLE handle, KernelObjectKind kind) {
  std::shared_ptr<KernelObject> object =
      TheTable().Remove(ValueOf(handle), [kind](const KernelObject &live) { return live.kind() == kind; });
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// ---- CloseHandle ----
BOOL CloseHandle(HANDLE hObject) {
  std::shared_ptr<KernelObject> object = FindKernelObject(hObject);
  if (!object || !ClosedByCloseHandle(object->kind())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The object's destructor does the kind's closing work once no other
  // thread is still inside a call on it.
  return RemoveKernelObject(hObject, object->kind()) ? TRUE : FALSE;
}
