// The keyboard layout: a fixed US English layout in code page 1252, the same
// on every machine as the headless screen is. It says which character a
// virtual key gives under Shift, Ctrl and Caps Lock, which key and shift
// state type a character, the keys' scan codes and their names. There are
// no dead keys and no AltGr; Alt alone leaves the character as it is (the
// Alt+key character that becomes WM_SYSCHAR), Ctrl with Alt gives none.
#pragma once

#include "platform/win32/types.h"

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// ---- VkKeyScanA ----
// The virtual key in the low byte and the shift state that types the
// character in the high byte (1 Shift, 2 Ctrl), or -1 when no key types it.
// When several keys type it, the main keys win over the numeric pad, a key
// of its own over a Ctrl combination (Tab rather than Ctrl+I) and fewer
// modifiers over more.
SHORT VkKeyScanA(CHAR ch);

// ---- ToAscii ----
// The character of the key under the Shift (VK_SHIFT), Ctrl (VK_CONTROL), Alt
// (VK_MENU) and Caps Lock (VK_CAPITAL, toggled) bytes of the key state, in the
// low byte of *lpChar; answers 1, or 0 when the key gives no character.
// Differs from Windows: the scan code and the flags are not read (the layout
// goes by the virtual key alone), and a null key state or output gives 0.
int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE *lpKeyState, WORD *lpChar, UINT uFlags);

// ---- MapVirtualKeyA ----
// MAPVK_VK_TO_VSC: the scan code of a key (the left one for the generic
// Shift, Ctrl and Alt). MAPVK_VSC_TO_VK: the key of a scan code, the generic
// Shift, Ctrl and Alt for either side. MAPVK_VSC_TO_VK_EX: the same, telling
// left and right Shift apart. MAPVK_VK_TO_CHAR: the character the key gives
// unshifted, letters in upper case. 0 where there is none, and for other
// map types.
UINT MapVirtualKeyA(UINT uCode, UINT uMapType);

// ---- GetKeyNameTextA ----
// The name of the key in lParam as key messages carry it: scan code in bits
// 16-23, bit 24 for the extended (right-hand and navigation) keys, bit 25 for
// "one name for the left and right Ctrl and Shift". Keys without a name of
// their own are named by their character. Copies at most nSize - 1
// characters and a NUL; answers the length, 0 for an unknown key.
int GetKeyNameTextA(LONG lParam, LPSTR lpString, int nSize);
