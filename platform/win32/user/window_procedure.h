// Calling window procedures. Every call into a procedure (sent, dispatched, or
// through CallWindowProcA in a subclass chain) goes through one path that
// keeps the window's record alive until the procedure returns, so a handler
// may destroy its own window, and that stops runaway nesting of sent messages
// before it overflows the stack.
#pragma once

#include "platform/win32/user/user_types.h"

// Sent messages may nest this deep; one more aborts with the chain of windows
// and messages.
constexpr int kMaxSendDepth = 1000;

// ---- SendMessageA ----
// On the window thread only: the window's current procedure is called at once,
// so a subclass installed with GWLP_WNDPROC sees the message first. Differs
// from Windows: no thread but the window thread may send, so there are no
// inter-thread sends and InSendMessage would always answer FALSE.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// ---- InSendMessage ----
// Always FALSE: only the window thread sends.
BOOL InSendMessage();
// ---- CallWindowProcA ----
// Procedures are always plain function pointers here (no ANSI/Unicode
// thunks); a NULL procedure answers 0.
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// ---- DefWindowProcA ----
// WM_NCCREATE takes the window text from the CREATESTRUCTA and answers TRUE;
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH keep the text in the window;
// WM_CLOSE destroys the window; WM_NCHITTEST answers HTCLIENT in the client
// area and HTBORDER in the rest of the window; WM_WINDOWPOSCHANGED sends
// WM_MOVE and WM_SIZE; WM_MOUSEACTIVATE and WM_SETCURSOR ask a child's parent
// first, then answer MA_ACTIVATE, or set the class cursor in the client area
// (the arrow elsewhere, a beep for a press on a disabled window). Differs
// from Windows for now: WM_NCCALCSIZE leaves the whole window as client area
// and there is no non-client drawing or mouse handling (they come with
// painting); every other message answers 0.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Calls a procedure for a window with the window kept alive and the nesting
// counted; the entry CallWindowProcA, SendMessageA and DispatchMessageA share.
LRESULT CallProcedure(WNDPROC procedure, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
