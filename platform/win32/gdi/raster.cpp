// Raster operations, brushes as pixel sources and the cosmetic-line
// rasteriser. All sixteen binary operations are one truth table each, fed to
// the same evaluator as the ternary blits.
#include "platform/win32/gdi/raster.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Our 8 x 8 hatch patterns, a row a byte, the leftmost pixel in the top bit.
constexpr uint8_t kHatches[6][8] = {
    {0, 0, 0, 0, 0xFF, 0, 0, 0},                                   // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},              // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},              // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},              // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},              // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},              // HS_DIAGCROSS
};

// Run lengths of the cosmetic styles, on first: ours, fixed, in device pixels.
constexpr int kDash[] = {18, 6};
constexpr int kDot[] = {3, 3};
constexpr int kDashDot[] = {9, 6, 3, 6};
constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr int kAlternate[] = {1, 1};

template <size_t N>
PenDashes Dashes(const int (&runs)[N]) {
  int total = 0;
  for (int run : runs) total += run;
  return PenDashes{runs, static_cast<int>(N), total};
}

bool DashOn(const PenDashes &dashes, int phase) {
  int at = phase % dashes.total;
  for (int i = 0; i < dashes.count; ++i) {
    if (at < dashes.runs[i]) return i % 2 == 0;
    at -= dashes.runs[i];
  }
  return false;
}

int Wrap8(int value) { return ((value % 8) + 8) % 8; }

}  // namespace

uint8_t Rop2Table(int rop2) {
  // R2 code - 1 is a truth table over (P << 1 | D); spread it over S.
  unsigned binary = static_cast<unsigned>(rop2 - 1) & 0xF;
  uint8_t table = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if (binary & (1u << ((p << 1) | d))) table |= static_cast<uint8_t>(1u << i);
  }
  return table;
}

Painter::Painter(Surface &surface, Region clip, uint8_t table)
    : surface_(surface), clip_(std::move(clip)), boxes_(clip_.Rects()), table_(table) {}

void Painter::Plot(int x, int y, uint32_t pen) {
  if (!clip_.Contains(x, y)) return;
  surface_.Set(x, y, EvaluateRop3(table_, pen, 0, surface_.Get(x, y)));
}

void Painter::FillBox(const RECT &box, const BrushSource &brush) {
  if (std::optional<uint32_t> solid = brush.solid()) {
    FillSolid(box, *solid);
    return;
  }
  for (const RECT &clip : boxes_) {
    int left = std::max(box.left, clip.left), right = std::min(box.right, clip.right);
    int top = std::max(box.top, clip.top), bottom = std::min(box.bottom, clip.bottom);
    for (int y = top; y < bottom && left < right; ++y)
      for (int x = left; x < right; ++x) {
        std::optional<uint32_t> pixel = brush(x, y);
        if (pixel) surface_.Set(x, y, EvaluateRop3(table_, *pixel, 0, surface_.Get(x, y)));
      }
  }
}

void Painter::FillSolid(const RECT &box, uint32_t pen) {
  const bool copy = table_ == 0xF0 && !surface_.mono();
  for (const RECT &clip : boxes_) {
    int left = std::max(box.left, clip.left), right = std::min(box.right, clip.right);
    int top = std::max(box.top, clip.top), bottom = std::min(box.bottom, clip.bottom);
    if (left >= right) continue;
    for (int y = top; y < bottom; ++y) {
      if (copy) {
        uint32_t *row = reinterpret_cast<uint32_t *>(surface_.row(y));
        std::fill(row + left, row + right, pen);
        continue;
      }
      for (int x = left; x < right; ++x) surface_.Set(x, y, EvaluateRop3(table_, pen, 0, surface_.Get(x, y)));
    }
  }
}

BrushSource::BrushSource(const DcState &state, const BrushObject *brush, const Surface &target) {
  origin_ = POINT{state.brushOrg.x + state.surfaceOrigin.x, state.brushOrg.y + state.surfaceOrigin.y};
  text_ = target.PixelOf(ResolveColor(state, state.textColor));
  background_ = target.PixelOf(ResolveColor(state, state.bkColor));
  opaque_ = state.bkMode == OPAQUE;
  if (!brush || brush->log.lbStyle == BS_NULL) {
    null_ = true;
    return;
  }
  color_ = target.PixelOf(ResolveColor(state, brush->log.lbColor));
  if (brush->log.lbStyle == BS_HATCHED) {
    hatched_ = true;
    for (int i = 0; i < 8; ++i) hatch_[i] = kHatches[brush->log.lbHatch % 6][i];
  } else if (brush->pattern) {
    pattern_ = brush->pattern.get();
  }
}

