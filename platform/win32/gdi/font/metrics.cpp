// The metrics rule. With s = ppem / unitsPerEm:
//   ascent = round(winAscent s); descent = cell - ascent for a cell height,
//   else round(winDescent s); internal leading = height - round(ppem);
//   external leading = max(0, round((lineGap - (winAscent + winDescent -
//   hhea ascender + hhea descender)) s)); average and maximum widths and
//   every advance = round(design units s). Escapement changes nothing.
// A requested average width w scales every width by sx = w / xAvgCharWidth
// instead of s, so the average width is w itself and the heights stay.
#include "platform/win32/gdi/font/metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultPpem = 16;  // 12 points at 96 dpi

}  // namespace

LONG RoundMetric(double value) { return static_cast<LONG>(std::lround(value)); }

FontMetrics ComputeMetrics(FT_Face face, LONG height, LONG width) {
  const TT_OS2 *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader *hhea = static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const TT_Postscript *post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  double upem = face->units_per_EM;
  double winAscent = os2->usWinAscent, winDescent = os2->usWinDescent;
  FontMetrics m;
  m.ppem = height < 0 ? -height : height > 0 ? height * upem / (winAscent + winDescent) : kDefaultPpem;
  double s = m.ppem / upem;
  m.ppemX = width > 0 && os2->xAvgCharWidth > 0 ? width * upem / os2->xAvgCharWidth : m.ppem;
  double sx = m.ppemX / upem;
  m.ascent = RoundMetric(winAscent * s);
  m.descent = height > 0 ? height - m.ascent : RoundMetric(winDescent * s);
  m.height = m.ascent + m.descent;
  m.internalLeading = m.height - RoundMetric(m.ppem);
  double gap = hhea->Line_Gap - (winAscent + winDescent - hhea->Ascender + hhea->Descender);
  m.externalLeading = std::max(0L, static_cast<long>(RoundMetric(gap * s)));
  m.averageWidth = RoundMetric(os2->xAvgCharWidth * sx);
  m.maximumWidth = RoundMetric(hhea->advance_Width_Max * sx);
  m.underlineThickness = std::max(1L, static_cast<long>(RoundMetric(post->underlineThickness * s)));
  m.underlinePosition = std::max(1L, static_cast<long>(RoundMetric(-post->underlinePosition * s)));
  m.strikeoutThickness = std::max(1L, static_cast<long>(RoundMetric(os2->yStrikeoutSize * s)));
  m.strikeoutPosition = RoundMetric(os2->yStrikeoutPosition * s);
  return m;
}

LONG GlyphAdvance(FT_Face face, unsigned glyph, double ppemX) {
  FT_Fixed advance = 0;
  FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
  return RoundMetric(advance * ppemX / face->units_per_EM);
}
