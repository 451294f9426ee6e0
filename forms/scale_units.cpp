// Scale units, and the measuring of fonts on the screen.
#include "forms/scale_units.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/gdi/gdi.h"

namespace {

// Converts lengths between scale units and pixels by way of inches and dots per inch, and measures
// fonts on the screen. Character units use the caller's cell size instead of the resolution.
// Conversion to pixels drops the fraction and conversion back keeps it, so a round trip may lose a
// little. Each font measure opens a screen context of its own, while the screen's resolution is
// read once and kept.
constexpr long double kPointsPerInch = 72.0L;
constexpr long double kTwipsPerInch = 1440.0L;
constexpr long double kCentimetresPerInch = 2.54L;
constexpr long double kMillimetresPerInch = 25.4L;
constexpr long double kMostPixels = 2147483647.0L;
constexpr long double kFewestPixels = -2147483648.0L;

int32_t ReadScreenCaps(int index) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const int value = GetDeviceCaps(screen, index);
  DeleteDC(screen);
  return value;
}

// A screen device context with the font selected for the span of one
// measure; the main frame's window is no part of the measure.
class ScaleUnitsScreenFont {
 public:
  explicit ScaleUnitsScreenFont(HFONT font) : m_dc(CreateDC("DISPLAY", nullptr, nullptr, nullptr)) {
    // With a null font the context keeps its default font, and that is what gets measured.
    m_old = font ? SelectObject(m_dc, font) : nullptr;
  }
  ~ScaleUnitsScreenFont() {
    // The old font goes back before the context is deleted, leaving the caller's font free of it;
    // the caller still owns that font.
    if (m_old) SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
  }
  ScaleUnitsScreenFont(const ScaleUnitsScreenFont &) = delete;
  ScaleUnitsScreenFont &operator=(const ScaleUnitsScreenFont &) = delete;
  HDC dc() const { return m_dc; }

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

int32_t TextWidthOn(HDC dc, const char *text) {
  SIZE size{};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx;
}

}  // namespace

// At 96 dots per inch 1440 twips give 96 pixels; 100 twips give 6.67, cut to 6, and -100 give -6,
// as the cast truncates toward zero. An unknown unit gives 0.
int32_t ScaleUnitsToPixels(long double value, int32_t unit, int32_t dotsPerInch, long double cellSize) {
  const long double dpi = dotsPerInch;
  long double pixels;
  switch (unit) {
    case kScaleCharacters: pixels = value * cellSize; break;
    case kScaleTwips: pixels = value * dpi / kTwipsPerInch; break;
    case kScalePoints: pixels = value * dpi / kPointsPerInch; break;
    case kScaleInches: pixels = value * dpi; break;
    case kScaleCentimetres: pixels = value * dpi / kCentimetresPerInch; break;
    case kScaleMillimetres: pixels = value * dpi / kMillimetresPerInch; break;
    case kScalePixels: pixels = value; break;
    default: return 0;
  }
  // Beyond the 32-bit range the pixels are the range's end; no number is 0.
  if (pixels != pixels) return 0;
  // Both limits are tested before the cast, since converting an out-of-range floating value to an
  // integer is undefined.
  if (pixels >= kMostPixels) return INT32_MAX;
  if (pixels <= kFewestPixels) return INT32_MIN;
  return static_cast<int32_t>(pixels);
}

// The divisor, resolution or cell size, must not be zero. At 96 dots per inch 6 pixels come back
// as 90 twips.
long double PixelsToScaleUnits(long double pixels, int32_t unit, long double dotsPerInch, long double cellSize) {
  switch (unit) {
    case kScaleCharacters: return pixels / cellSize;
    case kScaleTwips: return pixels * kTwipsPerInch / dotsPerInch;
    case kScalePoints: return pixels * kPointsPerInch / dotsPerInch;
    case kScaleInches: return pixels / dotsPerInch;
    case kScaleCentimetres: return pixels * kCentimetresPerInch / dotsPerInch;
    case kScaleMillimetres: return pixels * kMillimetresPerInch / dotsPerInch;
    case kScalePixels: return pixels;
    default: return 0;
  }
}

int32_t GetScreenDpiX() {
  // Read on the first call and kept for the life of the process, so a later change of resolution
  // is not seen.
  static const int32_t dpi = ReadScreenCaps(LOGPIXELSX);
  return dpi;
}

int32_t GetScreenDpiY() {
  static const int32_t dpi = ReadScreenCaps(LOGPIXELSY);
  return dpi;
}

// The metrics are meaningful only when the answer is true.
bool GetFontTextMetrics(HFONT font, TEXTMETRICA &metrics) {
  ScaleUnitsScreenFont screen(font);
  return GetTextMetrics(screen.dc(), &metrics) != 0;
}

// Takes the narrowest of bar, full stop and blank, less one pixel when the average width differs
// from the bar's, and never below 1. Widths of 4, 5 and 4 with an average of 7 give 3; a
// fixed-pitch font with 8 throughout stays at 8.
int32_t GetFontMinCharWidth(HFONT font, TEXTMETRICA &metrics) {
  ScaleUnitsScreenFont screen(font);
  GetTextMetrics(screen.dc(), &metrics);
  const int32_t bar = TextWidthOn(screen.dc(), "|");
  int32_t narrowest = TextWidthOn(screen.dc(), ".");
  if (const int32_t blank = TextWidthOn(screen.dc(), " "); blank < narrowest) narrowest = blank;
  if (bar < narrowest) narrowest = bar;
  if (metrics.tmAveCharWidth != bar) --narrowest;
  return narrowest < 1 ? 1 : narrowest;
}

// A null text is measured as an empty one.
int32_t GetFontTextWidth(HFONT font, const char *text) {
  ScaleUnitsScreenFont screen(font);
  return TextWidthOn(screen.dc(), text ? text : "");
}
