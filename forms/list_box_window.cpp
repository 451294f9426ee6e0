// The list box's window: the system's list box, owner-drawn in the control's
// colours with the control font's rows. An array source's window holds no
// strings (each item is the element formatted again when drawn or read); a
// file source's holds the names. A changed selection fires OnSelChange while
// the form runs, and losing the focus fires onBlur and reads the value.
#include <algorithm>
#include <string>
#include <vector>

#include "forms/control_border.h"
#include "forms/control_container.h"
#include "forms/control_font.h"
#include "forms/edit_control_values.h"
#include "forms/list_box.h"
#include "forms/scale_units.h"
#include "foundation/scoped_cell.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/color_names.h"

namespace {

// Items are drawn from a buffer of this many characters, blank-padded.
constexpr size_t kListDrawLength = 254;
// The selections read from the window.
constexpr int kListMostSelections = 999;

COLORREF ListBoxWhite() { return RGB(255, 255, 255); }

}  // namespace

HWND COrvikListBox::MakeControlWindow(DWORD style, const RECT &rect, HWND owner) {
  return COrvikPanelObject::MakeControlWindow(style | LBS_WANTKEYBOARDINPUT, rect, owner);
}

void COrvikListBox::CreateControlWindow() {
  if (Window()) return;
  if (m_sourceKind == kListSourceArray) SetStyle(Style() & ~static_cast<uint32_t>(LBS_HASSTRINGS));
  COrvikPanelObject::CreateControlWindow();
  HWND window = Window();
  if (!window) return;
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font->GetFont()), FALSE);
  m_lastSelection = -1;
  FillList();
}

bool COrvikListBox::WindowKeepsStrings() {
  HWND window = Window();
  return window && (GetWindowLongPtrA(window, GWL_STYLE) & LBS_HASSTRINGS) != 0;
}

std::string COrvikListBox::ItemText(int32_t index) {
  if (m_sourceKind == kListSourceArray) return ArrayElementText(index);
  HWND window = Window();
  if (window && WindowKeepsStrings()) {
    const LRESULT length = SendMessageA(window, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
  }
  // A window made while a with block kept the old kind's window holds no
  // strings: the texts of the fill stand in.
  return index >= 0 && static_cast<size_t>(index) < m_items.size() ? m_items[static_cast<size_t>(index)]
                                                                    : std::string();
}

std::vector<std::string> COrvikListBox::SelectedWindowTexts() {
  std::vector<std::string> texts;
  HWND window = Window();
  const int32_t count = GetItemCount();
  for (int32_t i = 0; i < count && static_cast<int>(texts.size()) < kListMostSelections; ++i)
    if (SendMessageA(window, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) texts.push_back(ItemText(i));
  return texts;
}

UINT COrvikListBox::RowHeight() {
  TEXTMETRICA metrics{};
  GetFontTextMetrics(m_font->GetFont(), metrics);
  return static_cast<UINT>(std::max<LONG>(1, metrics.tmHeight + metrics.tmExternalLeading));
}

void COrvikListBox::MeasureItem(MEASUREITEMSTRUCT &item) { item.itemHeight = RowHeight(); }

void COrvikListBox::DrawItem(const DRAWITEMSTRUCT &item) {
  if (static_cast<int32_t>(item.itemID) < 0) return;
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const std::string colors = selected ? m_highlight : std::string(Color(nullptr, 0));
  COLORREF foreground = 0, background = 0;
  ParseColorText(colors.c_str(), &foreground, &background);
  if (!HasFlag(kControlEnabled) || (item.itemState & ODS_DISABLED))
    foreground = PickTextColor(background, GetSysColor(COLOR_BTNSHADOW));
  if (foreground == background) background = ListBoxWhite();
  if (item.itemAction == ODA_FOCUS) {
    DrawFocusRect(dc, &rect);
    return;
  }
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  std::string text = ItemText(static_cast<int32_t>(item.itemID));
  text.resize(kListDrawLength, ' ');
  const COLORREF previousColor = SetTextColor(dc, foreground);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  TextOut(dc, rect.left, rect.top, text.c_str(), static_cast<int>(text.size()));
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColor);
  // The window draws its focused item whole, where the system would
  // follow with a focus change of its own: the rectangle goes on here.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &rect);
}

void COrvikListBox::OnColorChanged() {
  if (HWND window = Window()) InvalidateRect(window, nullptr, TRUE);
}

void COrvikListBox::OnFontChanged() {
  HWND window = Window();
  // An owner-drawn list asks for its rows' height only when it is made.
  if (window) SendMessageA(window, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(RowHeight()));
  COrvikPanelObject::OnFontChanged();
}

void COrvikListBox::Paint(HDC dc, int) {
  HWND window = Window();
  RECT area{};
  if (window)
    GetClientRect(window, &area);
  else
    GetRect(area);
  const int32_t top = window ? static_cast<int32_t>(SendMessageA(window, LB_GETTOPINDEX, 0, 0)) : 0;
  const int32_t count = window ? GetItemCount() : static_cast<int32_t>(m_items.size());
  const auto height = static_cast<int32_t>(RowHeight());
  const int32_t fit = (area.bottom - area.top + height - 1) / height;
  const int32_t rows = std::min(fit, count - top);
  HGDIOBJ previousFont = SelectObject(dc, m_font->GetFont());
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t index = top + row;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(WindowId());
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = 0;
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = RECT{area.left, area.top + row * height, area.right, area.top + (row + 1) * height};
    if (window) item.itemData = static_cast<ULONG_PTR>(SendMessageA(window, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    DrawItem(item);
    RestoreDC(dc, saved);
  }
  SelectObject(dc, previousFont);
}

void COrvikListBox::OnNotification(UINT code) {
  if (code != LBN_SELCHANGE) return;
  IControlContainer *container = Container();
  if (!container || !container->IsContainerRunning()) return;
  const auto index = static_cast<int32_t>(SendMessageA(Window(), LB_GETCURSEL, 0, 0));
  if (index == m_lastSelection) return;
  m_lastSelection = index;
  if (ISupports *face = ScriptFace()) FireOnSelChange(face);
}

LRESULT COrvikListBox::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      // A report page shows the list without taking its characters.
      if (Container() && Container()->IsReportContainer()) return 0;
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
      if (!CanLeaveForControl()) return 0;
      break;
    case WM_ERASEBKGND:
      if (Color(nullptr, 0)[0] != '\0' && Window()) {
        RECT client{};
        GetClientRect(Window(), &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return 1;
      }
      break;
    case WM_KILLFOCUS: {
      const LRESULT result = COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
      if (ISupports *face = ScriptFace(); face && HasEventHandler(face, kEditEventBlur)) FireOnBlur(face);
      ScopedCell current;
      Value(*current, 0);
      return result;
    }
    default: break;
  }
  return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
}
