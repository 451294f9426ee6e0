// What a picture may cost: a reader checks the size a file declares against
// these bounds before it sets memory aside for it, so a few bytes that claim
// a huge picture are refused instead of filling memory. The bounds are
// settings of the "Images" section, so a site with larger pictures can widen
// them.
#pragma once

#include <cstdint>

// "Images"/"MaxPixels": the most pixels a picture may have (default 100
// million; the setting counts in pixels, up to the 32-bit setting's range).
uint64_t PicturePixelLimit();
bool WithinPixelLimit(uint64_t width, uint64_t height);

// A compressed picture expands by at most its codec's ratio: `pixelsPerByte`
// pixels for each byte of the data that holds it. True when `bytes` can
// hold `width` x `height` pixels and the pixel limit allows them.
bool WithinExpansion(uint64_t width, uint64_t height, uint64_t bytes, uint64_t pixelsPerByte);

// "Images"/"ShortBmpPart": an uncompressed BMP cut short loads with its
// missing rows blank, but one holding less than this part of its rows
// (default 16: a sixteenth) is refused.
uint64_t ShortBmpPart();
// True when `stored` bytes of `needed` are enough to load.
bool HoldsEnoughOfBmp(uint64_t stored, uint64_t needed);
