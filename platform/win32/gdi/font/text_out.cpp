// TextOut and ExtTextOut. Positions come from our metrics, never from the
// rasteriser: the run is laid out in whole device pixels, rotated by the
// escapement about the reference point, and only the glyph shapes come from
// cairo (unhinted, grey antialiasing), drawn as a coverage mask that is
// blended into the surface inside the DC's clip.
#include <algorithm>
#include <cmath>

#include "platform/win32/gdi/cairo_entries.h"
#include "platform/win32/gdi/font/font_instance.h"
#include "platform/win32/gdi/font/text_layout.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/raster.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

struct Vector {
  double x;
  double y;
};

constexpr int kLargestDrawnGlyph = 8192;

// Blends a coverage mask (its top-left at `origin`) in one colour into the
// surface inside a clip: grey levels on colour surfaces, a threshold at half
// coverage on monochrome ones.
void BlendMask(Surface &target, const Region &clip, cairo_surface_t *mask, POINT origin, uint32_t color) {
  cairo::cairo_surface_flush(mask);
  const unsigned char *data = cairo::cairo_image_surface_get_data(mask);
  int stride = cairo::cairo_image_surface_get_stride(mask);
  RECT bounds{origin.x, origin.y, origin.x + cairo::cairo_image_surface_get_width(mask),
              origin.y + cairo::cairo_image_surface_get_height(mask)};
  Region area = clip;
  area.Intersect(Region(bounds));
  for (const RECT &box : area.Rects())
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        unsigned a = data[(y - origin.y) * stride + (x - origin.x)];
        if (!a) continue;
        if (target.mono()) {
          if (a >= 128) target.Set(x, y, color);
          continue;
        }
        uint32_t d = target.Get(x, y), out = 0;
        for (int shift : {16, 8, 0}) {
          unsigned c = (color >> shift) & 0xFF, b = (d >> shift) & 0xFF;
          out |= ((c * a + b * (255 - a) + 127) / 255) << shift;
        }
        target.Set(x, y, out);
      }
}

// Fills a quadrilateral of device space (no antialiasing) in one colour. The
// mask covers only the quadrilateral's box inside the clip, and corners far
// outside it are held within cairo's fixed-point reach, so a cell of any
// width costs no more than the surface.
void FillQuad(Surface &target, const Region &clip, const Vector (&corners)[4], uint32_t color) {
  constexpr double kQuadReach = 1 << 22;
  double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Vector &c : corners) minX = std::min(minX, c.x), maxX = std::max(maxX, c.x),
                                  minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  const RECT clipBox = clip.Box();
  const RECT box{static_cast<LONG>(std::max<double>(std::floor(minX), clipBox.left)),
                 static_cast<LONG>(std::max<double>(std::floor(minY), clipBox.top)),
                 static_cast<LONG>(std::min<double>(std::ceil(maxX) + 1, clipBox.right)),
                 static_cast<LONG>(std::min<double>(std::ceil(maxY) + 1, clipBox.bottom))};
  if (box.right <= box.left || box.bottom <= box.top) return;
  const POINT origin{box.left, box.top};
  cairo_surface_t *mask = cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top);
  cairo_t *cr = cairo::cairo_create(mask);
  cairo::cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  auto reach = [&](double v, double from) { return std::clamp(v - from, -kQuadReach, kQuadReach); };
  cairo::cairo_move_to(cr, reach(corners[0].x, origin.x), reach(corners[0].y, origin.y));
  for (const Vector &c : corners) cairo::cairo_line_to(cr, reach(c.x, origin.x), reach(c.y, origin.y));
  cairo::cairo_fill(cr);
  cairo::cairo_destroy(cr);
  BlendMask(target, clip, mask, origin, color);
  cairo::cairo_surface_destroy(mask);
}

}  // namespace

