// The trackbar ("msctls_trackbar32"), horizontal: a thumb on a channel over
// a range of positions. Keys and clicks move it by a line or a page, a drag
// carries it; each move tells the parent WM_HSCROLL with the TB_ code and
// the trackbar in lParam, ending with TB_ENDTRACK.
#pragma once

#include "platform/win32/user/messages.h"
#include "platform/win32/user/user_types.h"

#define TRACKBAR_CLASSA "msctls_trackbar32"

#define TBS_HORZ 0x0000
#define TBS_AUTOTICKS 0x0001
#define TBS_NOTICKS 0x0010

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

// WM_HSCROLL codes from a trackbar.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// The look, fixed: the channel runs 8 pixels in from each end, 4 high; the
// thumb is 11 wide and 21 high.
constexpr int kTrackbarMargin = 8;
constexpr int kTrackbarThumbWidth = 11;
constexpr int kTrackbarThumbHeight = 21;

void RegisterTrackbarClass();
