// The colour dialog: the basic colours (a grid at control 720), the caller's
// sixteen custom colours (721), and, when the dialog is fully open, the
// current colour (709) with its red, green and blue edits (706, 707, 708)
// and "Add to Custom Colors" (712), which writes into the caller's custom
// colours at once; "Define Custom Colors" (719) opens it fully. A caller's
// template replaces the dialog's own: the grids and the sample are drawn
// into whatever controls carry their ids. A hook sees each message first
// and WM_INITDIALOG after the dialog has set itself up (lParam: the block).
#pragma once

#include "platform/win32/comdlg/common_dialog_error.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_ADD 712
#define COLOR_MIX 719
#define COLOR_BOX1 720
#define COLOR_CUSTOM1 721

typedef UINT_PTR(CALLBACK *LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;  // a module, or with CC_ENABLETEMPLATEHANDLE a global block holding the template
  COLORREF rgbResult;
  COLORREF *lpCustColors;  // 16
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef CHOOSECOLORA *LPCHOOSECOLORA;

// ---- ChooseColorA ----
// TRUE with the chosen colour in rgbResult; FALSE when cancelled (no error)
// or failed (a wrong size, no custom colours, a template or hook missing).
BOOL ChooseColorA(LPCHOOSECOLORA cc);
