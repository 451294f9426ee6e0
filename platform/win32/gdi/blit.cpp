// BitBlt, StretchBlt and PatBlt over one transfer engine. Each destination
// pixel takes its source pixel by nearest mapping (shrinking under
// BLACKONWHITE or WHITEONBLACK ANDs or ORs the pixels dropped), converts it by
// the colour/monochrome rules, and combines pattern, source and destination by
// the operation's truth table.
#include "platform/win32/gdi/blit.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/raster.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

using RopFunction = uint32_t (*)(uint8_t, uint32_t, uint32_t, uint32_t);

// The codes the system uses most get their own expression.
RopFunction RopFor(uint8_t table) {
  // The lambdas capture nothing, so each converts to a plain function pointer; that is why the
  // table is passed in as an argument, which only the default case reads. DSTINVERT masks its
  // result because ~d would otherwise set the byte above the 24 colour bits.
  switch (table) {
    case 0xCC: return [](uint8_t, uint32_t, uint32_t s, uint32_t) { return s; };                      // SRCCOPY
    case 0xF0: return [](uint8_t, uint32_t p, uint32_t, uint32_t) { return p; };                      // PATCOPY
    case 0x88: return [](uint8_t, uint32_t, uint32_t s, uint32_t d) { return s & d; };                // SRCAND
    case 0xEE: return [](uint8_t, uint32_t, uint32_t s, uint32_t d) { return s | d; };                // SRCPAINT
    case 0x66: return [](uint8_t, uint32_t, uint32_t s, uint32_t d) { return s ^ d; };                // SRCINVERT
    case 0x55: return [](uint8_t, uint32_t, uint32_t, uint32_t d) { return ~d & 0xFFFFFF; };          // DSTINVERT
    case 0x5A: return [](uint8_t, uint32_t p, uint32_t, uint32_t d) { return p ^ d; };                // PATINVERT
    default: return [](uint8_t t, uint32_t p, uint32_t s, uint32_t d) { return EvaluateRop3(t, p, s, d); };
  }
}

// The source range [from, to) one destination pixel maps to along an axis.
struct Span {
  int from;
  int to;
};
// Scales in 64 bits so that the product cannot overflow an int. Shrinking 4 pixels to 2 gives t =
// 0 the offsets [0, 2) and t = 1 [2, 4). Growing 2 to 4 gives t = 1 the range [0, 1), and t = 0 an
// empty [0, 0) that is widened to [0, 1), so a span holds a pixel even when stretching. Mirroring
// counts t from the far end. destLength must not be zero.
Span SourceSpan(int t, int destLength, int srcStart, int srcLength, bool mirror) {
  int i = mirror ? destLength - 1 - t : t;
  int from = static_cast<int>(static_cast<long long>(i) * srcLength / destLength);
  int to = static_cast<int>(static_cast<long long>(i + 1) * srcLength / destLength);
  if (to <= from) to = from + 1;
  // A source rectangle near the end of the coordinate range (a metafile can
  // name one) reaches past it; such pixels lie outside every bitmap anyway.
  auto place = [srcStart](int offset) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(srcStart) + offset, INT_MIN, INT_MAX));
  };
  return Span{place(from), place(to)};
}

bool SameFormatCopy(const BlitSource &source, const Surface &target) { return source.mono == target.mono(); }

}  // namespace

