// The shared combo-box helpers.
#include "controls/combo_helpers.h"

#include <algorithm>
#include <string>

#include "data/access/engine_lists.h"
#include "foundation/locale.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {
// Fills and measures combo boxes purely through window messages. FillDriverCombo calls
// SizeComboDropDown last, because the height depends on how many items were added;
// FitComboHorizontalExtent stands apart and measures the items' texts.
constexpr int kDropDownItems = 13;
constexpr int kDropDownMargin = 9;
}  // namespace

bool FillDriverCombo(HWND combo, const char *selectedName, HWND parent) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  CEnumDriverList drivers;
  const bool anyAlias = CountDatabases(nullptr) > 0;
  std::string name;
  while (drivers.Next(name)) {
    const bool local = EqualStringsNoCase(name.c_str(), "KORAL") || EqualStringsNoCase(name.c_str(), "PARADOX");
    if (!local && !anyAlias) continue;
    const LRESULT added = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The early return leaves the items added so far, with nothing selected and the old height.
    if (added == CB_ERR || added == CB_ERRSPACE) return false;
  }
  // CB_SELECTSTRING with -1 searches from the top and matches beginnings without regard to case:
  // "para" would select "PARADOX".
  SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(selectedName ? selectedName : ""));
  SizeComboDropDown(combo, parent);
  return true;
}

void SizeComboDropDown(HWND combo, HWND parent) {
  RECT rect;
  GetWindowRect(combo, &rect);
  // MoveWindow takes a child's position in its parent's client coordinates, so both corners are
  // converted from the screen's.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
  const int field = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  const int item = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  // With a field of 16 and items of 13 pixels, 3 items give 16 + 39 + 9 = 64, and 20 items count
  // as 13: 16 + 169 + 9 = 194.
  const int height = field + std::min(count, kDropDownItems) * item + kDropDownMargin;
  MoveWindow(combo, rect.left, rect.top, rect.right - rect.left, height, TRUE);
}

void FitComboHorizontalExtent(HWND combo, int margin) {
  HDC dc = GetDC(combo);
  // A fresh device context carries the system font, whose widths would not fit the dialog font.
  HGDIOBJ previous = SelectObject(dc, GetStandardDialogFont());
  int widest = 0;
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    // This also catches CB_ERR, which is negative and must not become a buffer size.
    if (length <= 0) continue;
    // One byte more than the length, for the zero that CB_GETLBTEXT writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(length), &size);
    widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, previous);
  ReleaseDC(combo, dc);
  const int extent = widest + margin;
  if (SendMessageA(combo, CB_GETHORIZONTALEXTENT, 0, 0) != extent)
    SendMessageA(combo, CB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
}
