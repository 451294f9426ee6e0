// The raw input queue: mouse moves, button presses and key strokes as the
// input source (the display back end, or a test's synthetic input) reports
// them, turned into window messages only when the queue reaches them. Then
// the mouse goes to the capture window, or to the window under the pointer
// (hit_test.h) as a client or non-client message; a button press on a window
// whose top-level window is not active first asks WM_MOUSEACTIVATE, every
// mouse message not captured is preceded by WM_SETCURSOR, and the mouse hook
// (mouse_hook.h) may discard it. Two presses of a button on a CS_DBLCLKS
// window within the double-click time and SM_CXDOUBLECLK by SM_CYDOUBLECLK
// pixels make a double click. Keys go to the focus window, or as WM_SYS*
// messages to the active window when nothing has the focus; the thread's key
// table changes as each key message is taken.
#pragma once

#include "platform/win32/user/message_filter.h"
#include "platform/win32/user/user_types.h"

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// ---- GetQueueStatus ----
// The high word: the kinds of message waiting now; the low word: the kinds
// that arrived since the last GetQueueStatus, GetMessageA or PeekMessageA.
// Both limited to `flags`. There are no inter-thread sends, and QS_PAINT
// stays clear until windows are painted.
DWORD GetQueueStatus(UINT flags);
// ---- GetInputState ----
// Whether a mouse button or key message is waiting.
BOOL GetInputState();

// The input source's calls, on the window thread. Points are in screen
// coordinates. A move directly after another replaces it (moves are merged).
void InjectMouseMove(POINT screen);
// button is VK_LBUTTON, VK_RBUTTON or VK_MBUTTON; the pointer moves to the
// point first when it is elsewhere.
void InjectMouseButton(BYTE button, bool down, POINT screen);
void InjectKey(BYTE virtualKey, bool down);

// For the message queue: the next input message, when the filter lets it
// through. With `remove`, the mouse activation, cursor and hook steps run and
// the message is taken; messages they discard are skipped. Differs from
// Windows: input is taken strictly in order, so a filter that refuses the
// next input message takes none of the input behind it.
bool TakeInput(const MessageFilter &filter, bool remove, MSG *msg);
// For the message queue: kinds of message that arrived (QS_ bits), and the
// start of a GetMessageA or PeekMessageA, which clears what is new.
void NoteArrival(UINT kinds);
void ClearNewArrivals();
