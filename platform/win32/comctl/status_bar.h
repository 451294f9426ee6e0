// The status bar control: a row of parts along the bottom of its parent,
// each with a text drawn sunken (or flat, or raised), the last one to the
// right edge, and a simple mode that shows one text across the whole bar
// (menu prompts). WM_SETTEXT and WM_GETTEXT work on part 0.
#pragma once

#include "platform/win32/user/messages.h"
#include "platform/win32/user/user_types.h"

#define STATUSCLASSNAME "msctls_statusbar32"

#define SBARS_SIZEGRIP 0x0100

#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)

// SB_SETTEXTA's drawing kinds, or-ed with the part number in wParam; part
// SB_SIMPLEID is the simple mode's text.
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SB_SIMPLEID 0x00FF

// The answers (Windows' own):
// - SB_SETPARTS (count, int right edges, -1 for "to the end"): at most 256
//   parts; texts of parts that stay are kept. TRUE.
// - SB_GETPARTS (count wanted, int buffer or null): the number of parts.
// - SB_SETTEXTA (part | kind, text): TRUE, FALSE for a part that does not
//   exist. A tab in the text centres what follows; a second tab puts the
//   rest at the right.
// - SB_GETTEXTA (part, buffer): MAKELONG(length, kind); SB_GETTEXTLENGTHA
//   the same without copying.
// - SB_GETRECT (part, RECT *): the part's rectangle inside its borders.
// - SB_GETBORDERS (int[3]): horizontal, vertical and between-part borders.
// - SB_SIMPLE (on): switches the simple mode; SB_ISSIMPLE reads it.
// - SB_SETMINHEIGHT (pixels): the least height of the drawing area.
// - WM_GETFONT: the font the texts are drawn in, the bar's own default
//   ("MS Sans Serif" 8 point) until WM_SETFONT gives another.

// Registers the class; InitCommonControls calls it.
void RegisterStatusBarClass();
