// The kernel handle table. A HANDLE is a slot index and a generation number
// packed into a small integer, never an address, so a handle that was closed
// (or never existed) fails with ERROR_INVALID_HANDLE instead of reaching freed
// memory. Values stay below 0x40000000: they fit the signed 32-bit fields the
// system keeps handles in, and never meet the pipe emulation's handle ranges
// (0x77000000 and 0x78000000) or the predefined registry keys.
#pragma once

#include <memory>

#include "platform/win32/types.h"

// Every kind of object a handle can name. Adding a kind: add it here, derive
// its object from KernelObject (overriding Wait when it can be waited on), and
// say in ClosedByCloseHandle whether CloseHandle or a function of its own
// closes it.
enum class KernelObjectKind {
  File,
  FindSearch,   // closed by FindClose
  RegistryKey,  // closed by RegCloseKey
  Process,
  Thread,
  Mutex,
  Semaphore,
  FileMapping,
  Pipe,
};

class KernelObject {
 public:
  explicit KernelObject(KernelObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject &) = delete;
  KernelObject &operator=(const KernelObject &) = delete;

  KernelObjectKind kind() const { return kind_; }

  // WaitForSingleObject on this object: WAIT_OBJECT_0, WAIT_TIMEOUT or
  // WAIT_FAILED with the last error set. Objects that cannot be waited on
  // fail with ERROR_INVALID_HANDLE, as Windows does.
  virtual DWORD Wait(DWORD milliseconds);

  // The Linux file descriptor behind the object, for handing it to a child
  // process as a standard handle; -1 when it has none.
  virtual int NativeDescriptor() const { return -1; }

 private:
  KernelObjectKind kind_;
};

// Whether CloseHandle closes objects of the kind.
bool ClosedByCloseHandle(KernelObjectKind kind);

// Enters an object into the table and returns its new handle; NULL with
// ERROR_NOT_ENOUGH_MEMORY when the table is full.
HANDLE InsertKernelObject(std::shared_ptr<KernelObject> object);

// The object a handle names, whatever its kind; null with ERROR_INVALID_HANDLE
// for a stale or unknown handle.
std::shared_ptr<KernelObject> FindKernelObject(HANDLE handle);

// The object a handle names when it is of the kind; null with
// ERROR_INVALID_HANDLE otherwise.
template <class T>
std::shared_ptr<T> FindKernelObjectOf(HANDLE handle, KernelObjectKind kind);

// Takes the object out of the table when it is of the kind; the object itself
// goes when the last user drops it. Null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<KernelObject> RemoveKernelObject(HANDLE handle, KernelObjectKind kind);

// ---- CloseHandle ----
BOOL CloseHandle(HANDLE hObject);

// Implementation of the template above.
std::shared_ptr<KernelObject> FindKernelObjectOfKind(HANDLE handle, KernelObjectKind kind);
template <class T>
std::shared_ptr<T> FindKernelObjectOf(HANDLE handle, KernelObjectKind kind) {
  return std::static_pointer_cast<T>(FindKernelObjectOfKind(handle, kind));
}
