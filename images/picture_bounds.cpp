// The pixel limit, the codec expansion check and the short-BMP bound that
// the readers apply before they allocate.
#include "images/picture_bounds.h"

#include "foundation/settings_store.h"

namespace {
constexpr int kDefaultPixelLimit = 100'000'000;
constexpr int kDefaultShortBmpPart = 16;
}  // namespace

uint64_t PicturePixelLimit() {
  const int limit = ReadIntSetting("Images", "MaxPixels", kDefaultPixelLimit);
  return limit > 0 ? static_cast<uint64_t>(limit) : kDefaultPixelLimit;
}

bool WithinPixelLimit(uint64_t width, uint64_t height) {
  // Both come from 32-bit fields at most: the product cannot wrap.
  return width <= UINT32_MAX && height <= UINT32_MAX && width * height <= PicturePixelLimit();
}

bool WithinExpansion(uint64_t width, uint64_t height, uint64_t bytes, uint64_t pixelsPerByte) {
  if (!WithinPixelLimit(width, height)) return false;
  return width * height <= bytes * pixelsPerByte;
}

uint64_t ShortBmpPart() {
  const int part = ReadIntSetting("Images", "ShortBmpPart", kDefaultShortBmpPart);
  return part > 0 ? static_cast<uint64_t>(part) : kDefaultShortBmpPart;
}

bool HoldsEnoughOfBmp(uint64_t stored, uint64_t needed) { return stored * ShortBmpPart() >= needed; }
