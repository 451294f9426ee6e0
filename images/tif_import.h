// TIFF files: the first directory's grey, bilevel and palette images of 1,
// 4 or 8 bits, one sample a pixel, in strips stored plain, PackBits,
// modified Huffman (1 bit) or LZW.
#pragma once

#include <cstdint>
#include <vector>

#include "images/raster_base.h"

class CTifImport : public RestImport {
 public:
  static constexpr uint32_t kMaxStrips = 8192;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;

 private:
  struct Entry {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    uint8_t value[4] = {};
  };
  uint16_t Get16(const uint8_t *p) const;
  uint32_t Get32(const uint8_t *p) const;
  // The entry's first value: SHORT from the first two bytes, else all four.
  uint32_t EntryValue(const Entry &entry) const;
  // Reads `count` bytes at `offset` and comes back; false when they are not there.
  bool ReadAtOffset(uint32_t offset, void *buffer, uint32_t count);
  bool HandleEntry(const Entry &entry);
  bool DecodePlainRows(int rows);
  bool DecodePackBitsRows(int rows);
  bool DecodeHuffmanRows(int rows);
  // Undoes horizontal differencing in the rows decoded so far.
  void UndoDifferencing(int firstRow, int rows);

  bool m_bigEndian = false;
  bool m_hasColorMap = false;
  uint32_t m_bitsPerSample = 1;
  uint32_t m_imageWidth = 0, m_imageHeight = 0;
  uint32_t m_compression = 1;
  uint32_t m_photometric = 1;
  uint32_t m_rowsPerStrip = 32767;
  uint32_t m_predictor = 1;
  std::vector<uint32_t> m_stripOffsets;
  size_t m_rowBytes = 0;
  bool m_error = false;
  RGBQUAD m_colorMap[256] = {};
};
