// Device-independent bitmaps: the header check, decoding DIB rows (1 to 32
// bits, bit fields, RLE4 and RLE8) into pixels and encoding pixels back, and
// the DIB sections whose bits callers read and write directly. Every size is
// checked against the buffer it describes before a byte is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/gdi/objects.h"

// The largest bitmap we make: 16,384 pixels a side and 256 MiB of pixels.
constexpr long kMaxBitmapSide = 16384;
constexpr unsigned long long kMaxBitmapBytes = 256ull << 20;
bool WithinBitmapCap(long width, long height);

struct DibFormat {
  int width = 0;
  int height = 0;  // always positive; topDown says which way rows run
  bool topDown = false;
  int bitCount = 0;
  DWORD compression = BI_RGB;
  std::vector<uint32_t> colors;  // the colour table as pixels, for 1 to 8 bits
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue, for 16 and 32 bits
  size_t stride = 0;
  size_t imageSize = 0;  // the bytes the bits take (for RLE: biSizeImage)
  size_t headerSize = 0;  // header, masks and colour table, in bytes
};

// Reads and checks a BITMAPINFO. DIB_PAL_COLORS tables are indexes into
// `palette`. nullopt when the header lies or asks for more than the cap.
std::optional<DibFormat> ParseDibHeader(const BITMAPINFO *info, UINT usage, const PaletteObject *palette);

size_t DibStride(int width, int bitCount);

// Pixels of a decoded DIB, top row first; `written` marks what the bits
// set (RLE deltas and early ends leave pixels unwritten).
struct DecodedDib {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> written;
};

// Decodes `size` bytes of bits. Uncompressed bits shorter than the image
// decode as far as they go.
DecodedDib DecodeDib(const DibFormat &format, const uint8_t *bits, size_t size);

// Decodes RLE8 or RLE4 data into colour indexes, bottom row first as stored.
// Runs that would pass a row's end are cut there, deltas that would leave the
// image end it, and data that ends early ends the image.
void DecodeRle(const uint8_t *data, size_t size, int width, int height, bool rle4, std::vector<uint8_t> &indexes,
               std::vector<uint8_t> &written);

// Encodes top-row-first pixels as DIB rows (uncompressed formats only);
// pixels go to the nearest colour of the table for 1 to 8 bits.
void EncodeDib(const DibFormat &format, const uint32_t *pixels, uint8_t *bits);

// The colour table GetDIBits fills in for a depth: black and white, the 16
// VGA colours, or the 20 default palette colours around a colour cube.
std::vector<RGBQUAD> DefaultColorTable(int bitCount);

// The index of the nearest colour (Euclidean in RGB, lowest index on ties).
int NearestIndex(const std::vector<uint32_t> &colors, uint32_t pixel);

struct DibSection {
  DibFormat format;
  std::vector<uint8_t> header;  // BITMAPINFOHEADER, masks and colour table as given
  std::unique_ptr<uint8_t[]> bits;
};

// A DIB section draws through its xRGB shadow: loaded from the bits before
// drawing, stored back (to the nearest table colour) after.
void LoadShadow(BitmapObject &bitmap);
void StoreShadow(BitmapObject &bitmap);
