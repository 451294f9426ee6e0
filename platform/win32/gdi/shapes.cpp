// Lines and shapes. One-pixel pens go through our own rasteriser; areas and
// wide pens are rendered by cairo (no antialiasing) into a coverage mask, and
// every covered pixel goes through the DC's raster operation in our loop, so
// XOR shapes erase exactly and monochrome targets work the same way.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/win32/gdi/cairo_entries.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/raster.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

// A path drawn into an A8 mask the size of the surface's part it touches.
class Coverage {
 public:
  Coverage(const RECT &bounds) : bounds_(bounds) {
    int width = std::max(1L, static_cast<long>(bounds.right - bounds.left));
    int height = std::max(1L, static_cast<long>(bounds.bottom - bounds.top));
    surface_ = cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cr_ = cairo::cairo_create(surface_);
    cairo::cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo::cairo_translate(cr_, -bounds.left, -bounds.top);
  }
  ~Coverage() {
    cairo::cairo_destroy(cr_);
    cairo::cairo_surface_destroy(surface_);
  }
  cairo_t *cr() { return cr_; }

  // Runs `paint(x, y)` over the covered pixels.
  template <class Paint>
  void ForEach(Paint paint) {
    cairo::cairo_surface_flush(surface_);
    const unsigned char *data = cairo::cairo_image_surface_get_data(surface_);
    int stride = cairo::cairo_image_surface_get_stride(surface_);
    int width = cairo::cairo_image_surface_get_width(surface_);
    int height = cairo::cairo_image_surface_get_height(surface_);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (data[y * stride + x]) paint(bounds_.left + x, bounds_.top + y);
  }

 private:
  RECT bounds_;
  cairo_surface_t *surface_;
  cairo_t *cr_;
};

// cairo keeps coordinates in 24.8 fixed point: device points are held well
// inside that range, far beyond any surface, before they reach it.
constexpr long kCairoReach = 1L << 22;
POINT CairoSafe(POINT p) {
  return POINT{static_cast<LONG>(std::clamp<long>(p.x, -kCairoReach, kCairoReach)),
               static_cast<LONG>(std::clamp<long>(p.y, -kCairoReach, kCairoReach))};
}

struct ShapeContext {
  std::shared_ptr<DeviceContext> dc;
  Surface *target;
  Region clip;
};

std::optional<ShapeContext> Begin(HDC hdc) {
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return std::nullopt;
  StartDrawing(*dc);
  return ShapeContext{dc, dc->Target(), dc->Clip()};
}

int PenWidth(const DcState &state) {
  return state.pen.object ? WidthToDevice(state, state.pen.object->log.lopnWidth.x) : 0;
}
bool PenNull(const DcState &state) {
  return !state.pen.object || (state.pen.object->log.lopnStyle & PS_STYLE_MASK) == PS_NULL;
}

void FillCoverage(ShapeContext &c, Coverage &coverage) {
  BrushSource brush(c.dc->state, c.dc->state.brush.object.get(), *c.target);
  if (brush.null()) return;
  Painter painter(*c.target, c.clip, Rop2Table(c.dc->state.rop2));
  coverage.ForEach([&](int x, int y) {
    if (!c.clip.Contains(x, y)) return;
    std::optional<uint32_t> pixel = brush(x, y);
    if (pixel) painter.Plot(x, y, *pixel);
  });
}

void StrokeCoverage(ShapeContext &c, Coverage &coverage) {
  uint32_t pen = DevicePixel(*c.dc, c.dc->state.pen.object->log.lopnColor);
  Painter painter(*c.target, c.clip, Rop2Table(c.dc->state.rop2));
  coverage.ForEach([&](int x, int y) { painter.Plot(x, y, pen); });
}

