// The program's window classes.
#include "foundation/window_class_registration.h"

#include "foundation/resource_library.h"

// Registers window classes by name and instance, replacing an existing one only when its window
// procedure differs, and can repeat this for the resource library's instance.
BOOL RegisterWindowClass(const WNDCLASSA &windowClass) {
  WNDCLASSA existing;
  if (GetClassInfoA(windowClass.hInstance, windowClass.lpszClassName, &existing)) {
    if (existing.lpfnWndProc == windowClass.lpfnWndProc) return TRUE;
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
  }
  return RegisterClassA(&windowClass) != 0;
}

BOOL RegisterWindowClassWithResources(WNDCLASSA windowClass) {
  BOOL registered = RegisterWindowClass(windowClass);
  if (HMODULE resources = ResourceModule()) {
    windowClass.hInstance = resources;
    // The call stands first so that it runs even when the first registration failed.
    registered = RegisterWindowClass(windowClass) && registered;
  }
  return registered;
}
