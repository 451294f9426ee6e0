// The raster readers' common base: buffered reads through the image
// reader, the DIB made row by row, and the LZW decoder in its two forms
// (least significant bit first in length-prefixed sub-blocks, and most
// significant bit first with the width change one code earlier).
#pragma once

#include <cstdint>
#include <memory>

#include "images/image_viewer.h"

class RestBase : public CImageViewer {
 public:
  static constexpr uint32_t kChunkBytes = 8192;
  RestBase();
  ~RestBase() override;

  uint32_t Read(void *buffer, uint32_t count);
  uint32_t ReadBlock(void *buffer, uint16_t count) { return Read(buffer, count); }
  // whence 0 from the start, 1 from here, 2 as size - offset.
  int64_t Seek(int64_t offset, int whence);
  // The DIB of 1, 4 or 8 bits with `colors` entries of the palette; null
  // when the depth is another or the size is refused.
  BITMAPINFOHEADER *CreateDib(int bitsPerPixel, int colors, int width, int height);
  // The next row in top-to-bottom order; null when all are filled.
  uint8_t *NextRow();
  uint8_t *RowAt(int row);
  // Hands the DIB made to the viewer (or frees it).
  void AdoptBuiltDib();
  void FreeBuiltDib();

 protected:
  // Reads one byte through the chunk buffer; -1 at the end of the data.
  int ReadChunkByte();
  void DropChunk() { m_chunkLeft = 0; }

  CImageReader *m_reader = nullptr;
  int64_t m_position = 0;
  std::unique_ptr<uint8_t[]> m_chunk;
  uint32_t m_chunkLeft = 0;
  uint32_t m_chunkAt = 0;
  RGBQUAD m_palette256[256]{};
  HGLOBAL m_builtBlock = nullptr;
  BITMAPINFOHEADER *m_built = nullptr;
  size_t m_stride = 0;
  int m_lastRow = 0;
  int m_nextRow = 0;
  int m_rowsLeft = 0;
};

class RestILZW : public RestBase {
 public:
  static constexpr int kDone = 0, kNoCodeSize = 2, kBadCodeSize = 11, kNoMemory = 4, kBadData = -1;
  // One GIF image at the read position into the DIB made by CreateDib.
  int DecodeGif(int width, int height, int bitsPerPixel, bool interlaced);
  // One TIFF LZW strip at the read position into `rows` rows of `rowBytes`.
  int DecodeTiff(int rowBytes, int rows);

 private:
  struct Tables;
  int Decode(bool gif, int lineLength, int minimumCodeSize);
  int ReadCodeGif();
  int ReadCodeTiff();
  int WriteLine(const uint8_t *line, int length);
  int WriteGifRow(const uint8_t *line, int length);

  int m_undefinedCodes = 0;
  int m_codeWidth = 0;
  int m_limit = 0;
  int m_tiffCounter = 0;
  uint32_t m_bitBuffer = 0;
  int m_bitsHeld = 0;
  int m_subBlockLeft = 0;
  bool m_dataEnded = false;
  bool m_gif = true;
  int m_bitsPerPixel = 8;
  int m_lineWidth = 0;
  bool m_interlaced = false;
  int m_pass = 1;
  int m_passRow = 0;
  int m_tiffRowsLeft = 0;
};

class RestImport : public RestILZW {
 public:
  RestImport();
  static uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }
  static uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
  static int16_t Scale(int16_t value, int16_t multiplier, int16_t divisor) {
    return divisor ? static_cast<int16_t>(value * multiplier / divisor) : 0;
  }

 protected:
  uint8_t m_componentMap[256];
  // Black, cyan, magenta, white (blue, green, red).
  static constexpr RGBQUAD kFourColors[4] = {{0, 0, 0, 0}, {255, 255, 0, 0}, {255, 0, 255, 0}, {255, 255, 255, 0}};
};
