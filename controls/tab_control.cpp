// The tab control's window procedure: the list-box protocol, the keyboard
// and the mouse, and the off-screen painting with its slanted edge images.
#include "controls/tab_control.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/window_class_registration.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Without the arrows flag the dialog manager would use the arrow keys to move between controls,
// and `OnTabKey` would not see them in a dialog.
constexpr LRESULT kTabDialogCode = DLGC_WANTARROWS | DLGC_WANTCHARS;
// Destination AND NOT source: pixels under a white mask turn black, the others stay as they are.
constexpr DWORD kDSna = 0x00220326;
constexpr UINT kTabListMessageLast = 0x01B0;  // the last list-box message
// A and B are the left and right edges of the current tab, D and C those of any other tab. The
// values index `edges` and `masks`, and `BuildTabEdges` casts its loop counter to this type, so
// the order and the count of four must match those arrays.
enum TabEdge { kEdgeA, kEdgeB, kEdgeC, kEdgeD };

// The pointer sits in the window's extra bytes. It is null before WM_CREATE stores it and again
// once WM_DESTROY has cleared it.
CTabCCC *TabStateOf(HWND hwnd) { return reinterpret_cast<CTabCCC *>(GetWindowLongPtrA(hwnd, 0)); }

// Without a font of its own the control asks its parent, and the result can still be null, which
// callers have to check.
HFONT TabFont(HWND hwnd, const CTabCCC &tab) {
  return tab.font ? tab.font : reinterpret_cast<HFONT>(SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0));
}

// The text's width in the control's font; 0 for an empty text or when no
// font is available.
int MeasureTabText(HWND hwnd, const CTabCCC &tab, const std::string &text) {
  HFONT font = TabFont(hwnd, tab);
  if (text.empty() || !font) return 0;
  HDC dc = GetDC(hwnd);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

// The line's height plus 4 pixels, used both as the height of the tabs and as the answer to
// LB_GETITEMHEIGHT. With no font at all the device context's default font is measured.
int TabLineHeight(HWND hwnd, const CTabCCC &tab) {
  HDC dc = GetDC(hwnd);
  HFONT font = TabFont(hwnd, tab);
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32(dc, "Tj", 2, &size);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(hwnd, dc);
  return size.cy + 4;
}

// The first x past the tab's body, with the padding counted on both sides of the text. The slanted
// edge begins here and is not part of the body.
int TabRight(const CTabCCC &tab, const CTabPart &part) { return part.x + part.textWidth + 2 * tab.padding; }

// Neighbours share one edge cell, so the gap between two bodies is a single `edgeWidth`. With
// offset 0, edge 8, padding 4 and texts 30 and 20 wide, the bodies span 8 to 46 and 54 to 82. This
// also refreshes `count`, so it must run after every change to `tabs` and before `count` is used.
void PlaceTabs(CTabCCC &tab) {
  int x = tab.firstOffset + tab.edgeWidth;
  for (CTabPart &part : tab.tabs) {
    part.x = x;
    x = TabRight(tab, part) + tab.edgeWidth;
  }
  tab.count = static_cast<int>(tab.tabs.size());
}

// Reports like a list box: the control id in the low word, LBN_SELCHANGE in the high one. It is
// sent, not posted, so the parent's handler has finished when this returns.
void NotifyTabParent(HWND hwnd) {
  SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(hwnd));
}

// Handles are set to null once deleted, so a second call finds nothing to delete. None of the
// bitmaps may be selected into a device context at this point, or its deletion would fail.
void FreeTabEdges(CTabCCC &tab) {
  for (int i = 0; i < 4; ++i) {
    if (tab.edges[i]) DeleteObject(tab.edges[i]);
    if (tab.masks[i]) DeleteObject(tab.masks[i]);
    tab.edges[i] = tab.masks[i] = nullptr;
  }
}

