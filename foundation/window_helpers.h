// Helpers of the windowed program: the wait cursor, device and platform
// questions, transparent, dithered and 3-D line drawing for toolbars and
// designers, the range check of dialogs, centring a dialog on the main
// frame, the dialogs' shared fonts, the captions of document windows, and
// the rule that no modal dialog opens while a web request is
// being served.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

class CDialog;
class CWnd;

// The wait cursor for the life of the object: the previous cursor is kept
// and comes back, and the cursor show count goes up for the life of it.
class CHourGlass {
 public:
  CHourGlass();
  ~CHourGlass();
  CHourGlass(const CHourGlass &) = delete;
  CHourGlass &operator=(const CHourGlass &) = delete;

 private:
  HCURSOR m_hPreviousCursor;
};

// 1 shifted left by planes x bits per pixel, the shift taken modulo 32.
uint32_t GetDeviceColorCount(HDC device);
DWORD GetPlatformId();
// False only on Windows NT before version 4.
bool IsNewShellAvailable();
// 100, unless the platform is the Windows 95 family and the program's
// module has a function "GetFreeSystemResources" (looked up once): then its
// answer for the kind.
int GetFreeSystemResourcesPercent(UINT kind);
// The device's pixels per inch over the screen's, across and down.
void GetDeviceToScreenScale(HDC device, long double *x, long double *y);

// Draws the bitmap's part at (sourceX, sourceY) of the size at (x, y) with
// every pixel of the transparent colour shown as the background colour, or,
// when hatched, as diagonal hatching in the button-text colour on the
// background colour.
void DrawTransparentBitmap(HDC device, HBITMAP bitmap, COLORREF background, COLORREF transparent, int x, int y,
                           int width, int height, int sourceX, int sourceY, bool hatched);
// Fills the rectangle with the button-shadow colour dithered on the
// button-face colour ([FormDesigner] InternalSS on: solid shadow colour).
void DrawDitherRect(HDC device, const RECT &rect);
// One-pixel lines in the button-highlight and button-shadow colours.
void DrawHighlightLine(HDC device, POINT from, POINT to);
void DrawShadowLine(HDC device, POINT from, POINT to);
void DrawHighlightLine(HDC device, int x1, int y1, int x2, int y2);
void DrawShadowLine(HDC device, int x1, int y1, int x2, int y2);

// Whether minimum <= value <= maximum; outside with report set, resource
// text 31610 with the bounds is shown in the program's message box.
bool CheckIntegerRange(int32_t minimum, int32_t maximum, int32_t value, bool report, HWND owner);
// From the window with the keyboard focus up through its parents, the first
// that is a form control (its object answers interface 54); null when none
// is, or nothing has the focus.
CWnd *GetFocusedFormControl();
// The kill-focus message of a window with a script object: its default
// processing, then the object's onBlur event.
void FireBlurAfterKillFocus(CWnd &window);
// Centres the dialog over the main frame (over the screen less 2 pixels
// without one), then moves it back inside the screen: right and bottom
// edges first, then left and top at 0.
void CenterWindowOnFrame(HWND dialog);

// The shared default fonts of the dialogs (kind 3) and the italic one
// (kind 1).
HFONT GetStandardDialogFont();
HFONT GetDefaultItalicFont();
// Gives the dialog and each of its child windows the standard dialog font.
void ApplyDialogFontToChildren(HWND dialog);

// The caption of a document window: the file's title, " - " and the
// application's title. A name that names no file shows its trimmed self,
// without its extension when that is registered. The text stays valid until
// the next call.
const char *FormatDocumentTitle(const char *applicationTitle, const char *fileName);

// Keeps the desktop for the next start: "Desktop"/"Maximized" and
// "Position" from the main frame's placement, "ScriptPad"/"Open" and, in the
// designer, "VelmoraExplorer"/"Open" (whether the Script Pad and the
// navigator are open is the shell's to say); then the frame's client window
// draws again.
void SaveDesktopState(bool scriptPadOpen, bool navigatorOpen);

// The Help command of a dialog: the topic the dialog names opens in the
// program's help file; a dialog that names none opens nothing.
void HelpForDialog(CDialog &dialog);

// Installs the window layer's refusal of modal runs: while the server agent
// serves a web request a modal dialog ends at once with -1.
void InstallModalDialogRefusal();
