// Test help: a viewer over a DIB a test builds byte by byte (header, a
// table of distinct colours, rows of one byte value).
#pragma once

#include <cstring>

#include "images/image_viewer.h"

class DibUnderTest : public CImageViewer {
 public:
  // bits 1, 4, 8 or 24; `used` colour entries (0: the full table); rows of `fill`.
  DibUnderTest(int bits, int width, int height, uint32_t used, uint8_t fill = 0, uint32_t sizeImage = 0) {
    const uint32_t entries = bits > 8 ? 0 : used ? used : 1u << bits;
    const size_t rows = DibRowBytes(bits, width) * height;
    HGLOBAL block = AllocImageBlock(sizeof(BITMAPINFOHEADER) + 4 * entries + rows);
    auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biClrUsed = used;
    header->biSizeImage = sizeImage;
    auto *table = reinterpret_cast<RGBQUAD *>(header + 1);
    for (uint32_t i = 0; i < entries; ++i) table[i] = RGBQUAD{uint8_t(10 * i + 5), uint8_t(200 - 3 * i), uint8_t(7 * i + 1), 0};
    std::memset(reinterpret_cast<uint8_t *>(table + entries), fill, rows);
    GlobalUnlock(block);
    AdoptDib(block);
  }
  BITMAPINFOHEADER *MutableDib() { return m_dib; }
  uint8_t *MutableBits() { return m_bits; }
};

