// The print and print-setup dialogs and their data: the PRINTDLG block the
// print commands hand the dialog and read back (the chosen printer's DEVMODE
// and DEVNAMES in global memory, the page range, the copies, a DC made for
// the printer). PD_RETURNDEFAULT fills it for the default printer without a
// dialog, as direct printing and the application's printer defaults do.
// Otherwise the Print dialog runs (printer, print to file, range, copies,
// its Setup button opening the Print Setup dialog on the same block), or
// with PD_PRINTSETUP the Print Setup dialog alone (printer, paper, source,
// orientation, merged into the device mode by the printer's driver). A
// caller's template replaces the dialog's own (the controls it keeps by id
// work as in the dialog's own); a hook sees each message first, and
// WM_INITDIALOG after the dialog has set itself up (lParam: the block). In
// non-interactive mode the dialog answers at once as cancelled.
#pragma once

#include "platform/win32/comdlg/common_dialog_error.h"
#include "platform/win32/gdi/print/devmode.h"
#include "platform/win32/user/user_types.h"

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_ENABLESETUPHOOK 0x00002000
#define PD_ENABLEPRINTTEMPLATE 0x00004000
#define PD_ENABLESETUPTEMPLATE 0x00008000
#define PD_ENABLEPRINTTEMPLATEHANDLE 0x00010000
#define PD_ENABLESETUPTEMPLATEHANDLE 0x00020000
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000

#define DN_DEFAULTPRN 0x0001

#define PDERR_RETDEFFAILURE 0x1009
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_PRINTERNOTFOUND 0x100B

typedef UINT_PTR(CALLBACK *LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK *LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};

// ---- PrintDlgA ----
// With PD_RETURNDEFAULT (hDevMode and hDevNames must be null): the default
// printer's blocks, and its DC or IC with PD_RETURNDC or PD_RETURNIC; FALSE
// with PDERR_NODEFAULTPRN when there is none. Otherwise the dialog itself:
// TRUE after OK with new blocks in hDevMode and hDevNames (the caller's are
// freed), FALSE when cancelled (no error) or failed (a template or hook
// asked for and missing, no printer installed).
BOOL PrintDlgA(PRINTDLGA *pd);

// A DEVNAMES block in global memory for a driver, device and port.
HGLOBAL MakeDevNames(LPCSTR driver, LPCSTR device, LPCSTR port, bool isDefault);
// A copy of bytes in new global memory; null when none can be had.
HGLOBAL CopyToGlobalMemory(const void *data, size_t size);

// The dialogs behind PrintDlgA without PD_RETURNDEFAULT (print_dialog_window.cpp).
BOOL RunPrintDialog(PRINTDLGA *pd);
