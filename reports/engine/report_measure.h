// Page measures of a report: lengths kept in the report's metric and in
// twips at once, so that a change of metric keeps what a length means, and
// the conversions between the metric and twips that every report container
// uses in place of a form's pixels. Arithmetic is in 80-bit floating point.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

// What a conversion depends on besides the value: the report's metric
// (0 characters, 1 twips, 2 points, 3 inches, 4 centimetres, 5 millimetres,
// 6 pixels), the default font's character cell and the screen's resolution.
struct ReportUnits {
  int32_t metric = 1;
  int32_t charWidth = 1;
  int32_t rowHeight = 1;
  int32_t dpiX = 96;
  int32_t dpiY = 96;
};

// A length in the metric as whole twips, truncated toward zero; any metric
// outside 0-6 counts as twips.
int32_t ReportToTwipsX(long double value, const ReportUnits &units);
int32_t ReportToTwipsY(long double value, const ReportUnits &units);
// Twips as a length in the metric. Characters and pixels divide whole twips
// by a whole factor, so the length is a whole number there.
long double ReportFromTwipsX(long double twips, const ReportUnits &units);
long double ReportFromTwipsY(long double twips, const ReportUnits &units);

// One page measure. Reading it notices a metric changed since it was set
// (the value no longer gives the twips kept) and then takes the value from
// the twips, truncated to whole twips first.
class CReportMeasure {
 public:
  enum Axis { kAcross, kDown };
  explicit CReportMeasure(Axis axis) : m_axis(axis) {}

  void Set(long double value, const ReportUnits &units);
  long double Get(const ReportUnits &units);
  long double Twips() const { return m_twips; }

 private:
  Axis m_axis;
  long double m_value = 0;
  long double m_twips = 0;
};

// The default margin of a page side whose paper extent is given in twips:
// a quarter of the extent, at most 1080 twips (three quarters of an inch).
int32_t DefaultPageMarginTwips(int32_t paperExtent);

// The colour a page's colour text fills it with: white for the empty text
// and "white" in any letter case, else the background of the colour pair
// ("red/blue" fills blue; a single colour is both); a text the colour
// parser no longer reads gives white.
COLORREF ReportPageColor(const char *colorText);
