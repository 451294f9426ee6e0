// Conversions between a report's metric and twips, the page measures that
// keep both, the default page margins and the page colour of a colour text.
#include "reports/engine/report_measure.h"

#include <cstdint>
#include <strings.h>

#include "foundation/interpreter_exceptions.h"
#include "script/vm/color_names.h"

namespace {

constexpr long double kTwipsPerInch = 1440;

int32_t TwipsFromMetric(long double value, int32_t metric, int32_t cell, int32_t dpi) {
  switch (metric) {
    case 0: return dpi ? static_cast<int32_t>(value * kTwipsPerInch * cell / dpi) : 0;
    case 2: return static_cast<int32_t>(value * 20);
    case 3: return static_cast<int32_t>(value * kTwipsPerInch);
    case 4: return static_cast<int32_t>(value * kTwipsPerInch / 2.54L);
    case 5: return static_cast<int32_t>(value * kTwipsPerInch / 25.4L);
    case 6: return dpi ? static_cast<int32_t>(value * kTwipsPerInch / dpi) : 0;
    default: return static_cast<int32_t>(value);
  }
}

// Characters and pixels go by whole twips and a whole factor; a factor of
// 0 (a screen finer than 1440 dpi) gives 0 rather than a division fault.
long double WholeTwipsOver(long double twips, int64_t factor) {
  if (factor <= 0) return 0;
  return static_cast<long double>(static_cast<int64_t>(twips) / factor);
}

long double MetricFromTwips(long double twips, int32_t metric, int32_t cell, int32_t dpi) {
  switch (metric) {
    case 0: return dpi ? WholeTwipsOver(twips, int64_t{cell} * 1440 / dpi) : 0;
    case 2: return twips / 20;
    case 3: return twips / kTwipsPerInch;
    case 4: return twips * 2.54L / kTwipsPerInch;
    case 5: return twips * 25.4L / kTwipsPerInch;
    case 6: return dpi ? WholeTwipsOver(twips, 1440 / dpi) : 0;
    default: return twips;
  }
}

}  // namespace

int32_t ReportToTwipsX(long double value, const ReportUnits &units) {
  return TwipsFromMetric(value, units.metric, units.charWidth, units.dpiX);
}

int32_t ReportToTwipsY(long double value, const ReportUnits &units) {
  return TwipsFromMetric(value, units.metric, units.rowHeight, units.dpiY);
}

long double ReportFromTwipsX(long double twips, const ReportUnits &units) {
  return MetricFromTwips(twips, units.metric, units.charWidth, units.dpiX);
}

long double ReportFromTwipsY(long double twips, const ReportUnits &units) {
  return MetricFromTwips(twips, units.metric, units.rowHeight, units.dpiY);
}

void CReportMeasure::Set(long double value, const ReportUnits &units) {
  m_value = value;
  m_twips = m_axis == kAcross ? ReportToTwipsX(value, units) : ReportToTwipsY(value, units);
}

long double CReportMeasure::Get(const ReportUnits &units) {
  const int32_t twips = m_axis == kAcross ? ReportToTwipsX(m_value, units) : ReportToTwipsY(m_value, units);
  if (twips != m_twips) {
    const long double whole = static_cast<long double>(static_cast<int64_t>(m_twips));
    m_value = m_axis == kAcross ? ReportFromTwipsX(whole, units) : ReportFromTwipsY(whole, units);
  }
  return m_value;
}

int32_t DefaultPageMarginTwips(int32_t paperExtent) {
  const int32_t quarter = paperExtent / 4;
  return quarter < 1081 ? quarter : 1080;
}

COLORREF ReportPageColor(const char *colorText) {
  constexpr COLORREF kWhite = 0xFFFFFF;
  if (!colorText || !*colorText || strcasecmp(colorText, "white") == 0) return kWhite;
  try {
    COLORREF foreground = 0;
    COLORREF background = kWhite;
    ParseColorText(colorText, &foreground, &background);
    return background;
  } catch (const CRuntimeException &) {
    // The text was accepted when it was set; a page is still drawn, in white.
    return kWhite;
  }
}
