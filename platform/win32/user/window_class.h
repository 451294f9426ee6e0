// Window classes: registration, lookup and the class long values. A class is
// named case-insensitively and belongs to the module instance that registered
// it; CreateWindowExA looks for a class of its own instance first, then for a
// CS_GLOBALCLASS class of any instance. Classes of the standard controls come
// with the controls.
#pragma once

#include <memory>

#include "platform/win32/user/user_types.h"

struct WindowClass;

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
typedef WNDCLASSA *LPWNDCLASSA;

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
typedef WNDCLASSEXA *LPWNDCLASSEXA;

// ---- RegisterClassA ----
// A NULL instance stands for the program, as on Windows. The extra byte
// counts are used as given: a class whose window or class extra bytes hold a
// pointer asks for sizeof(LONG_PTR) of them. Re-registering a name for the
// same instance (or a second global class of the name) fails with
// ERROR_CLASS_ALREADY_EXISTS; to change a class, unregister it first.
ATOM RegisterClassA(const WNDCLASSA *lpWndClass);
// ---- RegisterClassExA ----
ATOM RegisterClassExA(const WNDCLASSEXA *lpWndClass);
// ---- UnregisterClassA ----
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
// ---- GetClassInfoA ----
BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
// ---- GetClassInfoExA ----
BOOL GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx);
// ---- GetClassNameA ----
// The class name as registered; at most nMaxCount - 1 characters and a NUL.
// Answers the characters copied.
int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
// ---- GetClassLongPtrA ----
// The class of the window: an index of 0 or more reads the class extra bytes.
ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex);
// ---- SetClassLongPtrA ----
// Changes reach windows created afterwards. Differs from Windows: GCLP_MENUNAME,
// GCL_CBCLSEXTRA and GCW_ATOM cannot be set (ERROR_INVALID_INDEX).
ULONG_PTR SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// The class CreateWindowExA uses for a name (or class atom) and instance, or
// null with ERROR_CANNOT_FIND_WND_CLASS.
std::shared_ptr<WindowClass> FindClassForWindow(LPCSTR className, HINSTANCE instance);
