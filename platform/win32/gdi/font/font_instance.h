// A font realized for drawing: a LOGFONT at a device height, with its face,
// its metrics under our rule, the code page its bytes go through and the
// advance and glyph of every byte. Realized fonts are cached and shared.
#pragma once

#include <memory>

#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/font/metrics.h"

class CodePage;
typedef struct _cairo_font_face cairo_font_face_t;

struct FontInstance {
  LOGFONTA log{};
  FontFamily family = FontFamily::Sans;
  FT_Face face = nullptr;
  FontMetrics metrics;
  LONG advances[256] = {};
  unsigned glyphs[256] = {};

  TEXTMETRICA TextMetrics() const;
  // cairo's face over `face`, made when the font is first drawn: measuring
  // text needs FreeType alone.
  cairo_font_face_t *CairoFace() const;
};

// The realized font for a LOGFONT at a device height (its sign as in
// lfHeight) and a device character width (0 for the face's own); null when
// the pinned font set is unusable.
std::shared_ptr<const FontInstance> RealizeFont(const LOGFONTA &log, LONG deviceHeight, LONG deviceWidth = 0);

// The font selected into a DC, realized at the DC's mapping.
std::shared_ptr<const FontInstance> DcFont(DeviceContext &dc);

// Device widths and heights back to logical units of a DC.
LONG WidthToLogical(const DcState &state, LONG device);
LONG HeightToLogical(const DcState &state, LONG device);
