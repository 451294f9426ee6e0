// The status bar's parts, texts and drawing. Its state lives in a record made
// at WM_NCCREATE and freed at WM_NCDESTROY, found through the window's extra
// bytes. The bar is as high as its font's text plus its borders, and places
// itself along its parent's bottom (or top) edge unless its styles say not.
#include "platform/win32/comctl/status_bar.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Turns window messages into changes to one record per window and draws the bar from it.
// StatusBarProcedure fetches the record, the SB_ messages edit its parts, texts or mode and
// invalidate, and Paint redraws later. PartRect is the shared geometry: painting, partial
// invalidation and SB_GETRECT go through it, so they agree on where a part lies. Height works out
// the bar's thickness from font and minimum height, and PlaceInParent applies it at WM_CREATE and
// again from WM_SIZE when width or height differ.
constexpr int kHorizontalBorder = 0;
constexpr int kVerticalBorder = 2;
constexpr int kBetweenParts = 2;
constexpr int kMaxParts = 256;
constexpr int kGrip = 12;  // the size grip's square

struct Part {
  // Client x of the part's right edge; a negative value stands for the client's right edge and is
  // resolved anew in PartRect, so it follows resizing.
  int right = -1;
  std::string text;
  // The SBT_ bits just as they came in wParam's second byte, not shifted down.
  UINT kind = 0;
};

// The parts vector is not empty at any time: it starts with one part and SB_SETPARTS refuses a
// count below 1, so parts[0] can be used unchecked. The simple text is held apart from the parts,
// so switching modes loses neither.
struct StatusBar {
  std::vector<Part> parts{Part{}};
  bool simple = false;
  Part simpleText;
  int minHeight = 0;
  // The caller's font, which the bar does not delete; null selects DefaultFont.
  HFONT font = nullptr;
};

// Gives null before WM_NCCREATE and after WM_NCDESTROY, since the extra bytes start as zero and
// are zeroed again at the end.
StatusBar *StatusBarStateOf(HWND hwnd) { return reinterpret_cast<StatusBar *>(GetWindowLongPtrA(hwnd, 0)); }

// Made on first use and shared by the status bars without a font of their own. A negative height
// asks for character height, not cell height: 8 points at 96 dpi are 8 * 96 / 72, rounded to 11.
HFONT DefaultFont() {
  static HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return font;
}

HFONT FontOf(const StatusBar &bar) { return bar.font ? bar.font : DefaultFont(); }

// Measures the font in a memory DC, so no window DC is needed. With a text height of 13 and no
// minimum, max(0, 16) + 4 + 2 gives 22; a minimum of 20 gives 26, because the borders are added
// after the comparison.
int Height(const StatusBar &bar) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(bar));
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::max<int>(bar.minHeight, metrics.tmHeight + 3) + 2 * kVerticalBorder + 2;
}

// The part's rectangle inside the bar's borders, in client coordinates.
RECT PartRect(HWND hwnd, const StatusBar &bar, size_t index) {
  // Outside simple mode, index must be below parts.size(). With edges 100, 200, -1 and a client
  // 300 wide, the parts span 0 to 100, 102 to 200 and 202 to 300.
  RECT client;
  GetClientRect(hwnd, &client);
  const int top = kVerticalBorder, bottom = client.bottom - kVerticalBorder + 1;
  if (bar.simple) return RECT{kHorizontalBorder, top, client.right - kHorizontalBorder, bottom};
  int left = kHorizontalBorder;
  for (size_t i = 0; i < index; ++i)
    left = (bar.parts[i].right < 0 ? client.right : bar.parts[i].right) + kBetweenParts;
  const int right = bar.parts[index].right < 0 ? client.right - kHorizontalBorder : bar.parts[index].right;
  // An edge that lies left of the part's start gives an empty rectangle, not an inverted one:
  // edges 100 then 50 make part 1 run from 102 to 102.
  return RECT{left, top, std::max(left, right), bottom};
}

