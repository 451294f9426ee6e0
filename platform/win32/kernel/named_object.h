// The handles of the named kernel objects (mutexes, semaphores, sections).
// Each lives in a shared segment, so every process that opens the name shares
// its state; the handle is this process's own, in the kernel handle table.
#pragma once

#include <memory>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/shared_segment.h"

// Opens the segment of a Create...A or Open...A call (OpenObjectSegment) and
// enters an Object(segment, extra...) into the handle table. The call's last
// error stays as the segment left it (ERROR_ALREADY_EXISTS or 0); null, with
// the error, when either step fails.
template <class Object, class... Extra>
HANDLE OpenNamedObject(SegmentRequest request, LPCSTR name, Extra... extra) {
  bool created = false;
  std::shared_ptr<SharedSegment> segment = OpenObjectSegment(std::move(request), name, created);
  if (!segment) return nullptr;
  DWORD error = GetLastError();
  HANDLE handle = InsertKernelObject(std::make_shared<Object>(std::move(segment), extra...));
  if (handle) SetLastError(error);
  return handle;
}
