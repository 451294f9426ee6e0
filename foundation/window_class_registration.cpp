// The program's window classes.
#include "foundation/window_class_registration.h"

BOOL RegisterWindowClass(const WNDCLASSA &windowClass) {
  WNDCLASSA existing;
  if (GetClassInfoA(windowClass.hInstance, windowClass.lpszClassName, &existing)) {
    if (existing.lpfnWndProc == windowClass.lpfnWndProc) return TRUE;
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
  }
  return RegisterClassA(&windowClass) != 0;
}