// ---- ExtTextOut ----
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const INT *dx) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc)) {
    if (count && !text) return FALSE;
    recorder->Text(*FindDC(hdc), x, y, options, rect, text, count, dx);
    return TRUE;
  }
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc || (count && !text)) return FALSE;
  std::shared_ptr<const FontInstance> font = DcFont(*dc);
  if (!font) return FALSE;
  DrawingScope scope(*dc);
  DcState &state = dc->state;
  Surface &target = *dc->Target();
  const FontMetrics &m = font->metrics;

  std::vector<LONG> advances;
  if (dx) {
    for (UINT i = 0; i < count; ++i) advances.push_back(WidthToDevice(state, dx[i]));
  } else {
    advances = DeviceAdvances(*dc, *font, text, static_cast<int>(count));
  }
  // Summed wide: spacing from a damaged metafile can be anything.
  long long total = 0;
  for (LONG advance : advances) total += advance;
  const LONG width = static_cast<LONG>(std::clamp<long long>(total, -(1LL << 30), 1LL << 30));

  Region clip = dc->Clip();
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    RECT box = RectToDevice(state, *rect);
    if (options & ETO_OPAQUE) {
      // Only the part of the box that may be drawn is walked: a box far
      // larger than the surface costs no more than the surface.
      uint32_t background = DevicePixel(*dc, state.bkColor);
      Painter painter(target, clip, 0xF0);
      RECT visible;
      const RECT clipBox = clip.Box();
      if (IntersectRect(&visible, &box, &clipBox))
        for (int py = visible.top; py < visible.bottom; ++py)
          for (int px = visible.left; px < visible.right; ++px) painter.Plot(px, py, background);
    }
    if (options & ETO_CLIPPED) clip.Intersect(Region(box));
  }

  // The baseline's direction u and its downward normal v, in device space.
  double angle = font->log.lfEscapement * M_PI / 1800.0;
  Vector u{std::cos(angle), -std::sin(angle)}, v{std::sin(angle), std::cos(angle)};
  POINT reference = ToDevice(state, (state.textAlign & TA_UPDATECP) ? state.currentPos : POINT{x, y});
  double along = 0, across = 0;
  UINT horizontal = state.textAlign & TA_CENTER, vertical = state.textAlign & TA_BASELINE;
  if (horizontal == TA_CENTER) along = -width / 2.0;
  else if (horizontal == TA_RIGHT) along = -width;
  if (vertical == TA_TOP) across = m.ascent;
  else if (vertical == TA_BOTTOM) across = -m.descent;
  Vector origin{reference.x + std::round(along) * u.x + across * v.x, reference.y + std::round(along) * u.y + across * v.y};
  auto at = [&](double a, double b) { return Vector{origin.x + a * u.x + b * v.x, origin.y + a * u.y + b * v.y}; };

  if (state.textAlign & TA_UPDATECP) {
    double move = horizontal == TA_CENTER ? 0 : horizontal == TA_RIGHT ? -width : width;
    state.currentPos = ToLogical(state, POINT{static_cast<LONG>(std::lround(reference.x + move * u.x)),
                                              static_cast<LONG>(std::lround(reference.y + move * u.y))});
  }
  if (state.bkMode == OPAQUE && count) {
    const Vector cell[4] = {at(0, -m.ascent), at(width, -m.ascent), at(width, m.descent), at(0, m.descent)};
    FillQuad(target, clip, cell, DevicePixel(*dc, state.bkColor));
  }
  if (!count) return TRUE;

  // The glyph run, in a mask around the rotated cell with room for overhangs.
  uint32_t color = DevicePixel(*dc, state.textColor);
  double margin = std::max(m.ppem, m.ppemX);
  const Vector corners[4] = {at(-margin, -m.ascent - margin), at(width + margin, -m.ascent - margin),
                             at(width + margin, m.descent + margin), at(-margin, m.descent + margin)};
  double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Vector &c : corners) minX = std::min(minX, c.x), maxX = std::max(maxX, c.x),
                                  minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  RECT maskBox{static_cast<LONG>(std::floor(minX)), static_cast<LONG>(std::floor(minY)),
               static_cast<LONG>(std::ceil(maxX)), static_cast<LONG>(std::ceil(maxY))};
  Region visible = clip;
  visible.Intersect(Region(maskBox));
  if (visible.Empty()) return TRUE;
  RECT box = visible.Box();
  cairo_surface_t *mask =
      cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top);
  cairo_t *cr = cairo::cairo_create(mask);
  cairo_font_options_t *fontOptions = cairo::cairo_font_options_create();
  cairo::cairo_font_options_set_antialias(fontOptions, CAIRO_ANTIALIAS_GRAY);
  cairo::cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
  cairo::cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
  cairo::cairo_set_font_options(cr, fontOptions);
  cairo::cairo_font_options_destroy(fontOptions);
  cairo::cairo_set_font_face(cr, font->CairoFace());
  cairo::cairo_translate(cr, origin.x - box.left, origin.y - box.top);
  cairo::cairo_rotate(cr, -angle);
  // The glyphs' own width follows the font's pixels per em across, so a
  // font asked for a narrower character width draws narrower glyphs.
  const cairo_matrix_t glyphScale{m.ppemX, 0, 0, m.ppem, 0, 0};
  cairo::cairo_set_font_matrix(cr, &glyphScale);
  std::vector<cairo_glyph_t> glyphs;
  double pen = 0;
  for (UINT i = 0; i < count; ++i) {
    glyphs.push_back(cairo_glyph_t{font->glyphs[static_cast<BYTE>(text[i])], pen, 0});
    pen += advances[i];
  }
  // Differs from Windows: glyphs beyond kLargestDrawnGlyph pixels (taller
  // or wider than a 600-dpi page) are not rasterised; their rasterising
  // costs seconds and such sizes come only from damaged mappings. Positions,
  // the opaque cell and the lines are kept.
  if (m.ppem <= kLargestDrawnGlyph && m.ppemX <= kLargestDrawnGlyph)
    cairo::cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo::cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (font->log.lfUnderline) cairo::cairo_rectangle(cr, 0, m.underlinePosition, width, m.underlineThickness);
  if (font->log.lfStrikeOut) cairo::cairo_rectangle(cr, 0, -m.strikeoutPosition, width, m.strikeoutThickness);
  cairo::cairo_fill(cr);
  cairo::cairo_destroy(cr);
  BlendMask(target, clip, mask, POINT{box.left, box.top}, color);
  cairo::cairo_surface_destroy(mask);
  return TRUE;
}

// ---- TextOut ----
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  RequireDrawingThread();
  return count >= 0 && ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
