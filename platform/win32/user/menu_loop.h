// The menu loop: the modal loop that runs while a menu is open, from the menu
// bar (Alt, F10, Alt+letter or a click on the bar) or from TrackPopupMenu.
// Popups are "#32768" top-level windows, so tests can find, picture and click
// them. The loop sends WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP as each
// popup opens, WM_MENUSELECT as the selection moves (and with 0xFFFF when the
// menu closes), WM_MENUCHAR for a letter no item has, WM_ENTERIDLE while the
// queue is empty, WM_EXITMENULOOP, then WM_COMMAND (WM_SYSCOMMAND for the
// system menu) posted to the owner, or the id returned under TPM_RETURNCMD.
// A greyed or disabled item never sends its command. In non-interactive mode
// no menu opens: the loop ends at once as cancelled.
#pragma once

#include "platform/win32/user/user_types.h"

#define WM_CONTEXTMENU 0x007B
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212

#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))

#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

// TrackPopupMenu while a menu loop is open.
#define ERROR_POPUP_ALREADY_ACTIVE 1446L

// The class name of menu popups.
#define POPUPMENU_CLASS "#32768"

// ---- TrackPopupMenu ----
// Opens the popup at (x, y) in screen coordinates, placed by the alignment
// flags and kept on the screen, and runs the menu loop for hWnd. Answers the
// chosen id under TPM_RETURNCMD (0 when cancelled); otherwise TRUE when an
// item was chosen (its command is posted) and FALSE when cancelled.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT *prcRect);
// ---- EndMenu ----
// Cancels the open menu loop; FALSE when none is open.
BOOL EndMenu();

// For DefWindowProcA: Alt pressed and released alone and F10 ask for the
// menu (WM_SYSCOMMAND SC_KEYMENU); so does Alt+letter, with the letter.
LRESULT DefaultMenuKey(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// For WM_SYSCOMMAND's SC_KEYMENU (lParam: the letter, 0 or ' ') and
// SC_MOUSEMENU (lParam: the screen point): runs the menu loop on the
// window's menu bar, or on its system menu when it has no bar or for ' '.
void RunMenuBarLoop(HWND hwnd, UINT command, LPARAM lParam);

// Registers the popup class; part of the system classes.
void RegisterPopupMenuClass();
