// RestBase, RestILZW and RestImport: the reading, DIB assembly and LZW
// decoding that the GIF and TIFF readers share.
#include "images/raster_base.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "images/image_reader.h"

namespace {
// Reads a file through a chunk buffer, builds a locked bottom-up DIB, and expands GIF or TIFF LZW
// data into its rows. The order matters: fill m_palette256, call CreateDib, then DecodeGif or
// DecodeTiff, then AdoptBuiltDib to hand the block over. Decode pulls codes from ReadCodeGif or
// ReadCodeTiff and passes finished lines to WriteLine. m_position stands past the whole loaded
// chunk, so the logical position is m_position minus m_chunkLeft, a rule that Read, Seek and
// ReadChunkByte share.
constexpr int kLzwTableSize = 4096;
constexpr int kLzwMaxWidth = 12;
// Every code but the clear code counts it up: the 254th code after a clear brings it to 512 and
// the width to 10, although that code's own table entry is only 510.
constexpr int kTiffFirstCounter = 258;
// Indexed by pass 1 to 4; entry 0 is unused. In a picture 10 high the rows come as 0, 8, then 4,
// then 2, 6, then 1, 3, 5, 7, 9.
constexpr int kInterlaceStart[5] = {0, 0, 4, 2, 1};
constexpr int kInterlaceStep[5] = {0, 8, 8, 4, 2};
}  // namespace

RestBase::RestBase() : m_chunk(new uint8_t[kChunkBytes]) {}

RestBase::~RestBase() { FreeBuiltDib(); }

// Unread chunk bytes are given back first: with 50 bytes loaded from offset 100 and 10 of them
// used, m_position falls from 150 to 110 and reading goes on there.
uint32_t RestBase::Read(void *buffer, uint32_t count) {
  m_position -= m_chunkLeft;
  m_chunkLeft = 0;
  const uint32_t got = m_reader ? m_reader->ReadAt(m_position, buffer, count) : 0;
  m_position += got;
  return got;
}

// Whence values other than 0 and 1 count back from the end, so Seek(10, 2) lands 10 bytes before
// it.
int64_t RestBase::Seek(int64_t offset, int whence) {
  const int64_t here = m_position - m_chunkLeft;
  m_chunkLeft = 0;
  if (whence == 0) m_position = offset;
  else if (whence == 1) m_position = here + offset;
  else m_position = (m_reader ? m_reader->Length() : 0) - offset;
  return m_position;
}

int RestBase::ReadChunkByte() {
  if (m_chunkLeft == 0) {
    const uint32_t got = m_reader ? m_reader->ReadAt(m_position, m_chunk.get(), kChunkBytes) : 0;
    if (got == 0) return -1;
    m_position += got;
    m_chunkLeft = got;
    m_chunkAt = 0;
  }
  --m_chunkLeft;
  return m_chunk[m_chunkAt++];
}

BITMAPINFOHEADER *RestBase::CreateDib(int bitsPerPixel, int colors, int width, int height) {
  if ((bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) || width <= 0 || height <= 0) return nullptr;
  colors = bitsPerPixel == 1 ? 2 : std::clamp(colors, 1, 1 << bitsPerPixel);
  FreeBuiltDib();
  m_stride = DibRowBytes(bitsPerPixel, width);
  const uint64_t bytes = sizeof(BITMAPINFOHEADER) + 4ull * colors + static_cast<uint64_t>(m_stride) * height;
  m_builtBlock = AllocImageBlock(bytes);
  if (!m_builtBlock) return nullptr;
  m_built = static_cast<BITMAPINFOHEADER *>(GlobalLock(m_builtBlock));
  m_built->biSize = sizeof(BITMAPINFOHEADER);
  m_built->biWidth = width;
  m_built->biHeight = height;
  m_built->biPlanes = 1;
  m_built->biBitCount = static_cast<WORD>(bitsPerPixel);
  m_built->biCompression = BI_RGB;
  m_built->biSizeImage = static_cast<DWORD>(m_stride * height);
  m_built->biClrUsed = m_built->biClrImportant = static_cast<DWORD>(colors);
  std::memcpy(m_built + 1, m_palette256, 4ull * colors);
  m_lastRow = height - 1;
  m_nextRow = 0;
  m_rowsLeft = height;
  return m_built;
}

uint8_t *RestBase::RowAt(int row) {
  if (!m_built || row < 0 || row > m_lastRow) return nullptr;
  uint8_t *bits = reinterpret_cast<uint8_t *>(m_built + 1) + 4ull * m_built->biClrUsed;
  return bits + static_cast<size_t>(m_lastRow - row) * m_stride;
}

uint8_t *RestBase::NextRow() {
  if (m_rowsLeft <= 0) return nullptr;
  --m_rowsLeft;
  return RowAt(m_nextRow++);
}