// A maximised parent cannot be sized by dragging, so the grip goes away while it is zoomed.
bool HasGrip(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  return (GetWindowLongPtrA(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) && !(parent && IsZoomed(parent));
}

// Text in up to three columns: left, then after a tab centred, after a
// second tab at the right.
void DrawPartText(HDC dc, const std::string &text, RECT r) {
  InflateRect(&r, -2, 0);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  size_t start = 0;
  // The test allows start to equal the size, so a text ending in a tab yields an empty last piece.
  // For "A\tB\tC" the pieces go left, centre and right; the third column does not look for tabs,
  // so it takes the whole rest.
  for (int column = 0; column < 3 && start <= text.size(); ++column) {
    size_t tab = column < 2 ? text.find('\t', start) : std::string::npos;
    std::string piece = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    if (!piece.empty()) DrawText(dc, piece.c_str(), int(piece.size()), &r, format | align[column]);
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
}

void DrawGrip(HDC dc, const RECT &client) {
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, light);
  // Three groups, at d = 1, 5 and 9, of one light and two dark diagonals; the step of 4 leaves a
  // gap between groups. The longest line starts 12 pixels from the right, which is kGrip.
  for (int d = 1; d < kGrip; d += 4) {
    for (int k = 0; k < 3; ++k) {
      SelectObject(dc, k == 0 ? light : dark);
      MoveToEx(dc, client.right - d - k - 1, client.bottom - 1, nullptr);
      LineTo(dc, client.right, client.bottom - d - k - 2);
    }
  }
  // The first pen must leave the DC before the pens are deleted, as GDI does not delete a selected
  // pen.
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

void Paint(HWND hwnd, const StatusBar &bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &client, face);
  DeleteObject(face);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(bar));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const size_t count = bar.simple ? 1 : bar.parts.size();
  for (size_t i = 0; i < count; ++i) {
    const Part &part = bar.simple ? bar.simpleText : bar.parts[i];
    RECT r = PartRect(hwnd, bar, i);
    if (!(part.kind & SBT_NOBORDERS))
      DrawEdge(dc, &r, (part.kind & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -1, -1);
    // Clipping keeps long text out of the next part. IntersectClipRect can only shrink the region,
    // so without the restore the next part would draw nothing.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    DrawPartText(dc, part.text, r);
    RestoreDC(dc, saved);
  }
  if (HasGrip(hwnd)) DrawGrip(dc, client);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// Along the parent's bottom (or top) edge, full width, unless the styles
// keep the bar where its owner put it.
void PlaceInParent(HWND hwnd, const StatusBar &bar) {
  const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  if (style & CCS_NORESIZE) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  RECT area;
  GetClientRect(parent, &area);
  const int height = Height(bar);
  RECT now;
  GetWindowRect(hwnd, &now);
  // The present place, turned from screen into parent coordinates, supplies the y that is kept
  // when the styles forbid moving.
  POINT at{now.left, now.top};
  ScreenToClient(parent, &at);
  int y = at.y;
  if (!(style & CCS_NOPARENTALIGN) && !(style & CCS_NOMOVEY))
    y = (style & CCS_BOTTOM) == CCS_TOP ? 0 : area.bottom - height;
  MoveWindow(hwnd, 0, y, area.right, height, TRUE);
}

void InvalidatePart(HWND hwnd, const StatusBar &bar, size_t index) {
  RECT r = PartRect(hwnd, bar, bar.simple ? 0 : index);
  InvalidateRect(hwnd, &r, FALSE);
}

LRESULT SetText(HWND hwnd, StatusBar &bar, WPARAM wParam, LPCSTR text) {
  // The low byte is the part and the next byte the drawing kind: 0x0201 sets part 1 with
  // SBT_POPOUT.
  const size_t index = wParam & 0xFF;
  Part *part = index == SB_SIMPLEID ? &bar.simpleText : index < bar.parts.size() ? &bar.parts[index] : nullptr;
  if (!part) return FALSE;
  part->text = text ? text : "";
  part->kind = UINT(wParam & 0xFF00);
  // A text belonging to the mode not on show is stored without a redraw.
  if (index == SB_SIMPLEID ? bar.simple : !bar.simple) InvalidatePart(hwnd, bar, index == SB_SIMPLEID ? 0 : index);
  return TRUE;
}

LRESULT GetText(const StatusBar &bar, WPARAM index, LPSTR buffer, size_t capacity) {
  const Part *part = index == SB_SIMPLEID ? &bar.simpleText : index < bar.parts.size() ? &bar.parts[index] : nullptr;
  if (!part) return 0;
  if (buffer && capacity) {
    // Reports the full length even when the copy is cut: "Ready" with a capacity of 4 copies "Rea"
    // and still answers 5. The capacity test above keeps the subtraction from wrapping at zero.
    const size_t n = std::min(part->text.size(), capacity - 1);
    std::memcpy(buffer, part->text.data(), n);
    buffer[n] = '\0';
  }
  return MAKELONG(WORD(part->text.size()), WORD(part->kind));
}

LRESULT CALLBACK StatusBarProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  StatusBar *bar = StatusBarStateOf(hwnd);
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new StatusBar));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    delete bar;
    SetWindowLongPtrA(hwnd, 0, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (!bar) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      if (auto *create = reinterpret_cast<const CREATESTRUCTA *>(lParam); create && create->lpszName)
        bar->parts[0].text = create->lpszName;
      PlaceInParent(hwnd, *bar);
      return 0;
    case WM_SIZE:
      // The parent tells the bar its size changed by sending WM_SIZE on.
      if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & CCS_NORESIZE)) {
        RECT now;
        GetWindowRect(hwnd, &now);
        RECT area{};
        if (HWND parent = GetParent(hwnd)) GetClientRect(parent, &area);
        if (now.right - now.left != area.right || now.bottom - now.top != Height(*bar)) PlaceInParent(hwnd, *bar);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT: Paint(hwnd, *bar); return 0;
    // Paint fills the whole client area itself, so erasing first would just flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_SETFONT:
      bar->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FontOf(*bar));
    case WM_SETTEXT:
      DefWindowProcA(hwnd, message, wParam, lParam);
      return SetText(hwnd, *bar, 0, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return LOWORD(GetText(*bar, 0, reinterpret_cast<LPSTR>(lParam), wParam));
    case WM_GETTEXTLENGTH: return LOWORD(GetText(*bar, 0, nullptr, 0));
    case SB_SETTEXTA: return SetText(hwnd, *bar, wParam, reinterpret_cast<LPCSTR>(lParam));
    // The message carries no buffer size, so the caller must provide the length from
    // SB_GETTEXTLENGTHA plus one byte for the terminator.
    case SB_GETTEXTA: return GetText(*bar, wParam & 0xFF, reinterpret_cast<LPSTR>(lParam), size_t(-1) >> 1);
    case SB_GETTEXTLENGTHA: return GetText(*bar, wParam & 0xFF, nullptr, 0);
    case SB_SETPARTS: {
      const int count = int(wParam);
      const int *edges = reinterpret_cast<const int *>(lParam);
      if (count <= 0 || count > kMaxParts || !edges) return FALSE;
      bar->parts.resize(size_t(count));
      for (int i = 0; i < count; ++i) bar->parts[size_t(i)].right = edges[i];
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETPARTS: {
      if (auto *edges = reinterpret_cast<int *>(lParam))
        for (size_t i = 0; i < bar->parts.size() && i < wParam; ++i) edges[i] = bar->parts[i].right;
      return LRESULT(bar->parts.size());
    }
    case SB_GETBORDERS:
      if (auto *borders = reinterpret_cast<int *>(lParam)) {
        borders[0] = kHorizontalBorder;
        borders[1] = kVerticalBorder;
        borders[2] = kBetweenParts;
        return TRUE;
      }
      return FALSE;
    case SB_SETMINHEIGHT:
      // Stored only; the height changes the next time the bar is placed.
      bar->minHeight = int(wParam);
      return 0;
    case SB_SIMPLE:
      bar->simple = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case SB_ISSIMPLE: return bar->simple;
    case SB_GETRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      if (!r || (!bar->simple && wParam >= bar->parts.size())) return FALSE;
      *r = PartRect(hwnd, *bar, bar->simple ? 0 : wParam);
      return TRUE;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterStatusBarClass() {
  WNDCLASSA cls{};
  cls.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  cls.lpfnWndProc = StatusBarProcedure;
  // Room for the record's pointer at offset 0, which StatusBarStateOf reads.
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = STATUSCLASSNAME;
  RegisterClassA(&cls);
}
