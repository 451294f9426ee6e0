// Lengths of forms in their scale units and in screen pixels, both ways, at
// the headless screen's 96 dots per inch.
#include "forms/scale_units.h"

#include <gtest/gtest.h>

#include "foundation/default_fonts.h"

namespace {

// Runs both conversions over tables of cases at a fixed 96 dots per inch and a 7-pixel cell, then
// checks the screen's resolution and font measures. The first table covers truncation on both
// sides of zero (10.9 cells of 7 pixels are 76.3, so 76, and -10.9 gives -76), units outside the
// range, and lengths too large for 32 bits, which stop at the int32_t limits. The tests share no
// state.
TEST(ScaleUnits, LengthsBecomeWholePixelsCutTowardZero) {
  struct Case {
    long double value;
    int32_t unit;
    long double cell;
    int32_t pixels;
  } const cases[] = {
      {10, kScaleCharacters, 7, 70},     {10.9L, kScaleCharacters, 7, 76}, {1440, kScaleTwips, 7, 96},
      {72, kScalePoints, 7, 96},         {1, kScaleInches, 7, 96},         {2.54L, kScaleCentimetres, 7, 96},
      {25.4L, kScaleMillimetres, 7, 96}, {7, kScalePixels, 7, 7},          {-10.9L, kScaleCharacters, 7, -76},
      {10, 7, 7, 0},                     {10, -1, 7, 0},
      {1e30L, kScalePixels, 7, INT32_MAX}, {-1e30L, kScaleInches, 7, INT32_MIN},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ScaleUnitsToPixels(c.value, c.unit, 96, c.cell), c.pixels) << c.value << " in unit " << c.unit;
}

// 100 pixels are 100 / 96 * 1440 = 1500 twips. The round trip at the end is exact because 37
// pixels are 555 twips, which truncation brings back to 37.
TEST(ScaleUnits, PixelsBecomeLengthsWithoutRounding) {
  struct Case {
    long double pixels;
    int32_t unit;
    long double value;
  } const cases[] = {
      {100, kScaleTwips, 1500}, {100, kScalePoints, 75},     {96, kScaleInches, 1},
      {96, kScaleCentimetres, 2.54L}, {96, kScaleMillimetres, 25.4L}, {7, kScalePixels, 7},
      {75, kScaleCharacters, 75.0L / 7}, {100, 12, 0},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(static_cast<double>(PixelsToScaleUnits(c.pixels, c.unit, 96, 7)), static_cast<double>(c.value),
                1e-12)
        << c.pixels << " pixels in unit " << c.unit;
  // A length read back in its own unit gives what was set when it is whole
  // pixels.
  EXPECT_EQ(ScaleUnitsToPixels(PixelsToScaleUnits(37, kScaleTwips, 96, 7), kScaleTwips, 96, 7), 37);
}

TEST(ScaleUnits, TheHeadlessScreenHas96DotsPerInch) {
  EXPECT_EQ(GetScreenDpiX(), 96);
  EXPECT_EQ(GetScreenDpiY(), 96);
}

// Both strict comparisons need a proportional default font: in a fixed-pitch one the narrowest
// character equals the average and W is as wide as i.
TEST(ScaleUnits, FontsAreMeasuredOnTheScreen) {
  HFONT font = GetDefaultFont(kDefaultFontPlain);
  TEXTMETRICA metrics{};
  ASSERT_TRUE(GetFontTextMetrics(font, metrics));
  EXPECT_GT(metrics.tmAveCharWidth, 0);
  TEXTMETRICA again{};
  const int32_t narrowest = GetFontMinCharWidth(font, again);
  EXPECT_GE(narrowest, 1);
  EXPECT_LT(narrowest, metrics.tmAveCharWidth);
  EXPECT_EQ(GetFontTextWidth(font, ""), 0);
  EXPECT_GT(GetFontTextWidth(font, "WWWW"), GetFontTextWidth(font, "iiii"));
}

}  // namespace
