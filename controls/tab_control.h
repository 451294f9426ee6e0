// The tab control, window class "KORALWIN_TABCCC": a strip of tabs hanging
// below a page, each a text between slanted edges, the current one open at
// the top. It speaks the list-box protocol (LB_ADDSTRING, LB_SETCURSEL ...)
// and tells its parent of the user's choice with LBN_SELCHANGE, so that a
// list-box wrapper can drive it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

class CWnd;

constexpr const char *kTabControlClassName = "KORALWIN_TABCCC";
// wParam kTabTextColour or kTabBackColour, lParam the colour (-1: the
// parent's); takes effect at the next paint.
constexpr UINT kSetTabColour = 1025;
constexpr WPARAM kTabTextColour = 1;
constexpr WPARAM kTabBackColour = 2;

struct CTabPart {
  std::string text;
  int textWidth = 0;
  int x = 0;  // left end of the body
};

// The state of one tab control window.
struct CTabCCC {
  int height = 0, width = 0;
  std::vector<CTabPart> tabs;
  int firstOffset = 5;
  int padding = 5;
  int current = -1;
  int count = 0;
  HFONT font = nullptr;
  int textTop = 2;
  int style = 0;
  int redraw = 1;
  int focused = 0;
  int edgeWidth = 9;
  int tabHeight = 0;
  int rebuild = 1;
  COLORREF edgeBackColour = static_cast<COLORREF>(-1);
  COLORREF edgeTextColour = static_cast<COLORREF>(-1);
  COLORREF customTextColour = static_cast<COLORREF>(-1);
  COLORREF customBackColour = static_cast<COLORREF>(-1);
  // The edge images A (current tab's left side), B (current's right), C
  // (another tab's right), D (another's left), then their masks.
  HBITMAP edges[4] = {};
  HBITMAP masks[4] = {};
};

LRESULT CALLBACK TbWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the class for the instance and for the resource library's.
int RegisterTabControlClass(HINSTANCE instance);
BOOL CreateTabControlWindow(CWnd &window, DWORD style, const RECT &rect, CWnd *parent, UINT id);
