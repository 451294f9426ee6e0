// Dialogs: windows of the "#32770" class made from binary dialog templates
// (resources or bytes in memory), with dialog units taken from the dialog
// font; DefDlgProcA; the dialog manager (IsDialogMessageA: Tab and
// Shift+Tab over tab stops, arrows within a group, Enter to the default
// button, Esc to Cancel, mnemonics, the default push button following the
// focus); modal runs that disable the owner; and the dialog item helpers.
//
// Modal runs follow the process's modal rules (modal_state.h): a refusal in
// force ends the run at once with -1; in non-interactive mode the run ends at
// once with IDCANCEL and its caption goes to the log; under a test's manual
// clock a run with nothing to do hands the dialog to the next queued modal
// driver.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/user_types.h"

typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L

// The dialog's window slots: the answer of the last message, the dialog
// procedure and the program's own value, each pointer-sized.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 32

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define WC_DIALOG (MAKEINTATOM(0x8002))

// ---- CreateDialogIndirectParamA ----
// The template is the standard binary layout (dialog_template.h). Each item
// is made in template order (so that is the tab order), gets WS_CHILD and
// the dialog font, and receives its creation data in WM_CREATE's lParam.
// Then WM_INITDIALOG goes to the procedure with the first tab stop; a TRUE
// answer gives that control the focus. The dialog shows when its template
// has WS_VISIBLE. NULL with ERROR_INVALID_PARAMETER for a template that does
// not parse.
HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const void *lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam);
// ---- CreateDialogParamA ----
// The template is the module's RT_DIALOG resource of that name or number.
HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
// ---- DialogBoxIndirectParamA ----
// A modal run: the owner's top-level window is disabled until EndDialog,
// and enabled again however the run ends. Answers EndDialog's result, -1
// when the dialog could not be made or the run was refused.
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const void *hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
// ---- DialogBoxParamA ----
INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
// ---- EndDialog ----
// The modal run ends after the message being handled; the dialog is hidden
// at once and destroyed when the run returns.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
// ---- DefDlgProcA ----
LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
// ---- IsDialogMessageA ----
// TRUE when the message was the dialog's (for it or one of its controls) and
// has been handled, keyboard navigation included.
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
// ---- GetDialogBaseUnits ----
// The base units of the system font: the average width of "A"-"Z" and
// "a"-"z" and the character height.
LONG GetDialogBaseUnits();
// ---- MapDialogRect ----
// Dialog units to pixels by the dialog's own font.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
// ---- GetNextDlgTabItem ----
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// ---- GetNextDlgGroupItem ----
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// ---- SendDlgItemMessageA ----
LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
// ---- SetDlgItemTextA ----
BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
// ---- GetDlgItemTextA ----
UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
// ---- SetDlgItemInt ----
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// ---- GetDlgItemInt ----
// Leading and trailing blanks are allowed; anything else, or a value out of
// range, answers 0 with *lpTranslated FALSE.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned);
// ---- CheckDlgButton ----
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
// ---- IsDlgButtonChecked ----
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// ---- CheckRadioButton ----
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// The procedure of the dialog class; DefDlgProcA with no dialog procedure.
LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Whether the window is a dialog made here.
bool IsDialogWindow(HWND hwnd);
// The focus moved from or to a push button of a dialog: the default style
// follows a focused push button and otherwise stays with DM_GETDEFID's.
// `control` is a control of the dialog; `newFocus` the window taking the focus.
void NoteDialogFocus(HWND control, HWND newFocus);
// Enter: WM_COMMAND for DM_GETDEFID's button (IDOK when there is none), when
// that button is enabled.
void PressDefaultButton(HWND dialog);
// The default processing of Alt+letter in a control of a dialog: the
// dialog's mnemonic for the letter is carried out; false when none matches.
bool CarryOutDialogMnemonic(HWND control, char letter);