// Draws a polyline of device points with the DC's pen; cosmetic pens keep
// their style phase across the segments.
void StrokePolyline(ShapeContext &c, const std::vector<POINT> &points) {
  const DcState &state = c.dc->state;
  if (PenNull(state) || points.size() < 2) return;
  int width = PenWidth(state);
  uint32_t pen = DevicePixel(*c.dc, state.pen.object->log.lopnColor);
  if (width <= 1) {
    Painter painter(*c.target, c.clip, Rop2Table(state.rop2));
    PenDashes dashes = DashesOf(state.pen.object->log.lopnStyle);
    std::optional<uint32_t> gap;
    if (dashes.count && state.bkMode == OPAQUE) gap = DevicePixel(*c.dc, state.bkColor);
    int phase = 0;
    for (size_t i = 1; i < points.size(); ++i)
      DrawCosmeticLine(painter, points[i - 1], points[i], pen, gap, dashes, phase);
    return;
  }
  // Wide pens are always solid; their joins and caps are round.
  RECT bounds = c.clip.Box();
  Coverage coverage(bounds);
  cairo_t *cr = coverage.cr();
  cairo::cairo_set_line_width(cr, std::min<long>(width, kCairoReach));
  cairo::cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo::cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (size_t i = 0; i < points.size(); ++i) {
    const POINT p = CairoSafe(points[i]);
    if (i) {
      cairo::cairo_line_to(cr, p.x + 0.5, p.y + 0.5);
    } else {
      cairo::cairo_move_to(cr, p.x + 0.5, p.y + 0.5);
    }
  }
  cairo::cairo_stroke(cr);
  StrokeCoverage(c, coverage);
}

std::vector<POINT> DevicePoints(const DcState &state, const POINT *points, int count) {
  std::vector<POINT> device;
  device.reserve(count);
  for (int i = 0; i < count; ++i) device.push_back(ToDevice(state, points[i]));
  return device;
}

