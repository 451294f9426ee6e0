// The standard controls' shared parts: state slot, font, parent notices and
// the colour question.
#include "platform/win32/user/controls/control_base.h"

#include <cctype>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

// Gives a control window a C++ state object, kept as a pointer at offset 0 of the window's extra
// bytes, and builds the shared font, text and colour helpers on it. The window class must
// therefore reserve room for a pointer there and use it for nothing else. Attaching comes first
// and detaching last; in between, the font stored by WM_SETFONT is what ControlFontScope selects
// for drawing and measuring.
ControlBase *ControlStateOf(HWND hwnd) { return reinterpret_cast<ControlBase *>(GetWindowLongPtrA(hwnd, 0)); }

void AttachControlState(HWND hwnd, ControlBase *state) {
  // Frees a state attached earlier; on a fresh window this deletes null, which does nothing. The
  // virtual destructor lets the base pointer free the control's own type.
  delete ControlStateOf(hwnd);
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
}

void DetachControlState(HWND hwnd) {
  delete ControlStateOf(hwnd);
  // Zeroing the slot makes later lookups answer null instead of a freed object.
  SetWindowLongPtrA(hwnd, 0, 0);
}

bool HandleFontMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  ControlBase *state = ControlStateOf(hwnd);
  if (!state) return false;
  if (message == WM_SETFONT) {
    // Only the handle is kept; the font is not deleted here and stays its creator's to free.
    state->font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (message == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(state->font);
    return true;
  }
  return false;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)); }

// True only when all the bits asked for are set, not just some of them.
bool HasStyle(HWND hwnd, DWORD bits) { return (StyleOf(hwnd) & bits) == bits; }

std::string WindowTextOf(HWND hwnd) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
  // Cut to the count really copied, which also drops the terminator's byte.
  text.resize(static_cast<size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

void NotifyParent(HWND control, int code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  int id = GetDlgCtrlID(control);
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
               reinterpret_cast<LPARAM>(control));
}

LRESULT DefaultControlColor(UINT ctlColorMessage, HDC dc) {
  bool window = ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORLISTBOX;
  // Answered with the brush alone; the DC's text and background colours stay as they are.
  if (ctlColorMessage == WM_CTLCOLORSCROLLBAR) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
}

HBRUSH ControlColors(HWND control, HDC dc, UINT ctlColorMessage) {
  HWND parent = GetParent(control);
  LRESULT brush = parent ? SendMessageA(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(control))
                         : 0;
  if (!brush) brush = DefaultControlColor(ctlColorMessage, dc);
  return reinterpret_cast<HBRUSH>(brush);
}

ControlFontScope::ControlFontScope(HWND control, HDC dc) : dc_(dc) {
  ControlBase *state = ControlStateOf(control);
  HGDIOBJ font = state && state->font ? static_cast<HGDIOBJ>(state->font) : GetStockObject(SYSTEM_FONT);
  previous_ = SelectObject(dc, font);
}

ControlFontScope::~ControlFontScope() { SelectObject(dc_, previous_); }

int ControlLineHeight(HWND control) {
  HDC dc = GetDC(control);
  int height;
  {
    // The inner block ends the scope before ReleaseDC, so the old font is back in the DC when it
    // is given up.
    ControlFontScope font(control, dc);
    TEXTMETRICA metrics{};
    GetTextMetrics(dc, &metrics);
    height = metrics.tmHeight;
  }
  ReleaseDC(control, dc);
  return height;
}

char MnemonicOf(const std::string &caption) {
  // Stopping one short means a trailing '&' marks nothing. A doubled '&' is a literal one and is
  // skipped as a pair: "Save && E&xit" gives 'x'.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
  }
  return 0;
}

void DrawControlText(HWND control, HDC dc, const std::string &text, RECT area, UINT format) {
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(control)) {
    RECT shifted = area;
    OffsetRect(&shifted, 1, 1);
    // The highlight copy has to be drawn first, so that the shadow copy lies on top of it.
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  }
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
}
