// The tool tip control ("tooltips_class32"): a popup that shows a short text
// for a tool, a rectangle of a window (or a whole window with TTF_IDISHWND),
// once the pointer has rested over it for the initial delay, and hides it
// when the pointer leaves, a button is pressed or the tip has shown for the
// auto-pop delay. It learns of the pointer from TTM_RELAYEVENT, or by itself
// for tools added with TTF_SUBCLASS. A tool whose text is
// LPSTR_TEXTCALLBACKA asks its window with WM_NOTIFY TTN_NEEDTEXTA each
// time it shows. Delays run on the process clock.
#pragma once

#include "platform/win32/user/messages.h"
#include "platform/win32/user/user_types.h"

#define TOOLTIPS_CLASSA "tooltips_class32"

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;       // the tool's window
  UINT_PTR uId;    // the tool's id, or its window with TTF_IDISHWND
  RECT rect;       // in hwnd's client coordinates
  HINSTANCE hinst; // the module of a string-resource text
  LPSTR lpszText;  // a text, a resource id, or LPSTR_TEXTCALLBACKA
  LPARAM lParam;
};
typedef TOOLINFOA *LPTOOLINFOA;

#define LPSTR_TEXTCALLBACKA ((LPSTR)-1L)

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_POP (WM_USER + 28)

#define TTN_FIRST (0U - 520U)
#define TTN_NEEDTEXTA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)

// TTN_NEEDTEXTA's record: the answer is lpszText (a text, or a resource id
// of hinst), or the text copied into szText.
struct TOOLTIPTEXTA {
  NMHDR hdr;  // idFrom: the tool's id
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
typedef TOOLTIPTEXTA NMTTDISPINFOA;

// The standard delays, in milliseconds.
constexpr UINT kTooltipInitialDelay = 500;
constexpr UINT kTooltipReshowDelay = 100;
constexpr UINT kTooltipAutopopDelay = 5000;

void RegisterTooltipClass();