// Fills and outlines a box-shaped figure. `path(cr, box)` adds the figure's
// path for a box given in device coordinates with pixel-edge bounds; an open
// figure (an arc) is only outlined.
BOOL BoxFigure(HDC hdc, int left, int top, int right, int bottom,
               const std::function<void(cairo_t *, double, double, double, double)> &path, bool filled = true) {
  std::optional<ShapeContext> c = Begin(hdc);
  if (!c) return FALSE;
  const DcState &state = c->dc->state;
  RECT box = RectToDevice(state, RECT{left, top, right, bottom});
  const POINT corner1 = CairoSafe(POINT{box.left, box.top}), corner2 = CairoSafe(POINT{box.right, box.bottom});
  box = RECT{corner1.x, corner1.y, corner2.x, corner2.y};
  // The masks cover only what may be drawn: a huge figure costs no more
  // memory than one the size of the surface.
  RECT mask;
  const RECT clipBox = c->clip.Box();
  if (box.right - box.left > 0 && box.bottom - box.top > 0 && IntersectRect(&mask, &box, &clipBox)) {
    if (filled) {
      Coverage fill(mask);
      path(fill.cr(), box.left, box.top, box.right, box.bottom);
      cairo::cairo_fill(fill.cr());
      FillCoverage(*c, fill);
    }
    if (!PenNull(state)) {
      // The pen lies inside the box; a cosmetic pen is one pixel wide.
      double width = std::clamp<double>(PenWidth(state), 1, kCairoReach);
      Coverage outline(mask);
      cairo_t *cr = outline.cr();
      double inset = width / 2;
      path(cr, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
      cairo::cairo_set_line_width(cr, width);
      cairo::cairo_stroke(cr);
      StrokeCoverage(*c, outline);
    }
  }
  FinishDrawing(*c->dc);
  return TRUE;
}

void RoundRectPath(cairo_t *cr, double l, double t, double r, double b, double rx, double ry) {
  rx = std::min(rx, (r - l) / 2);
  ry = std::min(ry, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo::cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  cairo::cairo_new_sub_path(cr);
  const double corners[4][4] = {{r - rx, t + ry, -M_PI / 2, 0},
                                {r - rx, b - ry, 0, M_PI / 2},
                                {l + rx, b - ry, M_PI / 2, M_PI},
                                {l + rx, t + ry, M_PI, 3 * M_PI / 2}};
  for (const auto &corner : corners) {
    cairo::cairo_save(cr);
    cairo::cairo_translate(cr, corner[0], corner[1]);
    cairo::cairo_scale(cr, rx, ry);
    cairo::cairo_arc(cr, 0, 0, 1, corner[2], corner[3]);
    cairo::cairo_restore(cr);
  }
  cairo::cairo_close_path(cr);
}

enum class ArcShape { Open, Pie, Chord };

// The part of the ellipse in the box that runs counterclockwise (as seen on
// the device) from the radial through `start` to the radial through `end`;
// when both radials are one, the whole ellipse. cairo's angles grow
// clockwise on a device whose y grows downwards, so the same curve is
// added the other way round, from end to start.
void ArcPath(cairo_t *cr, double l, double t, double r, double b, POINT start, POINT end, ArcShape shape) {
  const double rx = (r - l) / 2, ry = (b - t) / 2, cx = l + rx, cy = t + ry;
  if (rx <= 0 || ry <= 0) return;
  const double first = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
  double last = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  if (first == last) last += 2 * M_PI;
  cairo::cairo_new_sub_path(cr);
  if (shape == ArcShape::Pie) cairo::cairo_move_to(cr, cx, cy);
  cairo::cairo_save(cr);
  cairo::cairo_translate(cr, cx, cy);
  cairo::cairo_scale(cr, rx, ry);
  cairo::cairo_arc(cr, 0, 0, 1, first, last);
  cairo::cairo_restore(cr);
  if (shape != ArcShape::Open) cairo::cairo_close_path(cr);
}

BOOL ArcFigure(HDC hdc, MetaCall call, ArcShape shape, int left, int top, int right, int bottom, int xStart,
               int yStart, int xEnd, int yEnd) {
  if (MetafileRecorder *recorder = RecorderOf(hdc))
    return recorder->Call(*FindDC(hdc), call, {left, top, right, bottom, xStart, yStart, xEnd, yEnd}), TRUE;
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  const POINT start = CairoSafe(ToDevice(dc->state, POINT{xStart, yStart}));
  const POINT end = CairoSafe(ToDevice(dc->state, POINT{xEnd, yEnd}));
  return BoxFigure(
      hdc, left, top, right, bottom,
      [start, end, shape](cairo_t *cr, double l, double t, double r, double b) {
        ArcPath(cr, l, t, r, b, start, end, shape);
      },
      shape != ArcShape::Open);
}

}  // namespace

// ---- LineTo ----
// Draws from the current position up to, not including, the given point,
// which becomes the current position.
BOOL LineTo(HDC hdc, int x, int y) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc)) {
    recorder->Call(*FindDC(hdc), MetaCall::LineTo, {x, y});
    FindDC(hdc)->state.currentPos = POINT{x, y};
    return TRUE;
  }
  std::optional<ShapeContext> c = Begin(hdc);
  if (!c) return FALSE;
  DcState &state = c->dc->state;
  StrokePolyline(*c, {ToDevice(state, state.currentPos), ToDevice(state, POINT{x, y})});
  state.currentPos = POINT{x, y};
  FinishDrawing(*c->dc);
  return TRUE;
}

// ---- Polyline ----
BOOL Polyline(HDC hdc, const POINT *points, int count) {
  RequireDrawingThread();
  if (!points || count < 2) return FALSE;
  if (MetafileRecorder *recorder = RecorderOf(hdc)) return recorder->Poly(*FindDC(hdc), false, points, count), TRUE;
  std::optional<ShapeContext> c = Begin(hdc);
  if (!c) return FALSE;
  StrokePolyline(*c, DevicePoints(c->dc->state, points, count));
  FinishDrawing(*c->dc);
  return TRUE;
}

