// The block-transfer engine behind BitBlt, StretchBlt, PatBlt and
// StretchDIBits: nearest-pixel stretching with the stretch modes, GDI's
// colour/monochrome rules, and the ternary raster operations with fast paths
// for the codes used most.
#pragma once

#include <vector>

#include "platform/win32/gdi/dc.h"

// Source pixels for a transfer, already cut out of their surface or DIB.
struct BlitSource {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;   // top row first
  std::vector<uint8_t> written;   // empty, or 0 where the source leaves the destination alone
  bool mono = false;
  uint32_t background = kWhitePixel;  // the source DC's background colour, for colour to mono
};

// Whether a raster operation reads the source (or the pattern).
inline bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
inline bool RopUsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

// Transfers source rectangle (sx, sy, sw, sh) onto the logical destination
// rectangle (x, y, w, h) of a DC; negative sizes mirror. `source` may be null
// when the operation does not read it.
void StretchTransfer(DeviceContext &dc, int x, int y, int w, int h, const BlitSource *source, int sx, int sy,
                     int sw, int sh, DWORD rop);
