// CPcxImport: every line goes through the line buffer, so a file whose
// lines are longer than the DIB's rows never writes past them.
#include "images/pcx_import.h"

#include <algorithm>
#include <cstring>

#include "images/image_reader.h"
#include "images/picture_bounds.h"
#include "platform/win32/gdi/dib.h"

namespace {
// Turns a run-length coded PCX picture into an uncompressed bottom-up DIB. ReadHeader checks the
// header and leaves size, colour count and palette choice in members; Load relies on them, fills
// m_table, checks the declared size against the file, then decodes line by line. ExpandLine fills
// m_line through NextInputByte, which refills m_input in chunks, and Load repacks each line into
// its DIB row. The result codes differ: ReadHeader returns 1 for a file it accepts, while Load
// returns 0 on success and 1 on failure.
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kRunLength = 1;
constexpr uint32_t kPcxInputBytes = 4096;
// Two bytes give at most 63, or 31.5 for each byte, rounded up to 32 so that the check in Load
// does not refuse a file packed as tightly as it can be.
constexpr uint64_t kPcxBytesPerDataByte = 32;
constexpr int kTrailingPalette = 769;
constexpr uint8_t kPaletteMark = 12;
constexpr uint8_t kPcxDefault16[16][3] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0},   {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
constexpr uint8_t kPcxDefault4[4][3] = {{0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};

// Corners are signed: bytes FF FF give -1, so a window from -1 to 2 is 4 pixels wide.
int16_t PcxSigned16(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
uint16_t PcxUnsigned16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Zero marks a depth this reader does not take, such as 8 bits in three planes, and ReadHeader
// then refuses the file.
int ColorsOf(int bits, int planes) {
  if (bits == 1 && planes == 1) return 2;
  if (bits == 2 && planes == 1) return 4;
  if (bits == 1 && planes == 4) return 16;
  if (bits == 8 && planes == 1) return 256;
  return 0;
}
}  // namespace

int CPcxImport::ReadHeader(CImageReader &reader) {
  if (reader.ReadAt(0, m_header, kHeaderBytes) != kHeaderBytes) return 0;
  const int xmin = PcxSigned16(m_header + 4), ymin = PcxSigned16(m_header + 6);
  const int xmax = PcxSigned16(m_header + 8), ymax = PcxSigned16(m_header + 10);
  m_width = xmax - xmin + 1;
  m_height = ymax - ymin + 1;
  if (m_header[0] != kManufacturer || m_header[2] != kRunLength) return 0;
  m_colors = ColorsOf(m_header[3], m_header[65]);
  const uint8_t version = m_header[1];
  m_defaultPalette = version == 0 || version == 3 || m_colors == 2;
  // A window whose far corner lies before its near one holds no image.
  if (m_width <= 0 || m_height <= 0 || PcxUnsigned16(m_header + 66) == 0) return 0;
  // 256 colours need the palette at the end of the file, so versions 0 and 3, which take the
  // default palette, are refused at that depth.
  return m_colors != 0 && !(m_colors == 256 && m_defaultPalette) ? 1 : 0;
}

int CPcxImport::NextInputByte() {
  if (m_inputAt == m_inputFill) {
    m_inputFill = m_reader->ReadAt(m_inputOffset, m_input.data(), kPcxInputBytes);
    m_inputOffset += m_inputFill;
    m_inputAt = 0;
    if (m_inputFill == 0) return -1;
  }
  return m_input[m_inputAt++];
}

bool CPcxImport::ExpandLine() {
  size_t at = 0;
  while (at < m_line.size()) {
    const int byte = NextInputByte();
    if (byte < 0) return false;
    if (byte < 0xC0) {
      m_line[at++] = static_cast<uint8_t>(byte);
      continue;
    }
    // The low six bits are the count: C5 03 writes 3 five times. A pixel byte of C0 or above must
    // itself be coded as a run, C1 and then the byte.
    const size_t count = byte & 0x3F;
    const int value = NextInputByte();
    // A run may not cross the line's end; the check comes before the memset because it also keeps
    // the write inside m_line.
    if (value < 0 || count > m_line.size() - at) return false;
    std::memset(m_line.data() + at, value, count);
    at += count;
  }
  return true;
}

int CPcxImport::Load(CImageReader &reader, HDC) {
  m_reader = &reader;
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1) return 1;
  if (m_colors == 256) {
    uint8_t palette[kTrailingPalette];
    if (reader.Length() < kHeaderBytes + kTrailingPalette ||
        reader.ReadAt(reader.Length() - kTrailingPalette, palette, kTrailingPalette) != kTrailingPalette ||
        palette[0] != kPaletteMark)
      return 1;
    for (int i = 0; i < 256; ++i) m_table[i] = RGBQUAD{palette[3 * i + 3], palette[3 * i + 2], palette[3 * i + 1], 0};
  } else if (m_colors == 2) {
    m_table[0] = RGBQUAD{0, 0, 0, 0};
    m_table[1] = RGBQUAD{255, 255, 255, 0};
  } else {
    const uint8_t(*defaults)[3] = m_colors == 16 ? kPcxDefault16 : kPcxDefault4;
    for (int i = 0; i < m_colors; ++i) {
      const uint8_t *c = m_defaultPalette ? defaults[i] : m_header + 16 + 3 * i;
      m_table[i] = RGBQUAD{c[2], c[1], c[0], 0};
    }
  }
  const int planes = m_header[65];
  const size_t bytesPerLine = PcxUnsigned16(m_header + 66);
  // The 2-bit pixels are widened to 4 bits, while the colour table still has just four entries.
  const int bitCount = m_colors == 2 ? 1 : m_colors == 256 ? 8 : 4;
  const size_t stride = DibRowBytes(bitCount, m_width);
  const uint64_t size = sizeof(BITMAPINFOHEADER) + 4ull * m_colors + static_cast<uint64_t>(stride) * m_height;
  if (!WithinBitmapCap(m_width, m_height)) return 1;
  // A run of two bytes repeats a byte at most 63 times: the file must be
  // able to hold the lines it declares before they get room.
  const uint64_t data = reader.Length() > static_cast<int64_t>(kHeaderBytes) ? static_cast<uint64_t>(reader.Length()) - kHeaderBytes : 0;
  if (!WithinPixelLimit(m_width, m_height) ||
      static_cast<uint64_t>(bytesPerLine) * planes * m_height > data * kPcxBytesPerDataByte)
    return 1;
  m_line.assign(bytesPerLine * planes, 0);
  m_input.assign(kPcxInputBytes, 0);
  m_inputOffset = kHeaderBytes;
  m_inputFill = m_inputAt = 0;
  HGLOBAL block = AllocImageBlock(size);
  if (!block) return 1;
  auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = m_width;
  header->biHeight = m_height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bitCount);
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(stride * m_height);
  header->biClrUsed = header->biClrImportant = static_cast<DWORD>(m_colors);
  std::memcpy(header + 1, m_table, 4ull * m_colors);
  uint8_t *bits = reinterpret_cast<uint8_t *>(header + 1) + 4ull * m_colors;
  bool decoded = true;
  for (int y = 0; y < m_height && decoded; ++y) {
    decoded = ExpandLine();
    uint8_t *row = bits + static_cast<size_t>(m_height - 1 - y) * stride;
    if (m_colors == 2 || m_colors == 256) {
      const size_t needed = m_colors == 2 ? (static_cast<size_t>(m_width) + 7) / 8 : static_cast<size_t>(m_width);
      std::memcpy(row, m_line.data(), std::min(needed, m_line.size()));
    } else if (m_colors == 16) {
      // Bit p of the pixel comes from plane p: for x = 9, bit 6 of byte 1 in each plane. The bound
      // on x / 8 stops a short line from running on into the next plane.
      for (int x = 0; x < m_width && static_cast<size_t>(x / 8) < bytesPerLine; ++x) {
        int pixel = 0;
        for (int p = 0; p < 4; ++p) pixel |= ((m_line[p * bytesPerLine + x / 8] >> (7 - (x & 7))) & 1) << p;
        row[x / 2] |= static_cast<uint8_t>((x & 1) ? pixel : pixel << 4);
      }
    } else {
      // x = 5 reads byte 1 with a shift of 4, so E4 gives 2, stored in the low half of row[2].
      for (int x = 0; x < m_width && static_cast<size_t>(x / 4) < bytesPerLine; ++x) {
        const int pixel = (m_line[x / 4] >> (6 - 2 * (x & 3))) & 3;
        row[x / 2] |= static_cast<uint8_t>((x & 1) ? pixel : pixel << 4);
      }
    }
  }
  GlobalUnlock(block);
  m_line.clear();
  m_input.clear();
  if (!decoded) {
    GlobalFree(block);
    return 1;
  }
  // Reached only when every line has decoded; the failure exits above return before the viewer's
  // present image is touched.
  FreeImage();
  AdoptDib(block);
  return 0;
}