std::optional<uint32_t> BrushSource::operator()(int x, int y) const {
  if (null_) return std::nullopt;
  if (!hatched_ && !pattern_) return color_;
  int px = Wrap8(x - origin_.x), py = Wrap8(y - origin_.y);
  if (hatched_) {
    if (hatch_[py] & (0x80 >> px)) return color_;
    return opaque_ ? std::optional<uint32_t>(background_) : std::nullopt;
  }
  uint32_t pixel = pattern_->Get(px % pattern_->width(), py % pattern_->height());
  // A monochrome pattern takes the DC's colours: 0 is text, 1 is background.
  if (pattern_->mono()) return pixel ? background_ : text_;
  return pixel;
}

PenDashes DashesOf(UINT style) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH: return Dashes(kDash);
    case PS_DOT: return Dashes(kDot);
    case PS_DASHDOT: return Dashes(kDashDot);
    case PS_DASHDOTDOT: return Dashes(kDashDotDot);
    case PS_ALTERNATE: return Dashes(kAlternate);
    default: return PenDashes{};
  }
}

// Bresenham over the major axis. Ties (an error of exactly one half) step
// the minor axis only when moving towards +x or +y, so a line and its
// reverse cover the same pixels between their ends.
// Only the steps whose major coordinate lies over the clip box are walked:
// the state at the first of them follows from the step count, so a line
// thousands of times longer than the surface costs no more than one across
// it. After i steps the minor axis has moved floor((2·minor·i + major − t) /
// (2·major)) pixels, t being 0 when ties step and 1 when they do not.
void DrawCosmeticLine(Painter &painter, POINT a, POINT b, uint32_t pen, std::optional<uint32_t> gap,
                      const PenDashes &dashes, int &phase) {
  const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), dy = std::llabs(static_cast<long long>(b.y) - a.y);
  const int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const int majorStep = xMajor ? sx : sy, minorStep = xMajor ? sy : sx;
  const bool tieSteps = minorStep > 0;
  const RECT box = painter.Bounds();
  const long long low = (xMajor ? box.left : box.top) - 1, high = (xMajor ? box.right : box.bottom) + 1;
  const long long from = xMajor ? a.x : a.y;
  // The steps i in [first, last) whose major coordinate from + i·step lies in [low, high).
  long long first = 0, last = major;
  if (majorStep > 0) {
    first = std::max(first, low - from);
    last = std::min(last, high - from);
  } else {
    first = std::max(first, from - high + 1);
    last = std::min(last, from - low + 1);
  }
  // Phases matter only modulo the pattern's length, and are kept so.
  const long long phase0 = phase;
  phase = dashes.count ? static_cast<int>((phase0 + major) % dashes.total) : 0;
  if (first >= last || major == 0) return;
  const long long tie = tieSteps ? 0 : 1;
  const long long minorMoved = (2 * minor * first + major - tie) / (2 * major);
  long long error = 2 * minor * first - 2 * major * minorMoved;
  long long x = xMajor ? a.x + sx * first : a.x + sx * minorMoved;
  long long y = xMajor ? a.y + sy * minorMoved : a.y + sy * first;
  int stepPhase = dashes.count ? static_cast<int>((phase0 + first) % dashes.total) : 0;
  for (long long i = first; i < last; ++i) {
    const bool on = !dashes.count || DashOn(dashes, stepPhase);
    if (on) {
      painter.Plot(static_cast<int>(x), static_cast<int>(y), pen);
    } else if (gap) {
      painter.Plot(static_cast<int>(x), static_cast<int>(y), *gap);
    }
    ++stepPhase;
    error += 2 * minor;
    if (error > major || (error == major && tieSteps)) {
      error -= 2 * major;
      (xMajor ? y : x) += minorStep;
    }
    (xMajor ? x : y) += majorStep;
  }
}
