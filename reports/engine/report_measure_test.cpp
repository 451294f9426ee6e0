// Page measures in every metric, the default margins and page colours.
#include "reports/engine/report_measure.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/types.h"

namespace {

// Checks the metric conversions, the page measure, the default margins and the page colours
// against figures worked out by hand. The conversion and measure tests take their units from here:
// a cell 7 wide and 16 high at 96 dpi, so a character is 105 twips across and 240 down, and a
// pixel is 15. Width and height differ so that a mix-up of the axes shows.
ReportUnits UnitsOf(int32_t metric) {
  ReportUnits units;
  units.metric = metric;
  units.charWidth = 7;
  units.rowHeight = 16;
  units.dpiX = 96;
  units.dpiY = 96;
  return units;
}

TEST(ReportUnits, ConvertEachMetricToTwipsAndBack) {
  const struct {
    int32_t metric;
    long double value;
    int32_t twipsX;
    int32_t twipsY;
    long double backX;  // the length the twips across read as
  } cases[] = {
      {0, 3, 3 * 1440 * 7 / 96, 3 * 1440 * 16 / 96, 3},
      {0, 2.5L, 262, 600, 2},  // characters read back whole
      {1, 1234.9L, 1234, 1234, 1234},
      {2, 12, 240, 240, 12},
      {3, 8.5L, 12240, 12240, 8.5L},
      {4, 2.54L, 1440, 1440, 2.54L},
      {5, 25.4L, 1440, 1440, 25.4L},
      {6, 96, 1440, 1440, 96},
      {6, 10.7L, 160, 160, 10},  // pixels read back whole
      {9, 500, 500, 500, 500},   // an unknown metric counts as twips
  };
  // For 2.5 characters, 262.5 twips truncate to 262, and 262 / 105 in whole numbers reads back as
  // 2.
  for (const auto &c : cases) {
    const ReportUnits units = UnitsOf(c.metric);
    EXPECT_EQ(ReportToTwipsX(c.value, units), c.twipsX) << c.metric;
    EXPECT_EQ(ReportToTwipsY(c.value, units), c.twipsY) << c.metric;
    EXPECT_NEAR(static_cast<double>(ReportFromTwipsX(c.twipsX, units)), static_cast<double>(c.backX), 1e-9)
        << c.metric;
  }
}

TEST(ReportUnits, AScreenFinerThanATwipDoesNotDivideByZero) {
  ReportUnits units = UnitsOf(6);
  units.dpiX = 2000;
  // The whole factor 1440 / 2000 is 0, which gives 0; a resolution of 0 is caught earlier, before
  // any division.
  EXPECT_EQ(ReportFromTwipsX(1440, units), 0);
  units.dpiX = 0;
  EXPECT_EQ(ReportToTwipsX(10, units), 0);
  EXPECT_EQ(ReportFromTwipsX(1440, units), 0);
}

TEST(ReportMeasure, KeepsItsTwipsWhenTheMetricChanges) {
  CReportMeasure width(CReportMeasure::kAcross);
  width.Set(8.5L, UnitsOf(3));
  EXPECT_EQ(width.Twips(), 12240);
  // 8.5 read as centimetres would be 4818 twips, not the 12240 kept, so the value is taken anew
  // from the twips: 12240 * 2.54 / 1440.
  EXPECT_NEAR(static_cast<double>(width.Get(UnitsOf(4))), 21.59, 1e-12);
  EXPECT_EQ(width.Twips(), 12240);
  // Reading again and going back lose nothing.
  EXPECT_NEAR(static_cast<double>(width.Get(UnitsOf(4))), 21.59, 1e-12);
  EXPECT_NEAR(static_cast<double>(width.Get(UnitsOf(3))), 8.5, 1e-12);
  EXPECT_EQ(width.Get(UnitsOf(1)), 12240);
}

TEST(ReportMeasure, AMeasureInCharactersGoesByTheFontsCell) {
  CReportMeasure height(CReportMeasure::kDown);
  height.Set(3, UnitsOf(0));
  EXPECT_EQ(height.Twips(), 720);
  EXPECT_EQ(height.Get(UnitsOf(0)), 3);
  // 3 points would be 60 twips, not 720, so the reading becomes 720 / 20.
  EXPECT_EQ(height.Get(UnitsOf(2)), 36);
}

TEST(ReportPage, DefaultMarginsAreAQuarterOfThePaperUpTo1080Twips) {
  const struct {
    int32_t extent;
    int32_t margin;
  } cases[] = {{12240, 1080}, {15840, 1080}, {4000, 1000}, {4320, 1080}, {4323, 1080}, {4327, 1080}, {4319, 1079}, {0, 0}};
  // 4327 / 4 is 1081 and gets capped, while 4319 / 4 truncates to 1079 and stays.
  for (const auto &c : cases) EXPECT_EQ(DefaultPageMarginTwips(c.extent), c.margin) << c.extent;
}

TEST(ReportPage, ColourTextsFillThePage) {
  const struct {
    const char *text;
    COLORREF color;
  } cases[] = {
      {nullptr, 0xFFFFFF}, {"", 0xFFFFFF},       {"white", 0xFFFFFF},         {"WHITE", 0xFFFFFF},
      {"red", RGB(255, 0, 0)}, {"red/blue", RGB(0, 0, 255)}, {"0x00ff00", 0x00FF00},
  };
  for (const auto &c : cases) EXPECT_EQ(ReportPageColor(c.text), c.color) << (c.text ? c.text : "null");
}

}  // namespace
