// The window manager's handle types, callback types and the small records that
// cross its interface. A window handle is a table slot and a generation packed
// into a pointer-sized value (window_record.h), never an address, so a stale
// handle is recognised instead of reaching freed memory.
#pragma once

#include "platform/win32/types.h"

struct HWND__;
typedef HWND__ *HWND;
struct HMENU__;
typedef HMENU__ *HMENU;
struct HICON__;
typedef HICON__ *HICON;
typedef HICON HCURSOR;
// Drawing objects belong to the GDI layer; the window manager only stores the
// class background brush it is given.
struct HBRUSH__;
typedef HBRUSH__ *HBRUSH;
typedef WORD ATOM;

typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG *LPMSG;

#define MAKEINTATOM(i) ((LPCSTR)((ULONG_PTR)((WORD)(i))))
