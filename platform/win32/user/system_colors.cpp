// The colour of each system colour index, in index order.
#include "platform/win32/user/system_colors.h"

#include <array>
#include <iterator>

#include "platform/win32/gdi/gdi.h"

namespace {

constexpr COLORREF kClassicColors[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(192, 192, 192),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};
static_assert(std::size(kClassicColors) == COLOR_INFOBK + 1);

}  // namespace

// ---- GetSysColor ----
DWORD GetSysColor(int nIndex) {
  if (nIndex < 0 || nIndex > COLOR_INFOBK) return 0;
  return kClassicColors[nIndex];
}

// ---- GetSysColorBrush ----
HBRUSH GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex > COLOR_INFOBK) return nullptr;
  // Made once, for every colour together, so that a test's count of live
  // drawing objects moves once, on first use, and never afterwards.
  static const std::array<HBRUSH, COLOR_INFOBK + 1> brushes = [] {
    std::array<HBRUSH, COLOR_INFOBK + 1> made{};
    for (int i = 0; i <= COLOR_INFOBK; ++i) made[i] = CreateSolidBrush(kClassicColors[i]);
    return made;
  }();
  return brushes[nIndex];
}