// The first colour of the list that no part of the picture uses.
COLORREF TabKeyColour(COLORREF back, COLORREF text) {
  // The key marks the transparent pixels of an edge image, so a picture colour equal to it would
  // vanish with them. Nine candidates face nine used colours; the fallback to the first is reached
  // only if every candidate is taken.
  const COLORREF candidates[] = {RGB(255, 0, 0),   RGB(0, 255, 0), RGB(0, 0, 255),   RGB(255, 255, 0),  RGB(128, 0, 0),
                                 RGB(0, 128, 0),   RGB(0, 0, 128), RGB(128, 0, 128), RGB(128, 128, 128)};
  const COLORREF used[] = {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),   GetSysColor(COLOR_BTNTEXT),
                           GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT),
                           GetSysColor(COLOR_WINDOWFRAME), back, text};
  for (COLORREF candidate : candidates)
    if (std::find(std::begin(used), std::end(used), candidate) == std::end(used)) return candidate;
  return candidates[0];
}

// What draws the edge images: pens and brushes of one build.
class CEdgeBitmapCreator {
 public:
  // `back` is the current tab's colour; tabs that are not current are drawn in the system's window
  // colour.
  CEdgeBitmapCreator(int width, int height, COLORREF back)
      : width_(width),
        height_(height),
        tabPen_(CreatePen(PS_SOLID, 1, back)),
        windowPen_(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW))),
        shadowPen_(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW))),
        highlightPen_(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT))),
        framePen_(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME))),
        tabBrush_(CreateSolidBrush(back)),
        windowBrush_(CreateSolidBrush(GetSysColor(COLOR_WINDOW))) {}
  // `Draw` leaves its last pen and brush selected, and GDI does not delete a selected object.
  // `BuildTabEdges` therefore deletes its device contexts before this object goes out of scope.
  ~CEdgeBitmapCreator() {
    for (HGDIOBJ object : {HGDIOBJ(tabPen_), HGDIOBJ(windowPen_), HGDIOBJ(shadowPen_), HGDIOBJ(highlightPen_),
                           HGDIOBJ(framePen_), HGDIOBJ(tabBrush_), HGDIOBJ(windowBrush_)})
      DeleteObject(object);
  }
  // A copy would delete the same GDI handles a second time.
  CEdgeBitmapCreator(const CEdgeBitmapCreator &) = delete;
  CEdgeBitmapCreator &operator=(const CEdgeBitmapCreator &) = delete;

  // Each image starts as solid key colour. An outline in the tab's own colour closes off the tab's
  // side of the slant, a flood fill colours that side, and the shadow, highlight and frame lines
  // go on top. Whatever keeps the key colour becomes transparent. Points outside the bitmap, such
  // as x = W or -1, are simply clipped.
  void Draw(HDC dc, TabEdge edge, COLORREF key) {
    const int W = width_, H = height_;
    HBRUSH keyBrush = CreateSolidBrush(key);
    const RECT all{0, 0, W, H};
    FillRect(dc, &all, keyBrush);
    DeleteObject(keyBrush);
    switch (edge) {
      case kEdgeA:
        Line(dc, tabPen_, {{3, 0}, {W - 1, H - 1}, {W, H - 1}, {W, 0}, {3, 0}});
        // The seed must lie on the tab's side of the slant. For a left edge that is the last
        // column at half height; the right edges use column 1 instead.
        Fill(dc, tabBrush_, W - 1, (H - 1) / 2, key);
        Line(dc, shadowPen_, {{0, 0}, {4, 0}});
        Line(dc, highlightPen_, {{4, 1}, {W, H}});
        Line(dc, framePen_, {{0, 1}, {3, 1}, {W - 1, H - 1}, {W, H - 1}});
        break;
      case kEdgeD:
        Line(dc, shadowPen_, {{0, 0}, {W + 1, 0}});
        Line(dc, windowPen_, {{3, 1}, {W - 1, H - 1}, {W, H - 1}, {W, 1}, {3, 1}});
        Fill(dc, windowBrush_, W - 1, (H - 1) / 2, key);
        Line(dc, framePen_, {{0, 1}, {W + 1, 1}, {3, 1}, {W - 1, H - 1}, {W, H - 1}});
        break;
      case kEdgeB:
        Line(dc, tabPen_, {{W - 3, 1}, {2, H - 1}, {0, H - 1}, {0, 0}, {W + 1, 0}});
        Fill(dc, tabBrush_, 1, (H - 1) / 2, key);
        Line(dc, shadowPen_, {{W - 3, 0}, {W + 1, 0}, {W - 3, 1}, {1, H - 1}, {0, H - 3}});
        Line(dc, framePen_, {{W, 1}, {W - 2, 1}, {2, H - 1}, {-1, H - 1}});
        break;
      case kEdgeC:
        Line(dc, shadowPen_, {{-1, 0}, {W + 1, 0}});
        Line(dc, windowPen_, {{W - 3, 1}, {1, H - 1}, {0, H - 1}, {0, 1}, {W - 3, 1}});
        Fill(dc, windowBrush_, 1, (H - 1) / 2, key);
        Line(dc, shadowPen_, {{-1, 0}, {W + 1, 0}});
        Line(dc, framePen_, {{0, 1}, {W + 1, 1}, {W - 2, 1}, {2, H - 1}, {-1, H - 1}});
        break;
    }
  }

 private:
  static void Line(HDC dc, HPEN pen, std::initializer_list<POINT> points) {
    SelectObject(dc, pen);
    Polyline(dc, points.begin(), static_cast<int>(points.size()));
  }
  // Fills the connected area that has the key colour and stops at any other colour. The outline
  // must therefore be drawn first and without gaps, or the fill would run over the transparent
  // side too.
  static void Fill(HDC dc, HBRUSH brush, int x, int y, COLORREF key) {
    SelectObject(dc, brush);
    ExtFloodFill(dc, x, y, key, FLOODFILLSURFACE);
  }

  int width_, height_;
  HPEN tabPen_, windowPen_, shadowPen_, highlightPen_, framePen_;
  HBRUSH tabBrush_, windowBrush_;
};

