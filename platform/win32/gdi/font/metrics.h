// The metrics rule: every size the drawing layer reports for a font comes
// from the face's unhinted design units, scaled and rounded here and nowhere
// else, so text measures the same on every machine whatever the rasteriser
// does with the pixels.
#pragma once

#include "platform/win32/gdi/font/font_set.h"
#include "platform/win32/gdi/gdi_types.h"

struct FontMetrics {
  double ppem = 0;  // pixels per em, and so the glyphs' height
  // Pixels per em across: ppem, unless the font asks for a character width
  // of its own, when the glyphs are stretched or narrowed to it.
  double ppemX = 0;
  LONG height = 0;
  LONG ascent = 0;
  LONG descent = 0;
  LONG internalLeading = 0;
  LONG externalLeading = 0;
  LONG averageWidth = 0;
  LONG maximumWidth = 0;
  // Underline and strikeout: offsets below (underline) and above
  // (strikeout) the baseline, and thicknesses, in pixels.
  LONG underlinePosition = 0;
  LONG underlineThickness = 1;
  LONG strikeoutPosition = 0;
  LONG strikeoutThickness = 1;
};

// A negative height is the em size in pixels; a positive one the cell
// height (ascent plus descent); 0 means 12 points at 96 dpi. A width above 0
// is the average character width asked for, in pixels: every width scales
// by it and no height changes; 0 keeps the face's own proportions.
FontMetrics ComputeMetrics(FT_Face face, LONG height, LONG width);

// A character's advance in pixels: its unhinted advance scaled to the
// font's pixels per em across and rounded.
LONG GlyphAdvance(FT_Face face, unsigned glyph, double ppemX);

// Half away from zero, the one rounding of the metrics rule.
LONG RoundMetric(double value);
