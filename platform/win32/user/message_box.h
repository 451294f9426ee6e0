// The message-box vocabulary: the style bits of a box and the answers a box
// or a dialog returns. The run time's prompts and error reporting pass them
// to whatever shows the box; the numbers are the Windows ones.
#pragma once

#include "platform/win32/user/user_types.h"

// Buttons (the low four bits of a message-box style).
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONMASK 0x000000F0u
// The default button.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u

// The answers of dialogs and message boxes.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---- MessageBoxA ----
// A modal box built from the text: the text word-wrapped to at most two
// thirds of the screen's width, the buttons of the style with the default
// one MB_DEFBUTTONn names, a beep by the icon kind. Esc and Close answer
// IDCANCEL only when there is a Cancel button (or IDOK for a lone OK).
// MB_SYSTEMMODAL and MB_TASKMODAL disable every top-level window of the
// thread for the run. In non-interactive mode the box does not show: caption
// and text go to the log and the answer is IDCANCEL, or the default button
// where there is no Cancel. Icons are not drawn (the system's icons are not
// built).
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_DEFBUTTON4 0x00000300u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