// Sets `tabHeight` as well as the images, so it has to run before anything is drawn with either.
void BuildTabEdges(HWND hwnd, CTabCCC &tab, HDC reference, COLORREF back, COLORREF text) {
  FreeTabEdges(tab);
  tab.tabHeight = TabLineHeight(hwnd, tab);
  const int W = tab.edgeWidth, H = tab.tabHeight;
  const COLORREF key = TabKeyColour(back, text);
  CEdgeBitmapCreator creator(W, H, back);
  HDC imageDC = CreateCompatibleDC(reference), maskDC = CreateCompatibleDC(reference);
  for (int i = 0; i < 4; ++i) {
    // `reference` must already have a colour bitmap selected: a new memory device context holds a
    // monochrome one, and bitmaps compatible with it would be monochrome too. `PaintTabs` selects
    // its image first for this reason.
    tab.edges[i] = CreateCompatibleBitmap(reference, W, H);
    tab.masks[i] = CreateBitmap(W, H, 1, 1, nullptr);
    HGDIOBJ oldImage = SelectObject(imageDC, tab.edges[i]), oldMask = SelectObject(maskDC, tab.masks[i]);
    creator.Draw(imageDC, static_cast<TabEdge>(i), key);
    // The mask is white where the key colour is; those pixels of the image
    // turn black, so that AND with the mask and OR with the image draw it
    // transparent.
    SetBkColor(imageDC, key);
    // Copying from colour to monochrome turns pixels equal to the source's background colour white
    // and all others black, which is why the key was set as the background just before.
    BitBlt(maskDC, 0, 0, W, H, imageDC, 0, 0, SRCCOPY);
    // In the copy back from monochrome, black bits take the text colour and white bits the
    // background colour. Black and white make the mask expand to all zeros and all ones, as the
    // raster operation needs.
    SetBkColor(imageDC, RGB(255, 255, 255));
    SetTextColor(imageDC, RGB(0, 0, 0));
    BitBlt(imageDC, 0, 0, W, H, maskDC, 0, 0, kDSna);
    // A bitmap can be selected into only one device context at a time, so both are released here
    // for `DrawTabEdge` to select later.
    SelectObject(imageDC, oldImage);
    SelectObject(maskDC, oldMask);
  }
  DeleteDC(imageDC);
  DeleteDC(maskDC);
  // Remembered so that `PaintTabs` can tell when the colours have changed and the images must be
  // built again.
  tab.edgeBackColour = back;
  tab.edgeTextColour = text;
  tab.rebuild = 0;
}