void RestBase::AdoptBuiltDib() {
  if (!m_builtBlock) return;
  HGLOBAL block = m_builtBlock;
  GlobalUnlock(block);
  // The members are cleared before the block changes hands, so FreeBuiltDib cannot release it a
  // second time.
  m_builtBlock = nullptr;
  m_built = nullptr;
  FreeImage();
  AdoptDib(block);
}

void RestBase::FreeBuiltDib() {
  if (!m_builtBlock) return;
  GlobalUnlock(m_builtBlock);
  GlobalFree(m_builtBlock);
  m_builtBlock = nullptr;
  m_built = nullptr;
}

// ---- LZW ----

struct RestILZW::Tables {
  uint8_t stack[kLzwTableSize];
  // An entry's string is the string of its prefix code followed by its suffix pixel.
  uint8_t suffix[kLzwTableSize];
  uint16_t prefix[kLzwTableSize];
};

// Codes are packed low bits first and may run across sub-blocks: 05 03 at width 9 gives 261 and
// leaves 7 bits.
int RestILZW::ReadCodeGif() {
  while (m_bitsHeld < m_codeWidth) {
    if (m_subBlockLeft == 0) {
      const int length = ReadChunkByte();
      if (length < 0) return -1;
      m_subBlockLeft = length;
      continue;  // a length of 0 holds no data
    }
    const int byte = ReadChunkByte();
    if (byte < 0) return -1;
    --m_subBlockLeft;
    m_bitBuffer |= static_cast<uint32_t>(byte) << m_bitsHeld;
    m_bitsHeld += 8;
  }
  const int code = static_cast<int>(m_bitBuffer & ((1u << m_codeWidth) - 1));
  m_bitBuffer >>= m_codeWidth;
  m_bitsHeld -= m_codeWidth;
  return code;
}

// Codes are packed high bits first: 80 40 at width 9 gives 256, the clear code, and leaves 7 bits.
int RestILZW::ReadCodeTiff() {
  while (m_bitsHeld < m_codeWidth) {
    const int byte = ReadChunkByte();
    if (byte < 0) return -1;
    m_bitBuffer = (m_bitBuffer << 8) | static_cast<uint32_t>(byte);
    m_bitsHeld += 8;
  }
  const int code = static_cast<int>((m_bitBuffer >> (m_bitsHeld - m_codeWidth)) & ((1u << m_codeWidth) - 1));
  m_bitsHeld -= m_codeWidth;
  m_bitBuffer &= (1u << m_bitsHeld) - 1;
  // The width follows a counter that runs one code ahead of the table.
  if (code == 256) {
    m_codeWidth = 9;
    m_tiffCounter = kTiffFirstCounter;
  } else if (++m_tiffCounter >= (1 << m_codeWidth) && m_codeWidth < kLzwMaxWidth) {
    ++m_codeWidth;
  }
  return code;
}

int RestILZW::WriteGifRow(const uint8_t *line, int length) {
  uint8_t *row = nullptr;
  if (m_interlaced) {
    if (m_pass > 4) return kBadData;
    row = RowAt(m_passRow);
    if (!row) return kBadData;
    m_passRow += kInterlaceStep[m_pass];
    // A low picture has passes without rows: in one 3 high, pass 2 would start at row 4, so the
    // loop moves on to pass 3 at row 2.
    while (m_passRow > m_lastRow) {
      if (++m_pass > 4) break;
      m_passRow = kInterlaceStart[m_pass];
    }
  } else {
    row = NextRow();
    if (!row) return kDone;  // rows past the image are ignored
  }
  std::memset(row, 0, m_stride);
  for (int x = 0; x < length; ++x) {
    if (m_bitsPerPixel == 8) row[x] = line[x];
    else if (m_bitsPerPixel == 4) row[x / 2] |= static_cast<uint8_t>((line[x] & 0xF) << ((x & 1) ? 0 : 4));
    else row[x / 8] |= static_cast<uint8_t>((line[x] & 1) << (7 - (x & 7)));
  }
  return kDone;
}

int RestILZW::WriteLine(const uint8_t *line, int length) {
  if (m_gif) return WriteGifRow(line, length);
  if (m_tiffRowsLeft <= 0) return kBadData;
  uint8_t *row = NextRow();
  if (!row) return kBadData;
  --m_tiffRowsLeft;
  std::memcpy(row, line, std::min<size_t>(length, m_stride));
  return kDone;
}

