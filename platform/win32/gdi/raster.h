// The pixel engine under every shape, line and blit: raster operations as
// truth tables, the painter that applies one to clipped pixels, the brush as
// a source of pixels aligned to the brush origin, and the cosmetic-line
// rasteriser whose pixels XOR drawing erases exactly.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/gdi/dc.h"

// A ternary raster operation's truth table: bit (P << 2 | S << 1 | D) of the
// code's third byte is the result for those inputs. Evaluated 32 bits at once.
inline uint32_t EvaluateRop3(uint8_t table, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t result = 0;
  for (int i = 0; i < 8; ++i)
    if (table & (1u << i)) result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return result & 0xFFFFFF;
}

// The ternary table of a binary raster operation (R2_*), with the pen as P.
uint8_t Rop2Table(int rop2);

// Applies one raster operation to the pixels of a surface inside a clip.
class Painter {
 public:
  Painter(Surface &surface, Region clip, uint8_t table);
  void Plot(int x, int y, uint32_t pen);
  // Fills a device rectangle with a brush; solid copies run row by row.
  void FillBox(const RECT &box, const class BrushSource &brush);
  // Fills a device rectangle with one pixel value; copies run row by row.
  void FillSolid(const RECT &box, uint32_t pen);
  // The box around every pixel Plot may touch.
  RECT Bounds() const { return clip_.Box(); }

 private:
  Surface &surface_;
  Region clip_;
  std::vector<RECT> boxes_;
  uint8_t table_;
};

// The pixels a brush paints, given the DC's colours and brush origin.
class BrushSource {
 public:
  BrushSource(const DcState &state, const BrushObject *brush, const Surface &target);
  bool null() const { return null_; }
  // The colour of a plain solid brush; nullopt for patterns and hatches.
  std::optional<uint32_t> solid() const {
    return null_ || hatched_ || pattern_ ? std::nullopt : std::optional<uint32_t>(color_);
  }
  std::optional<uint32_t> operator()(int x, int y) const;

 private:
  bool null_ = false;
  bool hatched_ = false;
  const Surface *pattern_ = nullptr;
  uint8_t hatch_[8]{};
  uint32_t color_ = 0, text_ = 0, background_ = 0;
  bool opaque_ = false;
  POINT origin_{0, 0};
};

// The on/off run lengths of a cosmetic pen style; empty for a solid pen.
struct PenDashes {
  const int *runs = nullptr;
  int count = 0;
  int total = 0;
};
PenDashes DashesOf(UINT style);

// Draws a one-pixel line from `a` to `b` in device pixels: the first pixel is
// drawn, the last is not. `phase` counts styled pixels across a polyline's
// segments; gap pixels get `gap` (nullopt leaves them alone).
void DrawCosmeticLine(Painter &painter, POINT a, POINT b, uint32_t pen, std::optional<uint32_t> gap,
                      const PenDashes &dashes, int &phase);
