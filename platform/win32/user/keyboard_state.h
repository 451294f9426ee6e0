// The keyboard state: one byte per virtual key, bit 0x80 "down" and bit 0x01
// "toggled" (Caps Lock, Num Lock and the like, flipped at each press). The
// thread's table is what key-message handlers see: the program's message
// queue writes the shift state it recorded with a queued key there before
// the key is translated and dispatched, and puts the real state back after.
// A second table holds the keys as the input source reports them, which
// GetAsyncKeyState reads.
#pragma once

#include "platform/win32/types.h"

// ---- GetKeyState ----
// The key's byte sign-extended, as Windows gives it: negative while the key
// is down, bit 0 set while it is toggled on. 0 for codes outside 0-255.
SHORT GetKeyState(int nVirtKey);
// ---- GetAsyncKeyState ----
// 0x8000 while the input source reports the key down, else 0. Differs from
// Windows: bit 0 ("pressed since the last call") is never set; Windows
// itself documents it as not to be relied on.
SHORT GetAsyncKeyState(int vKey);
// ---- GetKeyboardState ----
// Copies the thread's 256 bytes.
BOOL GetKeyboardState(BYTE *lpKeyState);
// ---- SetKeyboardState ----
// Replaces the thread's 256 bytes; the input source's table is left alone.
BOOL SetKeyboardState(BYTE *lpKeyState);

// For the input source (a display back end, or the test driver's synthetic
// input): a key went down or up. It updates the table GetAsyncKeyState reads;
// a left or right Shift, Ctrl or Alt also moves the generic key, which is
// down while either side is.
void RecordPhysicalKey(BYTE virtualKey, bool down);
// For the message queue: a key message was taken from the input queue. It
// updates the thread's table: the key's down bit, and its toggle bit at each
// press.
void RecordRetrievedKey(BYTE virtualKey, bool down);
// Whether no other key went down between the last press of Alt and now (as
// taken from the queue): releasing Alt then asks for the menu.
bool AltPressedAlone();
