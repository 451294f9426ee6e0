// BMP headers checked and their data turned into the DIB form of the viewer.
#include "images/bmp_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "images/image_viewer.h"
#include "platform/win32/gdi/dib.h"

namespace {
// Turns a BMP header and its stored bytes into one bottom-up, uncompressed DIB block. A 12-byte
// header goes through WidenCoreHeader first; PlanBmp then checks the fields and works out the
// sizes, and BuildBmpDib fills a block of layout.dibSize bytes. BuildBmpDib repeats none of the
// checks, so it needs a layout that PlanBmp accepted, and a zeroed block, because it leaves
// missing pixels untouched.
uint16_t BmpLittle16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A 5-bit component spread over 8 bits.
uint8_t FromFiveBits(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
}  // namespace

// Width and height are unsigned 16-bit values here, so such a file is never top-down. Fields left
// at 0 mean no compression and a full colour table.
BITMAPINFOHEADER WidenCoreHeader(const uint8_t *core) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(BITMAPINFOHEADER);
  info.biWidth = BmpLittle16(core + 4);
  info.biHeight = BmpLittle16(core + 6);
  info.biPlanes = 1;
  info.biBitCount = BmpLittle16(core + 10);
  return info;
}

bool PlanBmp(const BITMAPINFOHEADER &info, BmpLayout &layout) {
  const int bits = info.biBitCount;
  const DWORD compression = info.biCompression;
  // INT32_MIN is refused because the negation below could not represent its positive value.
  if (info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN) return false;
  layout.width = info.biWidth;
  layout.topDown = info.biHeight < 0;
  layout.height = layout.topDown ? -info.biHeight : info.biHeight;
  if (!WithinBitmapCap(layout.width, layout.height)) return false;
  const bool plain = compression == BI_RGB;
  const bool rle = (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4);
  if (!(plain && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !rle) return false;
  if (rle && layout.topDown) return false;
  if (bits <= 8) {
    layout.entries = info.biClrUsed ? info.biClrUsed : 1u << bits;
    if (layout.entries > (1u << bits)) return false;
  } else {
    layout.entries = 0;
  }
  // The size of RLE data cannot be worked out from the dimensions, so the header's figure is
  // taken. Other sizes are multiplied in 64 bits to keep large images from wrapping before the
  // limit is tested.
  layout.storedSize = rle ? info.biSizeImage : static_cast<uint64_t>(DibRowBytes(bits, layout.width)) * layout.height;
  layout.dibBits = bits > 8 ? 24 : bits;
  layout.dibStride = DibRowBytes(layout.dibBits, layout.width);
  layout.dibSize = sizeof(BITMAPINFOHEADER) + 4ull * layout.entries + static_cast<uint64_t>(layout.dibStride) * layout.height;
  return layout.dibSize <= kMaxImageBytes && layout.storedSize <= kMaxImageBytes;
}

void BuildBmpDib(const BITMAPINFOHEADER &info, const BmpLayout &layout, const RGBQUAD *table, const uint8_t *stored,
                 size_t available, uint8_t *block) {
  BITMAPINFOHEADER header = info;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biHeight = layout.height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(layout.dibBits);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(layout.dibStride * layout.height);
  header.biClrUsed = layout.entries;
  std::memcpy(block, &header, sizeof header);
  if (layout.entries) std::memcpy(block + sizeof header, table, 4ull * layout.entries);
  uint8_t *rows = block + sizeof header + 4ull * layout.entries;
  const int bits = info.biBitCount;
  if (info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4) {
    std::vector<uint8_t> indexes, written;
    DecodeRle(stored, available, layout.width, layout.height, info.biCompression == BI_RLE4, indexes, written);
    // The decoder's output is indexed as one byte per pixel with no row padding, so source rows
    // advance by width and DIB rows by dibStride.
    for (int y = 0; y < layout.height; ++y) {
      uint8_t *row = rows + static_cast<size_t>(y) * layout.dibStride;
      const uint8_t *source = indexes.data() + static_cast<size_t>(y) * layout.width;
      for (int x = 0; x < layout.width; ++x) {
        // At 4 bits the even pixel takes the high half: indexes 5 and 10 make 0x5A. The OR relies
        // on the byte being 0 beforehand.
        if (bits == 8) row[x] = source[x];
        else row[x / 2] |= static_cast<uint8_t>((x & 1) ? source[x] & 0xF : source[x] << 4);
      }
    }
    return;
  }
  const size_t storedStride = DibRowBytes(bits, layout.width);
  for (int y = 0; y < layout.height; ++y) {
    // Stored row y holds DIB row y, or row height - 1 - y in a top-down file.
    const size_t offset = static_cast<size_t>(y) * storedStride;
    // Data that ends early leaves the remaining rows as they were; the row where it ends is copied
    // in part.
    if (offset >= available) break;
    const size_t length = std::min(storedStride, available - offset);
    const uint8_t *source = stored + offset;
    // With a height of 3, stored row 0 of a top-down file goes to DIB row 2.
    uint8_t *row = rows + static_cast<size_t>(layout.topDown ? layout.height - 1 - y : y) * layout.dibStride;
    if (bits <= 8 || bits == 24) {
      std::memcpy(row, source, std::min(length, layout.dibStride));
    } else if (bits == 16) {
      // A pixel is converted only when both its bytes are there: 5 bytes left give two pixels.
      for (int x = 0; x < layout.width && size_t(x) * 2 + 2 <= length; ++x) {
        const unsigned v = BmpLittle16(source + x * 2);
        // Blue sits in the lowest five bits. Repeating the top bits below makes 31 become 255 and
        // 16 become 132.
        row[x * 3] = FromFiveBits(v & 31);
        row[x * 3 + 1] = FromFiveBits((v >> 5) & 31);
        row[x * 3 + 2] = FromFiveBits((v >> 10) & 31);
      }
    } else {
      // Copies blue, green and red and drops the fourth byte.
      for (int x = 0; x < layout.width && size_t(x) * 4 + 4 <= length; ++x) std::memcpy(row + x * 3, source + x * 4, 3);
    }
  }
}