// Where the mask is white, AND keeps the destination and OR adds black, so the background stays.
// Where it is black, AND clears the pixel and OR puts the image's colour there. Two edges can thus
// be laid over each other in one cell. The text and background colours must be black and white
// while the monochrome mask expands, and are put back for the text drawn later.
void DrawTabEdge(HDC dc, HDC scratch, const CTabCCC &tab, TabEdge edge, int x) {
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBack = SetBkColor(dc, RGB(255, 255, 255));
  HGDIOBJ previous = SelectObject(scratch, tab.masks[edge]);
  BitBlt(dc, x, 0, tab.edgeWidth, tab.tabHeight, scratch, 0, 0, SRCAND);
  SelectObject(scratch, tab.edges[edge]);
  BitBlt(dc, x, 0, tab.edgeWidth, tab.tabHeight, scratch, 0, 0, SRCPAINT);
  SelectObject(scratch, previous);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

// `LineTo` leaves out its end point, so the line covers x1 to x2 - 1, which fits the exclusive
// right side from `TabRight`.
void TabLine(HDC dc, int colourIndex, int x1, int x2, int y) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colourIndex));
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, x1, y, nullptr);
  LineTo(dc, x2, y);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

// Expects the font and the transparent background mode to be selected in `dc` already, and
// `tabHeight` and the edge images to be up to date.
void DrawTabs(CTabCCC &tab, HDC dc, COLORREF back, COLORREF text) {
  HDC scratch = CreateCompatibleDC(dc);
  TabLine(dc, COLOR_BTNSHADOW, 0, tab.width, 0);
  TabLine(dc, COLOR_WINDOWFRAME, 0, tab.width, 1);
  const int n = static_cast<int>(tab.tabs.size());
  for (int i = 0; i < n; ++i) {
    const CTabPart &part = tab.tabs[static_cast<size_t>(i)];
    // `cell` is the slanted gap left of the body, shared with the previous tab. After the last tab
    // there is no next one to draw the gap, so its right edge is added separately at `r`.
    const int x = part.x, r = TabRight(tab, part), cell = x - tab.edgeWidth;
    const bool current = i == tab.current, last = i == n - 1;
    // The later image covers the earlier, so the current tab's edge goes on last and appears in
    // front. With three tabs and the middle one current, the cells get D, then C and A, then D and
    // B, and the right end gets C.
    if (current) {
      if (i == 0) {
        DrawTabEdge(dc, scratch, tab, kEdgeA, cell);
      } else {
        DrawTabEdge(dc, scratch, tab, kEdgeC, cell);
        DrawTabEdge(dc, scratch, tab, kEdgeA, cell);
      }
    } else {
      DrawTabEdge(dc, scratch, tab, kEdgeD, cell);
      if (i > 0) DrawTabEdge(dc, scratch, tab, i - 1 == tab.current ? kEdgeB : kEdgeC, cell);
    }
    // The body also covers rows 0 and 1, wiping out the two lines drawn across the top. The
    // current tab leaves them wiped, so it opens into the area above; the other tabs draw theirs
    // again below. The bottom row is left to the frame line.
    const RECT body{x, 0, r, tab.tabHeight - 1};
    HBRUSH brush = CreateSolidBrush(current ? back : GetSysColor(COLOR_WINDOW));
    FillRect(dc, &body, brush);
    DeleteObject(brush);
    SetTextColor(dc, current ? text : GetSysColor(COLOR_WINDOWTEXT));
    TextOut(dc, x + tab.padding, tab.textTop, part.text.c_str(), static_cast<int>(part.text.size()));
    if (current && tab.focused) {
      const RECT focus{x, 1, r, tab.tabHeight - 2};
      DrawFocusRect(dc, &focus);
    }
    if (last) DrawTabEdge(dc, scratch, tab, current ? kEdgeB : kEdgeC, r);
    TabLine(dc, COLOR_WINDOWFRAME, x, r, tab.tabHeight - 1);
    if (current) {
      TabLine(dc, COLOR_BTNSHADOW, x, r, tab.tabHeight - 2);
    } else {
      TabLine(dc, COLOR_BTNSHADOW, x, r, 0);
      TabLine(dc, COLOR_WINDOWFRAME, x, r, 1);
    }
  }
  DeleteDC(scratch);
}

