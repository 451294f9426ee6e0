// The open and save file dialogs in the explorer layout: the look-in combo
// (1137), a tool bar, the file view (a "SHELLDLL_DefView" window holding a
// "SysListView32" list), the name box (1152), the file-type combo (1136), OK,
// Cancel and Help (1038). Names are shown and returned in the Windows form of
// the path model; the folders listed are the real directories behind the
// drives. A caller's template becomes a child dialog (DS_CONTROL) under the
// standard controls, or around them where it holds the static 1119; its hook
// gets WM_INITDIALOG (lParam: the OPENFILENAMEA) and the CDN_ notifications
// and may send the CDM_ messages to its parent, the file dialog.
//
// The dialogs follow the modal rules of the window layer: in non-interactive
// mode they answer Cancel at once and log it; a refused run fails.
#pragma once

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comdlg/common_dialog_error.h"
#include "platform/win32/user/dialog/dialog.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000

#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

typedef UINT_PTR(CALLBACK *LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;  // with OFN_ENABLETEMPLATEHANDLE: the template's bytes
  LPCSTR lpstrFilter;   // pairs of description and patterns (";" between), NUL after each, a NUL at the end
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // from 1
  LPSTR lpstrFile;     // in: the initial name; out: the full path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef OPENFILENAMEA *LPOPENFILENAMEA;

// The notifications the hook receives as WM_NOTIFY, with an OFNOTIFYA whose
// hwndFrom is the file dialog.
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0)
#define CDN_SELCHANGE (CDN_FIRST - 1)
#define CDN_FOLDERCHANGE (CDN_FIRST - 2)
#define CDN_SHAREVIOLATION (CDN_FIRST - 3)
#define CDN_HELP (CDN_FIRST - 4)
#define CDN_FILEOK (CDN_FIRST - 5)
#define CDN_TYPECHANGE (CDN_FIRST - 6)

struct OFNOTIFYA {
  NMHDR hdr;
  LPOPENFILENAMEA lpOFN;
  LPSTR pszFile;
};

// Messages the hook sends its parent. The texts answer the size they need
// with the NUL (wParam: the buffer's size, lParam: the buffer); a buffer
// too small gets nothing.
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005)
#define CDM_SETDEFEXT (CDM_FIRST + 0x0006)

// ---- GetOpenFileNameA ----
// TRUE with the chosen name in lpstrFile; FALSE when cancelled
// (CommDlgExtendedError 0) or failed (its error: a wrong structure size, a
// template or hook asked for and missing, FNERR_BUFFERTOOSMALL with the size
// needed in the buffer's first two bytes).
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
// ---- GetSaveFileNameA ----
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
