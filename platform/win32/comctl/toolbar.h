// The tool bar control ("ToolbarWindow32"): a row of buttons, each an image
// from the bitmaps added to the bar and a command id, laid out left to right
// and wrapped into rows when the bar is WRAPABLE or a button carries
// TBSTATE_WRAP. A click on an enabled button sends WM_COMMAND with its id to
// the bar's notify window (its parent unless TB_SETPARENT said another);
// check buttons toggle, check-group buttons check one of their run. With
// TBSTYLE_TOOLTIPS the bar makes a tool tip control whose tools are its
// buttons, and passes the tip's TTN_NEEDTEXT on to the notify window.
#pragma once

#include "platform/win32/user/user_types.h"

#define TOOLBARCLASSNAME "ToolbarWindow32"

struct TBBUTTON {
  int iBitmap;  // image index; for a separator, its width (0: the standard 8)
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;
};
typedef TBBUTTON *LPTBBUTTON;
typedef const TBBUTTON *LPCTBBUTTON;

// TB_ADDBITMAP's source: a bitmap resource of a module, or with no module a
// bitmap handle in nID (the bar copies it).
struct TBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;
};

// TB_REPLACEBITMAP's request: the strip added from hInstOld/nIDOld gives
// way to nButtons images of hInstNew/nIDNew, keeping its image indexes.
struct TBREPLACEBITMAP {
  HINSTANCE hInstOld;
  UINT_PTR nIDOld;
  HINSTANCE hInstNew;
  UINT_PTR nIDNew;
  int nButtons;
};

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20

#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02
#define TBSTYLE_GROUP 0x04
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_FLAT 0x0800

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_INSERTBUTTONA (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_GETROWS (WM_USER + 40)
#define TB_SETCMDID (WM_USER + 42)
#define TB_REPLACEBITMAP (WM_USER + 46)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_HITTEST (WM_USER + 69)

// The bar's look, fixed: a 16 x 15 image in a 24 x 22 button by default.
constexpr int kToolbarDefaultImageWidth = 16;
constexpr int kToolbarDefaultImageHeight = 15;
constexpr int kToolbarSeparatorWidth = 8;
constexpr int kToolbarTopMargin = 2;  // above the first row, under the divider

void RegisterToolbarClass();
