// WaitForSingleObject: looks the handle up and lets its object wait.
#include "platform/win32/kernel/wait.h"

#include "platform/win32/kernel/handle_table.h"

// ---- WaitForSingleObject ----
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  std::shared_ptr<KernelObject> object = FindKernelObject(hHandle);
  if (!object) return WAIT_FAILED;
  return object->Wait(dwMilliseconds);
}
