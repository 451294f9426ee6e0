// Control borders by style: the widths that shrink the client area, the
// drawing in window pixels or printer twips, and the readable text colour.
#include "forms/control_border.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/system_colors.h"

namespace {

// Draws control borders from filled bands and reports how much room they take. DrawBorderStyle
// works in units, one pixel in window mode and otherwise the twips that a device pixel covers, so
// the same arithmetic serves screen and printer. The helpers split a shape into bands on the
// inside of the rectangle. ControlBorderInsets answers in pixels and GetBorderInsets in twips,
// apart from the drawing, so a changed line width has to be carried over to them.
constexpr int32_t kBorderRaised = 1;
constexpr int32_t kBorderLowered = 2;
constexpr int32_t kBorderNone = 3;
constexpr int32_t kBorderSingle = 4;
constexpr int32_t kBorderDouble = 5;
constexpr int32_t kBorderDropShadow = 6;
constexpr int32_t kBorderClientEdge = 7;
constexpr int32_t kBorderModalFrame = 8;
constexpr int32_t kBorderEtched = 9;
constexpr int32_t kBorderEmbossed = 10;
constexpr int kBorderTwipsPerInch = 1440;
constexpr int kBandUnits = 5;
constexpr COLORREF kBorderWhite = 0xFFFFFF;
constexpr COLORREF kBorderBlack = 0x000000;

void FillBorderBand(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  // Empty or inverted bands are skipped before a brush is made, so callers need no check for a
  // rectangle thinner than its border.
  if (right <= left || bottom <= top) return;
  const RECT band{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &band, brush);
  DeleteObject(brush);
}

// A frame `width` across on the inside of the rectangle.
void FrameBorderRect(HDC dc, const RECT &r, int width, COLORREF color) {
  FillBorderBand(dc, r.left, r.top, r.right, r.top + width, color);
  FillBorderBand(dc, r.left, r.bottom - width, r.right, r.bottom, color);
  FillBorderBand(dc, r.left, r.top, r.left + width, r.bottom, color);
  FillBorderBand(dc, r.right - width, r.top, r.right, r.bottom, color);
}

// A ring `widthX` and `widthY` across on the inside of the rectangle,
// filled with the brush.
void FillBorderRing(HDC dc, const RECT &r, int widthX, int widthY, HBRUSH brush) {
  const RECT bands[] = {{r.left, r.top, r.right, r.top + widthY},
                        {r.left, r.bottom - widthY, r.right, r.bottom},
                        {r.left, r.top, r.left + widthX, r.bottom},
                        {r.right - widthX, r.top, r.right, r.bottom}};
  for (const RECT &band : bands)
    if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, brush);
}

// Top and left edges in one colour, bottom and right in the other.
void BevelBorder(HDC dc, const RECT &r, int unit, COLORREF topLeft, COLORREF bottomRight) {
  FillBorderBand(dc, r.left, r.top, r.right, r.top + unit, topLeft);
  FillBorderBand(dc, r.left, r.top, r.left + unit, r.bottom, topLeft);
  // Drawn last, the bottom and right bands take the two corners they share with the left and top
  // ones.
  FillBorderBand(dc, r.left, r.bottom - unit, r.right, r.bottom, bottomRight);
  FillBorderBand(dc, r.right - unit, r.top, r.right, r.bottom, bottomRight);
}

}  // namespace

bool ControlBorderInsets(int32_t style, RECT &out) {
  switch (style) {
    case kBorderRaised:
    case kBorderLowered:
    case kBorderSingle: out = RECT{1, 1, 1, 1}; return true;
    // A known style without width returns true; the default gives the same zeros but returns
    // false.
    case kBorderNone: out = RECT{0, 0, 0, 0}; return true;
    case kBorderDouble: out = RECT{5, 5, 5, 5}; return true;
    case kBorderDropShadow: out = RECT{1, 1, 5, 5}; return true;
    case kBorderEtched:
    case kBorderEmbossed: out = RECT{2, 2, 2, 2}; return true;
    default: out = RECT{0, 0, 0, 0}; return false;
  }
}

