// What a BMP header asks for, checked before a byte of image data is read:
// the colour table, the stored image, and the DIB it becomes. Shared by the
// file, resource and icon readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/gdi/gdi.h"

struct BmpLayout {
  uint32_t entries = 0;       // colour-table entries stored
  uint64_t storedSize = 0;    // bytes of image data stored
  int width = 0;
  int height = 0;             // rows, always positive
  bool topDown = false;
  int dibBits = 0;            // 1, 4, 8 or 24
  size_t dibStride = 0;
  uint64_t dibSize = 0;       // header, table and rows of the DIB made
};

// Fills the layout; false when the header asks for what no DIB of ours
// holds (bit counts, compressions, a table above 2^bits entries, sizes over
// the cap).
bool PlanBmp(const BITMAPINFOHEADER &info, BmpLayout &layout);
// Widens a 12-byte OS/2 core header into a 40-byte one.
BITMAPINFOHEADER WidenCoreHeader(const uint8_t *core);
// Writes the DIB of the layout into `block` (sized layout.dibSize): the
// header, the table and the rows made from `stored` (`available` bytes of
// the stored image; rows it does not reach stay 0).
void BuildBmpDib(const BITMAPINFOHEADER &info, const BmpLayout &layout, const RGBQUAD *table, const uint8_t *stored,
                 size_t available, uint8_t *block);
