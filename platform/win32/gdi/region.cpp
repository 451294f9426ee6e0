// The region algebra behind HRGN objects and DC clips, on pixman. pixman
// stores boxes in the same right/bottom-exclusive convention that GDI uses,
// so rectangles pass through unchanged.
#include "platform/win32/gdi/region.h"

#include <algorithm>

// Sides are held within ±2^30, so a width always fits and no box reaches
// pixman's own limits (a clip from a damaged metafile can ask for anything).
Region::Region(const RECT &rect) {
  constexpr LONG kReach = 1 << 30;
  RECT r = NormalizedRect(rect);
  for (LONG *side : {&r.left, &r.top, &r.right, &r.bottom}) *side = std::clamp(*side, -kReach, kReach);
  // A width across the whole reach is 2^31: it fits the unsigned size, not an int.
  pixman_region32_init_rect(&region_, r.left, r.top, static_cast<unsigned>(int64_t{r.right} - r.left),
                            static_cast<unsigned>(int64_t{r.bottom} - r.top));
}

Region::Region(const std::vector<RECT> &rects) {
  constexpr LONG kReach = 1 << 30;
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rects.size());
  for (RECT r : rects) {
    r = NormalizedRect(r);
    for (LONG *side : {&r.left, &r.top, &r.right, &r.bottom}) *side = std::clamp(*side, -kReach, kReach);
    if (r.right > r.left && r.bottom > r.top) boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
  }
  if (boxes.empty()) {
    pixman_region32_init(&region_);
  } else {
    pixman_region32_init_rects(&region_, boxes.data(), static_cast<int>(boxes.size()));
  }
}

Region::Region(const Region &other) {
  pixman_region32_init(&region_);
  pixman_region32_copy(&region_, &other.region_);
}

Region &Region::operator=(const Region &other) {
  if (this != &other) pixman_region32_copy(&region_, &other.region_);
  return *this;
}

void Region::Xor(const Region &other) {
  Region both(*this);
  both.Intersect(other);
  Unite(other);
  Subtract(both);
}

bool Region::Contains(int x, int y) const { return pixman_region32_contains_point(&region_, x, y, nullptr); }

RECT Region::Box() const {
  if (Empty()) return RECT{0, 0, 0, 0};
  const pixman_box32_t *box = pixman_region32_extents(&region_);
  return RECT{box->x1, box->y1, box->x2, box->y2};
}

std::vector<RECT> Region::Rects() const {
  int count = 0;
  const pixman_box32_t *boxes = pixman_region32_rectangles(&region_, &count);
  std::vector<RECT> rects;
  rects.reserve(count);
  for (int i = 0; i < count; ++i) rects.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return rects;
}

int Region::Complexity() const {
  int count = pixman_region32_n_rects(&region_);
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT NormalizedRect(const RECT &rect) {
  return RECT{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
              std::max(rect.top, rect.bottom)};
}
