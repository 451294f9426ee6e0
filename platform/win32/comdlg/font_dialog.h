// The font dialog: the faces the drawing layer enumerates (its pinned font
// set under the face map's names) in 1136, the styles in 1137, the sizes in
// 1138, with CF_EFFECTS strike-out (1040), underline (1041) and the colour
// combo (1139, label 1091), and a sample (1092) drawn in the font chosen. A
// caller's template replaces the dialog's own; a hook sees each message
// first and WM_INITDIALOG after the dialog has set itself up (lParam: the
// block).
#pragma once

#include "platform/win32/comdlg/common_dialog_error.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_ENABLETEMPLATE 0x00000010
#define CF_ENABLETEMPLATEHANDLE 0x00000020
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_USESTYLE 0x00000080
#define CF_EFFECTS 0x00000100
#define CF_APPLY 0x00000200
#define CF_ANSIONLY 0x00000400
#define CF_NOVECTORFONTS 0x00000800
#define CF_NOSIMULATIONS 0x00001000
#define CF_LIMITSIZE 0x00002000
#define CF_FIXEDPITCHONLY 0x00004000
#define CF_WYSIWYG 0x00008000
#define CF_FORCEFONTEXIST 0x00010000
#define CF_SCALABLEONLY 0x00020000
#define CF_TTONLY 0x00040000
#define CF_NOFACESEL 0x00080000
#define CF_NOSTYLESEL 0x00100000
#define CF_NOSIZESEL 0x00200000
#define CF_SELECTSCRIPT 0x00400000
#define CF_NOSCRIPTSEL 0x00800000

#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000

#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002

// The controls of the font dialog.
#define kFontFaceBox 0x0470
#define kFontStyleBox 0x0471
#define kFontSizeBox 0x0472
#define kFontColorBox 0x0473
#define kFontStrikeOut 0x0410
#define kFontUnderline 0x0411
#define kFontColorLabel 0x0443
#define kFontSample 0x0444

typedef UINT_PTR(CALLBACK *LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTA *lpLogFont;
  INT iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;  // a module, or with CF_ENABLETEMPLATEHANDLE a global block holding the template
  LPSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
};
typedef CHOOSEFONTA *LPCHOOSEFONTA;

// ---- ChooseFontA ----
// TRUE with the font in *lpLogFont (its height at the screen's 96 dots per
// inch), iPointSize, rgbColors and nFontType; FALSE when cancelled (no
// error) or failed (a wrong size, no LOGFONT, a template or hook missing,
// CF_LIMITSIZE with the largest size under the smallest).
BOOL ChooseFontA(LPCHOOSEFONTA cf);