// ---- Polygon ----
// Filled by pixel centres under the DC's fill mode, outlined with the pen.
BOOL Polygon(HDC hdc, const POINT *points, int count) {
  RequireDrawingThread();
  if (!points || count < 2) return FALSE;
  if (MetafileRecorder *recorder = RecorderOf(hdc)) return recorder->Poly(*FindDC(hdc), true, points, count), TRUE;
  const INT counts[] = {count};
  return PolyPolygon(hdc, points, counts, 1);
}

// ---- PolyPolygon ----
// The polygons are filled together under the DC's fill mode (so one may cut
// a hole in another), then each is outlined.
BOOL PolyPolygon(HDC hdc, const POINT *points, const INT *counts, int polygons) {
  RequireDrawingThread();
  if (!points || !counts || polygons < 1) return FALSE;
  for (int i = 0; i < polygons; ++i)
    if (counts[i] < 2) return FALSE;
  if (MetafileRecorder *recorder = RecorderOf(hdc)) return recorder->PolyPoly(*FindDC(hdc), points, counts, polygons), TRUE;
  std::optional<ShapeContext> c = Begin(hdc);
  if (!c) return FALSE;
  const DcState &state = c->dc->state;
  std::vector<std::vector<POINT>> shapes;
  for (int i = 0, at = 0; i < polygons; at += counts[i++]) shapes.push_back(DevicePoints(state, points + at, counts[i]));
  {
    Coverage fill(c->clip.Box());
    cairo_t *cr = fill.cr();
    cairo::cairo_set_fill_rule(cr, state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    for (const std::vector<POINT> &device : shapes) {
      const POINT start = CairoSafe(device[0]);
      cairo::cairo_move_to(cr, start.x, start.y);
      for (const POINT &p : device) {
        const POINT safe = CairoSafe(p);
        cairo::cairo_line_to(cr, safe.x, safe.y);
      }
      cairo::cairo_close_path(cr);
    }
    cairo::cairo_fill(cr);
    FillCoverage(*c, fill);
  }
  for (std::vector<POINT> &device : shapes) {
    device.push_back(device.front());
    StrokePolyline(*c, device);
  }
  FinishDrawing(*c->dc);
  return TRUE;
}

// ---- Rectangle ----
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc))
    return recorder->Call(*FindDC(hdc), MetaCall::Rectangle, {left, top, right, bottom}), TRUE;
  return BoxFigure(hdc, left, top, right, bottom, [](cairo_t *cr, double l, double t, double r, double b) {
    cairo::cairo_rectangle(cr, l, t, r - l, b - t);
  });
}

// ---- RoundRect ----
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc))
    return recorder->Call(*FindDC(hdc), MetaCall::RoundRect, {left, top, right, bottom, width, height}), TRUE;
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  double rx = WidthToDevice(dc->state, width) / 2.0, ry = std::abs(HeightToDevice(dc->state, height)) / 2.0;
  return BoxFigure(hdc, left, top, right, bottom, [rx, ry](cairo_t *cr, double l, double t, double r, double b) {
    RoundRectPath(cr, l, t, r, b, rx, ry);
  });
}

// ---- Ellipse ----
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc))
    return recorder->Call(*FindDC(hdc), MetaCall::Ellipse, {left, top, right, bottom}), TRUE;
  return BoxFigure(hdc, left, top, right, bottom, [](cairo_t *cr, double l, double t, double r, double b) {
    RoundRectPath(cr, l, t, r, b, (r - l) / 2, (b - t) / 2);
  });
}

// ---- Arc ----
// Outlined with the pen; the current position stays where it was.
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcFigure(hdc, MetaCall::Arc, ArcShape::Open, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

// ---- Pie ----
// The arc closed by the two radii to the centre, filled and outlined.
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcFigure(hdc, MetaCall::Pie, ArcShape::Pie, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

// ---- Chord ----
// The arc closed by the line between its ends, filled and outlined.
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcFigure(hdc, MetaCall::Chord, ArcShape::Chord, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
