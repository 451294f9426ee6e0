// Window text and window properties. The text lives in the window record in
// CP1252 and travels through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, so
// a control that keeps its text elsewhere answers those itself. Properties
// are named handles attached to a window, found by name (without regard to
// case) or by atom, and dropped with the window.
#pragma once

#include "platform/win32/user/user_types.h"

// ---- SetWindowTextA ----
// Sends WM_SETTEXT; a NULL text sets "".
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
// ---- GetWindowTextA ----
// Sends WM_GETTEXT: at most nMaxCount - 1 characters and a NUL. Answers the
// characters copied.
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
// ---- GetWindowTextLengthA ----
int GetWindowTextLengthA(HWND hWnd);

// ---- SetPropA ----
// lpString is a name or an atom in MAKEINTATOM form; setting an existing
// property replaces its value.
BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
// ---- GetPropA ----
HANDLE GetPropA(HWND hWnd, LPCSTR lpString);
// ---- RemovePropA ----
// Answers the value the property had, NULL when there was none.
HANDLE RemovePropA(HWND hWnd, LPCSTR lpString);

// DefWindowProcA's answers to the text messages.
LRESULT DefaultSetText(HWND hwnd, LPCSTR text);
LRESULT DefaultGetText(HWND hwnd, WPARAM capacity, LPSTR buffer);
LRESULT DefaultGetTextLength(HWND hwnd);
