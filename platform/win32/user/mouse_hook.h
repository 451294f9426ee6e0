// The thread mouse hook (WH_MOUSE): procedures that see each mouse message
// before it is delivered and may discard it. Hooks run newest first; each
// passes the message on with CallNextHookEx. Only WH_MOUSE exists here.
#pragma once

#include "platform/win32/user/user_types.h"

#define WH_MOUSE 7
#define HC_ACTION 0
#define HC_NOREMOVE 3

struct HHOOK__;
typedef HHOOK__ *HHOOK;
typedef LRESULT(CALLBACK *HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

// What a WH_MOUSE hook gets in lParam; wParam is the mouse message.
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
typedef MOUSEHOOKSTRUCT *LPMOUSEHOOKSTRUCT;

// ---- SetWindowsHookExA ----
// WH_MOUSE for the window thread (dwThreadId 0 or its identifier); other hook
// kinds fail with ERROR_INVALID_HOOK_FILTER, other threads with
// ERROR_INVALID_PARAMETER, a NULL procedure with ERROR_INVALID_FILTER_PROC.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
// ---- UnhookWindowsHookEx ----
BOOL UnhookWindowsHookEx(HHOOK hhk);
// ---- CallNextHookEx ----
// Calls the hook installed before the one now running; 0 when there is none.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// Runs the mouse hooks (code HC_ACTION) for a message about to be delivered.
// True when a hook discarded it. Differs from Windows: a PeekMessageA that
// leaves the message in place does not call the hooks with HC_NOREMOVE, so
// each mouse message reaches them once.
bool MouseHookDiscards(UINT message, const MOUSEHOOKSTRUCT &info);
