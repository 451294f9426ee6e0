// The glyph and tabbed list boxes' drawing.
#include "controls/glyph_list_boxes.h"

#include <algorithm>
#include <string>

#include "foundation/resource_library.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Draws the items of two owner-drawn list boxes. Both DrawItem methods share a frame:
// BeginListItem paints the background, sets the text colours and tells whether there is an item to
// draw, and EndListItem adds the focus rectangle on top. In between, one draws the text with an
// optional bitmap whose resource id is the item data, and the other splits the text at tabs into
// columns placed by the stops set beforehand.
constexpr COLORREF kGlyphTransparent = RGB(128, 0, 128);
constexpr int kTabbedPieces = 11;

// The colours and background every item shares; false for an empty list,
// which shows its background (and focus) alone.
bool BeginListItem(HWND list, const DRAWITEMSTRUCT &item, COLORREF *background) {
  // Windows asks for item -1 when an empty list has the focus.
  const bool hasItems = SendMessageA(list, LB_GETCOUNT, 0, 0) > 0 && item.itemID != static_cast<UINT>(-1);
  const bool selected = hasItems && (item.itemState & ODS_SELECTED);
  *background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  SetBkColor(item.hDC, *background);
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HBRUSH brush = CreateSolidBrush(*background);
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
  return hasItems;
}

void EndListItem(const DRAWITEMSTRUCT &item) {
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

std::string ListItemText(HWND list, UINT index) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
  // Covers an empty text as well as LB_ERR, which is negative.
  if (length <= 0) return "";
  // LB_GETTEXT also writes a terminating null: a text of 3 characters needs 4 bytes. The resize
  // then drops the extra one.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

}  // namespace

void CGlyphListBox::SetItemHeight(int minimumHeight) {
  HDC dc = ::GetDC(m_hWnd);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  // No font from WM_GETFONT means the system font, which a fresh DC already has.
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  if (previous) SelectObject(dc, previous);
  ::ReleaseDC(m_hWnd, dc);
  // With a minimum of 16, a font 13 high gives 16 and one 20 high gives 20.
  SendMessage(LB_SETITEMHEIGHT, 0, std::max<int>(minimumHeight, metrics.tmHeight));
}

void CGlyphListBox::DrawItem(LPDRAWITEMSTRUCT record) {
  const DRAWITEMSTRUCT &item = *record;
  COLORREF background;
  if (BeginListItem(m_hWnd, item, &background)) {
    RECT text = item.rcItem;
    // Item data 0 means no glyph; alwaysIndent keeps such texts in line with the others.
    if (alwaysIndent || item.itemData) text.left += textIndent;
    const std::string itemText = ListItemText(m_hWnd, item.itemID);
    DrawText(item.hDC, itemText.c_str(), static_cast<int>(itemText.size()), &text, DT_NOPREFIX);
    HBITMAP glyph = item.itemData ? LoadBitmapA(ResourceModule(), MAKEINTRESOURCEA(item.itemData)) : nullptr;
    if (glyph) {
      BITMAP size{};
      GetObject(glyph, sizeof size, &size);
      // Centres the glyph: in a row from 20 to 40, a bitmap 16 high starts at 22.
      const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size.bmHeight) / 2;
      DrawTransparentBitmap(item.hDC, glyph, background, kGlyphTransparent, item.rcItem.left + glyphX, top,
                            size.bmWidth, size.bmHeight, 0, 0, false);
      // The bitmap is loaded anew for each drawing, so it must be deleted each time.
      DeleteObject(glyph);
    }
  }
  EndListItem(item);
}

void CTabbedListBox::SetTabStop(int index, int32_t pixels) {
  // The stops are a fixed array: an index outside it would write past it.
  if (index >= 0 && index < kTabStops) tabStops[index] = pixels;
}

int32_t CTabbedListBox::GetTabStop(int index) const { return index >= 0 && index < kTabStops ? tabStops[index] : 0; }

void CTabbedListBox::DrawItem(LPDRAWITEMSTRUCT record) {
  const DRAWITEMSTRUCT &item = *record;
  COLORREF background;
  if (BeginListItem(m_hWnd, item, &background)) {
    const std::string text = ListItemText(m_hWnd, item.itemID);
    size_t start = 0;
    // At most eleven pieces are drawn, using stops 0 to 9. The test allows start to equal the
    // size, so a text ending in a tab yields a last, empty piece.
    for (int piece = 0; piece < kTabbedPieces && start <= text.size(); ++piece) {
      // Without a further tab, find answers npos and the minimum turns that into the end of the
      // text.
      const size_t end = std::min(text.find('\t', start), text.size());
      RECT cell = item.rcItem;
      // Stops count from the row's left edge, not from the previous piece. For "a\tb" with stop 0
      // at 60, b starts 60 pixels in.
      if (piece > 0) cell.left += tabStops[piece - 1];
      DrawText(item.hDC, text.c_str() + start, static_cast<int>(end - start), &cell, DT_NOPREFIX);
      if (end == text.size()) break;
      start = end + 1;
    }
  }
  EndListItem(item);
}