void PaintTabs(HWND hwnd, CTabCCC &tab) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  // Even when nothing is drawn, the `BeginPaint` and `EndPaint` pair must run: it validates the
  // window, and without it WM_PAINT would keep coming.
  if (!tab.redraw || tab.width <= 0 || tab.height <= 0) {
    EndPaint(hwnd, &paint);
    return;
  }
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP image = CreateCompatibleBitmap(dc, tab.width, tab.height);
  HGDIOBJ oldImage = SelectObject(memory, image);
  // The parent may set text and background colours in `memory` while it answers, so both are read
  // only after this call. The brush it returns is not deleted here.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessageA(GetParent(hwnd), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(hwnd)));
  const RECT all{0, 0, tab.width, tab.height};
  FillRect(memory, &all, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(memory, TRANSPARENT);
  // The value -1 stands for no colour of its own, and then the parent's choice applies.
  const COLORREF back = tab.customBackColour != static_cast<COLORREF>(-1) ? tab.customBackColour : GetBkColor(memory);
  const COLORREF text = tab.customTextColour != static_cast<COLORREF>(-1) ? tab.customTextColour : GetTextColor(memory);
  HFONT font = TabFont(hwnd, tab);
  HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
  // Size and font changes only set `rebuild`, so several of them before a paint cost one build.
  // Comparing the colours also catches a parent that answers differently from the last time.
  if (tab.rebuild || back != tab.edgeBackColour || text != tab.edgeTextColour)
    BuildTabEdges(hwnd, tab, memory, back, text);
  DrawTabs(tab, memory, back, text);
  BitBlt(dc, 0, 0, tab.width, tab.height, memory, 0, 0, SRCCOPY);
  if (oldFont) SelectObject(memory, oldFont);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(memory, oldImage);
  DeleteObject(image);
  DeleteDC(memory);
  EndPaint(hwnd, &paint);
}

// The notification comes last. The parent can already read the new index with LB_GETCURSEL, and
// neither this function nor its callers touch `tab` afterwards, which matters if the parent
// destroys the control while handling the message.
void ChooseTab(HWND hwnd, CTabCCC &tab, int index) {
  tab.current = index;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyTabParent(hwnd);
}

// Moves do not wrap: from tab 0 the left key gives -1, which is dropped. With no tabs every result
// is out of range. A key that leads to the current tab sends no notification.
LRESULT OnTabKey(HWND hwnd, CTabCCC &tab, WPARAM key) {
  int next = tab.current;
  switch (key) {
    case VK_END: next = tab.count - 1; break;
    case VK_HOME: next = 0; break;
    case VK_LEFT:
    case VK_UP: next = tab.current - 1; break;
    case VK_RIGHT:
    case VK_DOWN: next = tab.current + 1; break;
    default: return 0;
  }
  if (next != tab.current && next >= 0 && next < tab.count) ChooseTab(hwnd, tab, next);
  return 0;
}

// Taking the focus sends WM_SETFOCUS before `SetFocus` returns, so `focused` is set before the tab
// changes. Unlike a key, a click on the tab that is already current notifies the parent again. A
// click on a slanted edge hits no body and chooses nothing.
LRESULT OnTabClick(HWND hwnd, CTabCCC &tab, LPARAM lParam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (y >= tab.tabHeight) return 0;
  for (size_t i = 0; i < tab.tabs.size(); ++i)
    if (x >= tab.tabs[i].x && x < TabRight(tab, tab.tabs[i])) {
      ChooseTab(hwnd, tab, static_cast<int>(i));
      break;
    }
  return 0;
}

// Keeps the current tab inside the tabs after a removal: on the new last
// one when it was past the end, none when no tab is left.
void KeepCurrentInside(CTabCCC &tab) {
  if (tab.current >= tab.count) tab.current = tab.count - 1;
}

LRESULT OnTabListMessage(HWND hwnd, CTabCCC &tab, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_ADDSTRING: {
      // A null text adds no tab, but the answer is still the last index, or -1 when there are no
      // tabs.
      if (lParam) {
        CTabPart part;
        part.text = reinterpret_cast<const char *>(lParam);
        part.textWidth = MeasureTabText(hwnd, tab, part.text);
        tab.tabs.push_back(part);
      }
      PlaceTabs(tab);
      InvalidateRect(hwnd, nullptr, FALSE);
      return tab.count - 1;
    }
    case LB_DELETESTRING: {
      // `wParam` is unsigned, so an index of -1 arrives as a huge number and is refused here as
      // well.
      if (wParam >= tab.tabs.size()) return LB_ERR;
      tab.tabs.erase(tab.tabs.begin() + static_cast<std::ptrdiff_t>(wParam));
      PlaceTabs(tab);
      // A current tab past the end would leave the control naming a tab it
      // does not have.
      KeepCurrentInside(tab);
      InvalidateRect(hwnd, nullptr, FALSE);
      return tab.count;
    }
    case LB_RESETCONTENT:
      tab.tabs.clear();
      PlaceTabs(tab);
      KeepCurrentInside(tab);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    // Changes the tab without notifying the parent, as a list box does for a change made by the
    // program. An index of -1 is refused, so this message cannot clear the selection.
    case LB_SETCURSEL: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= tab.count) return LB_ERR;
      tab.current = index;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case LB_GETCURSEL: return tab.current;
    case LB_GETCOUNT:
    case LB_GETSELCOUNT: return tab.count;
    case LB_GETITEMHEIGHT: return TabLineHeight(hwnd, tab);
    // List-box messages without a case of their own get 0 and do not reach `DefWindowProcA`.
    default: return 0;
  }
}

}  // namespace

