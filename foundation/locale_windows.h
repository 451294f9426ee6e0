// The window functions that take or give text in the current locale's own
// character set: dialog-item messages whose text travels as ANSI, and
// tabbed text drawn in a font whose character set may be OEM. The other
// window text calls take the text as it stands.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

// Sends a dialog-item message whose lParam is a text of the locale: the text
// goes converted to ANSI.
LRESULT SendDlgItemMessageNative(HWND dialog, int id, UINT message, WPARAM wParam, const char *text);
// Sends a dialog-item message that fills `buffer` with ANSI text and
// converts the answer to the locale's set in place. A negative answer (the
// control's error) leaves the buffer as the control left it.
LRESULT SendDlgItemMessageToNative(HWND dialog, int id, UINT message, WPARAM wParam, char *buffer);

// TabbedTextOut for a text that is ANSI (`textIsAnsi`) or OEM: drawn in an
// OEM font an ANSI text is converted to OEM; drawn in a font of a Western
// set (any but OEM, symbol and the Far-East sets) an OEM text is converted
// to ANSI.
LONG TabbedTextOutCharsetAware(HDC dc, int x, int y, const char *text, int count, int tabCount, const INT *tabStops,
                               int origin, bool textIsAnsi);
