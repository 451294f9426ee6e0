// Regions as sets of device pixels, over pixman's 32-bit region algebra: the
// clip of a DC and the HRGN objects. Rectangles are right and bottom
// exclusive, as everywhere in the drawing layer.
#pragma once

#include <pixman.h>

#include <vector>

#include "platform/win32/gdi/gdi_types.h"

class Region {
 public:
  Region() { pixman_region32_init(&region_); }
  explicit Region(const RECT &rect);
  // The union of rectangles in any order (a region read from a file).
  explicit Region(const std::vector<RECT> &rects);
  Region(const Region &other);
  Region &operator=(const Region &other);
  ~Region() { pixman_region32_fini(&region_); }

  void Intersect(const Region &other) { pixman_region32_intersect(&region_, &region_, &other.region_); }
  void Unite(const Region &other) { pixman_region32_union(&region_, &region_, &other.region_); }
  void Subtract(const Region &other) { pixman_region32_subtract(&region_, &region_, &other.region_); }
  void Xor(const Region &other);
  void Offset(int dx, int dy) { pixman_region32_translate(&region_, dx, dy); }
  bool Contains(int x, int y) const;
  bool Empty() const { return !pixman_region32_not_empty(&region_); }
  bool operator==(const Region &other) const { return pixman_region32_equal(&region_, &other.region_); }
  RECT Box() const;
  std::vector<RECT> Rects() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;

 private:
  mutable pixman_region32_t region_;
};

// Orders a rectangle's corners; GDI accepts them either way round.
RECT NormalizedRect(const RECT &rect);