bool DrawBorderStyle(HDC dc, const RECT &r, int32_t style, COLORREF shadow, HBRUSH fill, int mode) {
  int unitX = 1;
  int unitY = 1;
  if (mode != kBorderModeWindow) {
    // Twips per device pixel in whole numbers: 1440 / 600 gives 2. The max keeps a device that
    // reports 0 from causing a division by zero.
    unitX = kBorderTwipsPerInch / std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
    unitY = kBorderTwipsPerInch / std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  }
  // A line has one thickness on both axes, the larger of the two, while offsets keep the unit of
  // their own axis.
  const int unit = std::max(unitX, unitY);
  const int bandX = kBandUnits * unitX;
  const int bandY = kBandUnits * unitY;
  switch (style) {
    case kBorderRaised: BevelBorder(dc, r, unit, kBorderWhite, shadow); return true;
    case kBorderLowered: BevelBorder(dc, r, unit, shadow, kBorderWhite); return true;
    case kBorderSingle: FrameBorderRect(dc, r, unit, kBorderBlack); return true;
    case kBorderDouble: {
      // Only the band between the lines takes the fill: what lies inside
      // (a report element's text) is the control's own.
      if (fill) FillBorderRing(dc, r, bandX, bandY, fill);
      FrameBorderRect(dc, r, 2 * unit, kBorderBlack);
      RECT inner = r;
      // With a unit of 1 the outer frame takes pixels 0 and 1, the fill shows in 2 and 3, and the
      // inner line is pixel 4, which makes the 5 of ControlBorderInsets.
      InflateRect(&inner, -4 * unitX, -4 * unitY);
      FrameBorderRect(dc, inner, unit, kBorderBlack);
      return true;
    }
    case kBorderDropShadow: {
      // In a window, a 100 by 50 rectangle at the origin gets an outline of 96 by 46. The shadow
      // is 4 wide and starts 5 in from the top and the left; with the outline's own line it fills
      // the 5 of the right and bottom insets.
      const RECT outline{r.left, r.top, r.right - bandX + unitX, r.bottom - bandY + unitY};
      FrameBorderRect(dc, outline, unit, kBorderBlack);
      FillBorderBand(dc, outline.right, r.top + bandY, r.right, r.bottom, kBorderBlack);
      FillBorderBand(dc, r.left + bandX, outline.bottom, r.right, r.bottom, kBorderBlack);
      // The corners the band leaves open show the container.
      if (fill) {
        const RECT topRight{outline.right, r.top, r.right, r.top + bandY};
        const RECT bottomLeft{r.left, outline.bottom, r.left + bandX, r.bottom};
        FillRect(dc, &topRight, fill);
        FillRect(dc, &bottomLeft, fill);
      }
      return true;
    }
    case kBorderEtched:
    case kBorderEmbossed: {
      const COLORREF first = style == kBorderEtched ? shadow : kBorderWhite;
      const COLORREF second = style == kBorderEtched ? kBorderWhite : shadow;
      // Two frames one unit apart, the second shifted right and down and painted over the first
      // where they cross.
      FrameBorderRect(dc, RECT{r.left, r.top, r.right - unitX, r.bottom - unitY}, unit, first);
      FrameBorderRect(dc, RECT{r.left + unitX, r.top + unitY, r.right, r.bottom}, unit, second);
      return true;
    }
    default: return false;
  }
}

void GetBorderInsets(HDC dc, int32_t style, RECT &out) {
  const int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  const int dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  const int one = std::max(kBorderTwipsPerInch / dpiX, kBorderTwipsPerInch / dpiY);
  // Multiplied before the division so that less is lost in rounding: at 600 dpi 7200 / 600 gives
  // 12, while five times the rounded 2 would give 10.
  const int five = std::max(kBandUnits * kBorderTwipsPerInch / dpiX, kBandUnits * kBorderTwipsPerInch / dpiY);
  switch (style) {
    case kBorderRaised:
    case kBorderLowered:
    case kBorderSingle:
    case kBorderClientEdge:
    case kBorderModalFrame:
    case kBorderEtched:
    case kBorderEmbossed: out = RECT{one, one, one, one}; return;
    case kBorderDouble: out = RECT{five, five, five, five}; return;
    case kBorderDropShadow: out = RECT{one, one, five, five}; return;
    default: out = RECT{0, 0, 0, 0}; return;
  }
}

COLORREF PickTextColor(COLORREF color, COLORREF fallback) {
  // The first system colour that differs from the given one wins; the fallback is returned without
  // a comparison.
  if (const COLORREF grey = GetSysColor(COLOR_GRAYTEXT); grey != color) return grey;
  if (const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW); shadow != color) return shadow;
  return fallback;
}