void StretchTransfer(DeviceContext &dc, int x, int y, int w, int h, const BlitSource *source, int sx, int sy,
                     int sw, int sh, DWORD rop) {
  Surface &target = *dc.Target();
  // Both corners are mapped and then subtracted, so the size in device pixels follows the DC's
  // mapping, and its sign shows whether an axis runs backwards. A rectangle that maps to no pixels
  // draws nothing.
  POINT a = ToDevice(dc.state, POINT{x, y}), b = ToDevice(dc.state, POINT{x + w, y + h});
  int destWidth = std::abs(b.x - a.x), destHeight = std::abs(b.y - a.y);
  if (destWidth == 0 || destHeight == 0) return;
  // Two reversals cancel: a width of -4 with a source width of -2 copies unmirrored, while -4 with
  // 2 mirrors. This must be worked out before the next lines make the source sizes positive, as
  // they turn sx = 2, sw = -2 into sx = 0, sw = 2.
  bool mirrorX = (b.x < a.x) != (sw < 0), mirrorY = (b.y < a.y) != (sh < 0);
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  // The truth table sits in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
  uint8_t table = static_cast<uint8_t>(rop >> 16);
  RopFunction apply = RopFor(table);
  BrushSource brush(dc.state, dc.state.brush.object.get(), target);
  uint32_t text = DevicePixel(dc, dc.state.textColor), background = DevicePixel(dc, dc.state.bkColor);
  bool combine = source && (dc.state.stretchMode == BLACKONWHITE || dc.state.stretchMode == WHITEONBLACK);
  bool useOr = dc.state.stretchMode == WHITEONBLACK;
  // Whole rows can be copied with memcpy only if no pixel needs converting, scaling, mirroring,
  // combining or skipping. Two monochrome surfaces are left out because their rows are packed
  // bits, while source pixels take 32 bits each.
  bool fastCopy = source && table == 0xCC && SameFormatCopy(*source, target) && !target.mono() &&
                  destWidth == sw && destHeight == sh && !mirrorX && !mirrorY && source->written.empty();

  // Only visible pixels are visited. Positions are still measured from box, not from the clip
  // rectangle, so a clipped transfer shows the same pixels as an unclipped one.
  Region clip = dc.Clip();
  clip.Intersect(Region(box));
  for (const RECT &r : clip.Rects()) {
    for (int py = r.top; py < r.bottom; ++py) {
      Span ys{0, 1};
      if (source) {
        ys = SourceSpan(py - box.top, destHeight, sy, sh, mirrorY);
        // A row outside the source leaves the destination as it was, as does a column outside it
        // below.
        if (ys.from < 0 || ys.from >= source->height) continue;
      }
      if (fastCopy) {
        // from and to are the source columns under this clip rectangle and may lie outside the
        // source. With r.left = 10, r.right = 14, box.left = 10, sx = -2 and a source 8 wide, they
        // are -2 and 2; columns 0 and 1 are copied, starting at destination 10 + 0 + 2 = 12.
        int from = r.left - box.left + sx, to = r.right - box.left + sx;
        int first = std::max(from, 0), last = std::min(to, source->width);
        if (first < last)
          std::memcpy(reinterpret_cast<uint32_t *>(target.row(py)) + (r.left + first - from),
                      source->pixels.data() + static_cast<size_t>(ys.from) * source->width + first,
                      static_cast<size_t>(last - first) * 4);
        continue;
      }
      for (int px = r.left; px < r.right; ++px) {
        uint32_t s = 0;
        if (source) {
          Span xs = SourceSpan(px - box.left, destWidth, sx, sw, mirrorX);
          if (xs.from < 0 || xs.from >= source->width) continue;
          size_t at = static_cast<size_t>(ys.from) * source->width + xs.from;
          if (!source->written.empty() && !source->written[at]) continue;
          s = source->pixels[at];
          // s already holds the first pixel, and reading it again changes nothing under AND or OR.
          // Black and white shrunk into one pixel give black under BLACKONWHITE and white under
          // WHITEONBLACK. This comes before the colour conversion, so it works on raw source
          // values.
          if (combine && (xs.to - xs.from > 1 || ys.to - ys.from > 1)) {
            for (int yy = ys.from; yy < std::min(ys.to, source->height); ++yy)
              for (int xx = xs.from; xx < std::min(xs.to, source->width); ++xx) {
                uint32_t v = source->pixels[static_cast<size_t>(yy) * source->width + xx];
                s = useOr ? (s | v) : (s & v);
              }
          }
          // Monochrome to colour: 0 is the text colour, 1 the background;
          // colour to monochrome: the source background becomes 1, the rest 0.
          if (source->mono && !target.mono()) s = s ? background : text;
          else if (!source->mono && target.mono()) s = s == source->background ? kWhitePixel : 0;
        }
        uint32_t p = 0;
        // The brush is asked only when the operation depends on the pattern. A position for which
        // it returns no pixel counts as 0, and the operation still runs there.
        if (RopUsesPattern(rop)) {
          std::optional<uint32_t> pixel = brush(px, py);
          p = pixel ? *pixel : 0;
        }
        target.Set(px, py, apply(table, p, s, target.Get(px, py)));
      }
    }
  }
}

namespace {

// Cuts a device rectangle out of a DC's surface as a transfer source.
BlitSource SourceFrom(DeviceContext &dc, RECT box) {
  // The box is in device pixels, must be normalized and may hang over the surface's edges. The
  // result is a copy, so later drawing on the same surface cannot change it.
  Surface &surface = *dc.Target();
  BlitSource source;
  source.width = box.right - box.left;
  source.height = box.bottom - box.top;
  source.mono = surface.mono();
  source.background = DevicePixel(dc, dc.state.bkColor);
  source.pixels.assign(static_cast<size_t>(source.width) * source.height, 0);
  source.written.assign(source.pixels.size(), 0);
  // Only the part inside the surface is copied; the rest stays unwritten.
  int first = std::max(0L, -static_cast<long>(box.left)), last = std::min(source.width, surface.width() - box.left);
  for (int y = 0; y < source.height; ++y) {
    int sy = box.top + y;
    if (sy < 0 || sy >= surface.height() || first >= last) continue;
    size_t at = static_cast<size_t>(y) * source.width;
    if (surface.mono()) {
      for (int x = first; x < last; ++x) source.pixels[at + x] = surface.Get(box.left + x, sy);
    } else {
      const uint32_t *row = reinterpret_cast<const uint32_t *>(surface.row(sy)) + box.left;
      for (int x = first; x < last; ++x) source.pixels[at + x] = row[x] & 0xFFFFFF;
    }
    std::fill(source.written.begin() + at + first, source.written.begin() + at + last, 1);
  }
  // An empty list means that every pixel was written, which StretchTransfer requires for its fast
  // copy.
  if (std::all_of(source.written.begin(), source.written.end(), [](uint8_t w) { return w; })) source.written.clear();
  return source;
}

}  // namespace

