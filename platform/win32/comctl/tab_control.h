// The tab control ("SysTabControl32"): a row of tabs over a page area. A
// tab's width comes from its text (and image) plus the padding, or is fixed
// with TCS_FIXEDWIDTH; a click on another tab asks the parent with
// TCN_SELCHANGING (TRUE keeps the old one), then selects it and tells it
// TCN_SELCHANGE. TCM_ADJUSTRECT turns a window rectangle into the page's
// and back.
#pragma once

#include "platform/win32/comctl/image_list.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/user_types.h"

#define WC_TABCONTROLA "SysTabControl32"

#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_MULTILINE 0x0200
#define TCS_FIXEDWIDTH 0x0400
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008

struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
typedef TCITEMA TC_ITEMA;

struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEM 0x0006

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_SETPADDING (TCM_FIRST + 43)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)

#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

// The look, fixed: tabs start 2 pixels in and 2 down; the page lies 4
// pixels inside the frame under the tab row.
constexpr int kTabDefaultPaddingX = 6;
constexpr int kTabDefaultPaddingY = 3;
constexpr int kTabRowTop = 2;
constexpr int kTabPageInset = 4;

void RegisterTabControlClass();