int RestILZW::Decode(bool gif, int lineLength, int minimumCodeSize) {
  m_gif = gif;
  const int clear = 1 << minimumCodeSize, end = clear + 1, firstFree = clear + 2;
  const int initialWidth = gif ? minimumCodeSize + 1 : 9;
  // Zeroed: an entry made after an undefined code leads to entries never
  // written, which must expand to a root and not to whatever the memory held.
  std::unique_ptr<Tables> tables(new (std::nothrow) Tables());
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[lineLength]());
  if (!tables || !line) return kNoMemory;
  m_undefinedCodes = 0;
  m_codeWidth = initialWidth;
  m_tiffCounter = kTiffFirstCounter;
  m_bitBuffer = 0;
  m_bitsHeld = 0;
  m_subBlockLeft = 0;
  int limit = 1 << initialWidth, nextFree = firstFree;
  int previous = 0, firstChar = 0, fill = 0;
  auto readCode = [&] { return gif ? ReadCodeGif() : ReadCodeTiff(); };
  auto put = [&](uint8_t pixel) {
    line[fill++] = pixel;
    if (fill < lineLength) return kDone;
    fill = 0;
    return WriteLine(line.get(), lineLength);
  };
  auto finish = [&] {
    // An end code in mid-line pads the line with zeros and writes it; whole lines that never came
    // are not reported as an error.
    if (fill == 0) return kDone;
    std::memset(line.get() + fill, 0, lineLength - fill);
    return WriteLine(line.get(), fill);
  };
  int code = readCode();
  for (;;) {
    if (code < 0) return kBadData;
    if (code == end) return finish();
    if (code == clear) {
      m_codeWidth = initialWidth;
      nextFree = firstFree;
      limit = 1 << initialWidth;
      do code = readCode();
      while (code == clear);
      if (code < 0) return kBadData;
      if (code == end) return finish();
      if (code >= nextFree) code = 0;
      // The first code after a clear has no string before it, so it writes its pixel and makes no
      // entry.
      previous = firstChar = code;
      if (const int result = put(static_cast<uint8_t>(code))) return result;
      code = readCode();
      continue;
    }
    const int read = code;
    int top = 0;
    // A code equal to nextFree names the entry about to be made: the previous string plus its own
    // first pixel. With a minimum code size of 8, 65 then 258 after a clear writes 65, then 65 65.
    // The first code beyond nextFree is treated the same way; the second ends decoding.
    if (code >= nextFree) {
      if (code > nextFree && ++m_undefinedCodes >= 2) return kBadData;
      tables->stack[top++] = static_cast<uint8_t>(firstChar);
      code = previous;
    }
    // No chain is longer than the table, nor the stack deeper than its size.
    for (int links = 0; code >= firstFree; ++links) {
      if (links >= kLzwTableSize || top >= kLzwTableSize || code >= kLzwTableSize) return kBadData;
      tables->stack[top++] = tables->suffix[code];
      code = tables->prefix[code];
    }
    if (top >= kLzwTableSize) return kBadData;
    tables->stack[top++] = static_cast<uint8_t>(code);
    // Once nextFree reaches 4096 no more entries are made, and previous and firstChar may go
    // stale: a 12-bit code is then below nextFree, so they are not read until a clear sets them.
    if (nextFree < limit) {
      tables->suffix[nextFree] = static_cast<uint8_t>(code);
      tables->prefix[nextFree] = static_cast<uint16_t>(previous);
      ++nextFree;
      previous = read;
      firstChar = code;
    }
    if (nextFree >= limit && limit < kLzwTableSize) {
      // When nextFree reaches 512, GIF codes grow to 10 bits. For TIFF only the room for entries
      // doubles, as ReadCodeTiff has already set the width.
      limit *= 2;
      if (gif) ++m_codeWidth;
    }
    while (top > 0)
      if (const int result = put(tables->stack[--top])) return result;
    code = readCode();
  }
}

int RestILZW::DecodeGif(int width, int height, int bitsPerPixel, bool interlaced) {
  const int size = ReadChunkByte();
  if (size < 0) return kNoCodeSize;
  if (size < 2 || size > 9) return kBadCodeSize;
  if (!m_built || width <= 0 || height <= 0) return kBadData;
  m_bitsPerPixel = bitsPerPixel;
  m_lineWidth = width;
  m_interlaced = interlaced;
  m_pass = 1;
  m_passRow = 0;
  return Decode(true, width, size);
}

int RestILZW::DecodeTiff(int rowBytes, int rows) {
  if (rows <= 0 || rowBytes <= 0 || !m_built) return kBadData;
  // One call decodes one strip: the row count starts afresh, while NextRow goes on from the strip
  // before. More lines than rows gives kBadData.
  m_tiffRowsLeft = rows;
  return Decode(false, rowBytes, 8);
}

RestImport::RestImport() {
  // Components map to themselves until the table is changed.
  for (int i = 0; i < 256; ++i) m_componentMap[i] = static_cast<uint8_t>(i);
}
