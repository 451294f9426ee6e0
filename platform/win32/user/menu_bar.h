// The menu bar of a top-level window (its menu, drawn in one row of the
// non-client area below the caption) and the window's system menu, a copy of
// the standard one made from its styles when first asked for. Both menus are
// destroyed with their window.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

struct Window;

#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_KEYMENU 0xF100
#define SC_MOUSEMENU 0xF090
#define SC_TASKLIST 0xF130

// The error of SetMenu on a child window.
#define ERROR_CHILD_WINDOW_NOMENU 1436L

// ---- GetMenu ----
// A top-level window's menu bar; null for none and for child windows.
HMENU GetMenu(HWND hWnd);
// ---- SetMenu ----
// Replaces the menu bar (null removes it) and lays the frame out again; the
// old menu is not destroyed. Child windows have no menu bar.
BOOL SetMenu(HWND hWnd, HMENU hMenu);
// ---- DrawMenuBar ----
// Draws the bar again after its items changed.
BOOL DrawMenuBar(HWND hWnd);
// ---- GetSystemMenu ----
// The window's own system menu, made on first use: Restore, Move, Size,
// Minimize, Maximize, a separator and Close, greyed where the styles rule
// them out (an MDI child's adds Next and closes with Ctrl+F4). bRevert
// destroys the copy and answers null.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);

// For the window layer itself.
bool HasMenuBar(const Window &window);
void ForgetWindowMenus(Window &window);
// Draws the bar's row (window coordinates of the window DC).
void DrawMenuBarRow(HWND hwnd, HDC dc, const RECT &row);
// The bar's items, in screen coordinates.
std::vector<RECT> MenuBarItemRects(HWND hwnd);
// The item the menu loop shows selected on the bar, or -1.
void SetMenuBarSelection(HWND hwnd, int index);
// The font menus are drawn in; shared, never deleted.
HFONT MenuFont();
// A menu text as drawn: the text before '\t', and the key text after it.
void SplitMenuText(const std::string &text, std::string &label, std::string &keys);