LRESULT CALLBACK TbWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // Messages that come before WM_CREATE, such as WM_NCCREATE, find no state and go to
    // `DefWindowProcA` through the null check below.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new CTabCCC));
    return 0;
  }
  CTabCCC *tab = TabStateOf(hwnd);
  if (!tab) return DefWindowProcA(hwnd, message, wParam, lParam);
  if (message >= LB_ADDSTRING && message <= kTabListMessageLast) return OnTabListMessage(hwnd, *tab, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN: return OnTabKey(hwnd, *tab, wParam);
    case WM_LBUTTONDOWN: return OnTabClick(hwnd, *tab, lParam);
    case WM_GETDLGCODE: return kTabDialogCode;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      tab->focused = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    // Only records the size; a width or height of 0 makes `PaintTabs` draw nothing. The repaint
    // itself comes from the class styles CS_HREDRAW and CS_VREDRAW.
    case WM_SIZE:
      tab->width = LOWORD(lParam);
      tab->height = HIWORD(lParam);
      tab->rebuild = 1;
      return 0;
    case WM_SETFONT:
      tab->font = reinterpret_cast<HFONT>(wParam);
      tab->rebuild = 1;
      // The stored widths belong to the old font, and the tabs' positions derive from them, so
      // both are worked out again. The new height follows with the rebuild at the next paint.
      for (CTabPart &part : tab->tabs) part.textWidth = MeasureTabText(hwnd, *tab, part.text);
      PlaceTabs(*tab);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(TabFont(hwnd, *tab));
    // While this is 0, paints validate the window without drawing. Turning it on again repaints
    // nothing by itself, so the caller has to invalidate the control.
    case WM_SETREDRAW: tab->redraw = static_cast<int>(wParam); return 0;
    case kSetTabColour:
      // Passing -1 as the colour goes back to the parent's. No repaint is asked for here; the next
      // one notices the new colour.
      if (wParam == kTabTextColour) tab->customTextColour = static_cast<COLORREF>(lParam);
      if (wParam == kTabBackColour) tab->customBackColour = static_cast<COLORREF>(lParam);
      return 0;
    // `PaintTabs` copies a complete picture over the client area, so erasing first would only add
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintTabs(hwnd, *tab); return 0;
    case WM_DESTROY:
      FreeTabEdges(*tab);
      // The slot is cleared before the state is deleted, so later messages such as WM_NCDESTROY
      // find null and not a dangling pointer.
      SetWindowLongPtrA(hwnd, 0, 0);
      delete tab;
      return 0;
    // These are swallowed, so the default handling does not run. With CS_DBLCLKS the second press
    // of a double click arrives as WM_LBUTTONDBLCLK and does not choose the tab again.
    case WM_ENABLE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SHOWWINDOW:
    case WM_CANCELMODE:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

int RegisterTabControlClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &TbWndProc;
  // Room for the state pointer at offset 0, which `TbWndProc` and `TabStateOf` rely on.
  windowClass.cbWndExtra = sizeof(LONG_PTR);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNTEXT + 1));
  windowClass.lpszClassName = kTabControlClassName;
  windowClass.hInstance = instance;
  RegisterWindowClassWithResources(windowClass);
  return 1;
}

// `RegisterTabControlClass` must have run first, since the window is created by class name.
BOOL CreateTabControlWindow(CWnd &window, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return window.Create(kTabControlClassName, nullptr, style, rect, parent, id);
}