// ---- StretchBlt ----
BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSource, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc)) {
    // An operation that reads no source goes to PatBlt before the source handle is looked up, so
    // that handle may be null.
    if (!RopUsesSource(rop)) return PatBlt(hdc, x, y, width, height, rop);
    std::shared_ptr<DeviceContext> sourceDc = FindDrawingDC(hdcSource);
    if (!sourceDc) return FALSE;
    POINT a = ToDevice(sourceDc->state, POINT{srcX, srcY});
    POINT b = ToDevice(sourceDc->state, POINT{srcX + srcWidth, srcY + srcHeight});
    RECT box = NormalizedRect(RECT{a.x, a.y, b.x, b.y});
    CapturedDib dib;
    if (!CaptureDib(*sourceDc, box, dib)) return FALSE;
    // The recorder gets the captured pixels with a source rectangle that starts at 0, 0 in device
    // pixels, while the destination stays in logical units.
    recorder->Dib(*FindDC(hdc), RECT{x, y, x + width, y + height},
                  RECT{0, 0, box.right - box.left, box.bottom - box.top}, dib.info, dib.bits.data(), dib.bits.size(),
                  DIB_RGB_COLORS, rop);
    return TRUE;
  }
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return FALSE;
  if (!RopUsesSource(rop)) return PatBlt(hdc, x, y, width, height, rop);
  std::shared_ptr<DeviceContext> sourceDc = FindDrawingDC(hdcSource);
  if (!sourceDc) return FALSE;
  StartDrawing(*sourceDc);
  POINT a = ToDevice(sourceDc->state, POINT{srcX, srcY});
  POINT b = ToDevice(sourceDc->state, POINT{srcX + srcWidth, srcY + srcHeight});
  RECT box = NormalizedRect(RECT{a.x, a.y, b.x, b.y});
  // The source must be copied before the transfer starts, because both DCs may draw on one
  // surface: shifting a row right by one would otherwise read pixels it had just overwritten.
  BlitSource source = SourceFrom(*sourceDc, box);
  int sw = b.x - a.x, sh = b.y - a.y;
  DrawingScope scope(*dc);
  // A negative extent starts at the far edge of the cut-out. Corners 5 and 2 give a box 3 wide and
  // sw = -3; starting at 3, StretchTransfer moves back to 0 and mirrors.
  StretchTransfer(*dc, x, y, width, height, &source, sw < 0 ? source.width : 0, sh < 0 ? source.height : 0, sw,
                  sh, rop);
  return TRUE;
}

// ---- BitBlt ----
BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSource, int srcX, int srcY, DWORD rop) {
  RequireDrawingThread();
  // While recording, the source extent is passed on as the width and height given, without the
  // device conversion used below.
  if (RecorderOf(hdc)) return StretchBlt(hdc, x, y, width, height, hdcSource, srcX, srcY, width, height, rop);
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return FALSE;
  if (!RopUsesSource(rop)) return PatBlt(hdc, x, y, width, height, rop);
  std::shared_ptr<DeviceContext> sourceDc = FindDC(hdcSource);
  if (!sourceDc) return FALSE;
  // The source spans as many of its own units as the destination's extent
  // covers in device pixels, so an unscaled copy stays one to one.
  POINT a = ToDevice(dc->state, POINT{x, y}), b = ToDevice(dc->state, POINT{x + width, y + height});
  POINT s = ToDevice(sourceDc->state, POINT{srcX, srcY});
  // If 10 destination units cover 20 device pixels and the source maps one to one, the source
  // extent becomes 20 units, and StretchBlt then copies without scaling.
  POINT e = ToLogical(sourceDc->state, POINT{s.x + (b.x - a.x), s.y + (b.y - a.y)});
  return StretchBlt(hdc, x, y, width, height, hdcSource, srcX, srcY, e.x - srcX, e.y - srcY, rop);
}

// ---- PatBlt ----
// Operations that read no source: the pattern and the destination.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc)) {
    // There is no source DC here, so an operation that needs one fails, both when recording and
    // when drawing.
    if (RopUsesSource(rop)) return FALSE;
    recorder->Call(*FindDC(hdc), MetaCall::PatBlt, {x, y, width, height, static_cast<int32_t>(rop)});
    return TRUE;
  }
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc || RopUsesSource(rop)) return FALSE;
  DrawingScope scope(*dc);
  // With a null source the 1 x 1 source rectangle is never sampled; its positive sizes only keep
  // the mirroring tests neutral.
  StretchTransfer(*dc, x, y, width, height, nullptr, 0, 0, 1, 1, rop);
  return TRUE;
}
