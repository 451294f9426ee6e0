// CTifImport: the header and first directory, then the strips by
// compression into the raster base's DIB.
#include "images/tif_import.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "images/ccitt_codes.h"
#include "images/image_reader.h"
#include "images/picture_bounds.h"
#include "platform/win32/gdi/dib.h"

namespace {
// Reads a TIFF's first directory into members and then turns its strips into the rows of a DIB.
// ReadHeader walks the directory through HandleEntry and returns 1 for a combination of depth,
// compression and photometric kind that the decoders can take. Load builds the palette and the
// DIB, seeks to a strip and passes it to the decoder for the compression. The decoders share the
// reader's position and fetch their target rows with NextRow, while UndoDifferencing finds the
// same rows by index, so strips must be decoded in directory order. A strip that fails drops the
// whole DIB.
enum TiffTag : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kResolutionUnit = 296,
  kPredictor = 317,
  kColorMap = 320,
};
constexpr uint16_t kTypeShort = 3;
constexpr uint32_t kCompressionNone = 1, kCompressionHuffman = 2, kCompressionLzw = 5, kCompressionPackBits = 32773;

// The most row bytes one byte of a strip can give: a PackBits run of two
// bytes repeats one 128 times; an LZW code of at least 9 bits gives at most
// 4096 bytes; a modified-Huffman code of at least 2 bits covers at most 2560
// pixels (320 bytes).
uint64_t RowBytesPerDataByte(uint32_t compression) {
  switch (compression) {
    case kCompressionPackBits: return 64;
    case kCompressionLzw: return 4096 * 8 / 9;
    // Four 2-bit codes fit in one byte, so the bound is 4 * 320 = 1280 row bytes.
    case kCompressionHuffman: return 320 * 4;
    default: return 1;
  }
}
constexpr uint32_t kWhiteIsZero = 0, kBlackIsZero = 1, kPaletteColor = 3;
constexpr uint32_t kPackBitsChunk = 8192;

// Codes by colour, keyed by length and bits.
const std::map<uint32_t, uint16_t> &HuffmanCodes(bool black) {
  static const auto build = [](const CcittCode *codes, int count) {
    std::map<uint32_t, uint16_t> map;
    // The length is part of the key because leading zeros count: 011 and 0011 both have the value
    // 3, but get the keys 0x30003 and 0x40003.
    for (int i = 0; i < count; ++i) map[static_cast<uint32_t>(codes[i].length) << 16 | codes[i].bits] = codes[i].run;
    return map;
  };
  static const std::map<uint32_t, uint16_t> white = build(kCcittWhiteCodes, kCcittWhiteCount);
  static const std::map<uint32_t, uint16_t> blackCodes = build(kCcittBlackCodes, kCcittBlackCount);
  return black ? blackCodes : white;
}
// Bounds the search for a code: a row whose next 13 bits match nothing is given up as corrupt.
constexpr int kLongestCode = 13;
}  // namespace

// Puts the bytes together as little-endian and swaps when the file is not: 00 2A gives 0x2A00
// first and 0x002A after the swap.
uint16_t CTifImport::Get16(const uint8_t *p) const {
  const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
  return m_bigEndian ? Swap16(v) : v;
}

uint32_t CTifImport::Get32(const uint8_t *p) const {
  // The top byte is made unsigned before its shift, since a value of 0x80 or more would otherwise
  // reach the sign bit of an int.
  const uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  return m_bigEndian ? Swap32(v) : v;
}

uint32_t CTifImport::EntryValue(const Entry &entry) const {
  // A SHORT lies in the first two bytes in either byte order. A big-endian 8, stored as 00 08 00
  // 00, would come out of Get32 as 0x80000.
  return entry.type == kTypeShort ? Get16(entry.value) : Get32(entry.value);
}

bool CTifImport::ReadAtOffset(uint32_t offset, void *buffer, uint32_t count) {
  // The directory loop reads its entries one after another, so the position is put back even when
  // the read failed.
  const int64_t back = Seek(0, 1);
  Seek(offset, 0);
  const bool read = Read(buffer, count) == count;
  Seek(back, 0);
  return read;
}

// False makes ReadHeader refuse the whole file; tags without a case are passed over with true.
bool CTifImport::HandleEntry(const Entry &entry) {
  const uint32_t value = EntryValue(entry);
  switch (entry.tag) {
    case kImageWidth: m_imageWidth = value; return true;
    case kImageLength: m_imageHeight = value; return true;
    case kBitsPerSample:
      // With three 16-bit values the field would hold an offset to them and not a depth.
      if (entry.count != 1) return false;
      m_bitsPerSample = value;
      return true;
    case kCompression: m_compression = value; return true;
    case kPhotometric: m_photometric = value; return true;
    case kFillOrder: return value == 1;
    case kSamplesPerPixel: return value == 1;
    case kPlanarConfiguration: return value == 1;
    case kRowsPerStrip: m_rowsPerStrip = value; return true;
    case kResolutionUnit: return true;
    case kPredictor: m_predictor = value; return true;
    case kXResolution:
    case kYResolution: {
      uint8_t rational[8];
      // The resolution is not kept, but a file whose eight bytes cannot be read is refused.
      return ReadAtOffset(Get32(entry.value), rational, sizeof rational);
    }
    case kStripOffsets: {
      // The count comes from the file and sizes the two vectors below, so it is bounded before
      // either is allocated; this also keeps count * size from overflowing.
      if (entry.count < 1 || entry.count > kMaxStrips) return false;
      const bool shorts = entry.type == kTypeShort;
      const uint32_t size = shorts ? 2 : 4;
      std::vector<uint8_t> values(static_cast<size_t>(entry.count) * size);
      // Values that fit in four bytes stand in the entry itself: two SHORTs or one LONG. Anything
      // longer is found at the offset the entry holds.
      if (entry.count * size <= 4) std::memcpy(values.data(), entry.value, values.size());
      else if (!ReadAtOffset(Get32(entry.value), values.data(), static_cast<uint32_t>(values.size()))) return false;
      m_stripOffsets.resize(entry.count);
      for (uint32_t i = 0; i < entry.count; ++i)
        m_stripOffsets[i] = shorts ? Get16(values.data() + 2 * i) : Get32(values.data() + 4 * i);
      return true;
    }
    case kColorMap: {
      // A map needs 3 * 2^bits values, 48 for 4 bits and 768 for 8. The depth must already be
      // known here, which holds when tags come in ascending order. A skipped map leaves
      // m_hasColorMap false, and ReadHeader then refuses a palette image.
      if (entry.count <= 5 || entry.count > 768 || m_bitsPerSample > 8 || entry.count != 3u << m_bitsPerSample)
        return true;  // skipped
      std::vector<uint8_t> map(entry.count * 2);
      if (!ReadAtOffset(Get32(entry.value), map.data(), static_cast<uint32_t>(map.size()))) return false;
      const uint32_t colors = entry.count / 3;
      for (uint32_t i = 0; i < colors; ++i) {
        // The map holds the reds of all colours, then the greens, then the blues. With 16 colours
        // the green of colour 2 is value 1 * 16 + 2 = 18. The 16-bit component is scaled to 0..255
        // before the lookup, so 32768 becomes 127.
        auto component = [&](uint32_t plane) {
          return m_componentMap[Get16(map.data() + 2 * (plane * colors + i)) * 255u / 65535u];
        };
        // RGBQUAD begins with blue, hence the planes in reverse.
        m_colorMap[i] = RGBQUAD{component(2), component(1), component(0), 0};
      }
      m_hasColorMap = true;
      return true;
    }
    default: return true;
  }
}

// Returns 1 when Load can decode the image, else 0. Everything an earlier file set is reset first,
// and the values given here stand for tags the directory leaves out.
int CTifImport::ReadHeader(CImageReader &reader) {
  m_reader = &reader;
  Seek(0, 0);
  m_stripOffsets.clear();
  m_hasColorMap = false;
  m_error = false;
  m_bitsPerSample = 1;
  m_imageWidth = m_imageHeight = 0;
  m_compression = 1;
  m_photometric = 1;
  m_rowsPerStrip = 32767;
  m_predictor = 1;
  uint8_t head[8];
  if (Read(head, 8) != 8) return 0;
  if (head[0] == 'I' && head[1] == 'I') m_bigEndian = false;
  else if (head[0] == 'M' && head[1] == 'M') m_bigEndian = true;
  else return 0;
  if (Get16(head + 2) != 42) return 0;
  Seek(Get32(head + 4), 0);
  uint8_t countBytes[2];
  if (Read(countBytes, 2) != 2) return 0;
  const uint16_t count = Get16(countBytes);
  for (uint16_t i = 0; i < count && !m_error; ++i) {
    uint8_t raw[12];
    // A directory cut short ends the loop without an error; the entries read so far are judged by
    // the check below.
    if (Read(raw, 12) != 12) break;
    Entry entry;
    entry.tag = Get16(raw);
    entry.type = Get16(raw + 2);
    entry.count = Get32(raw + 4);
    std::memcpy(entry.value, raw + 8, 4);
    m_error = !HandleEntry(entry);
  }
  // The tags hold unsigned 32-bit values, so they are capped to keep the int sizes from going
  // negative.
  m_width = static_cast<int>(std::min<uint32_t>(m_imageWidth, INT32_MAX));
  m_height = static_cast<int>(std::min<uint32_t>(m_imageHeight, INT32_MAX));
  const uint32_t bits = m_bitsPerSample;
  const bool supported =
      !m_error && m_imageWidth && m_imageHeight && WithinBitmapCap(m_imageWidth, m_imageHeight) &&
      (bits == 1 || bits == 4 || bits == 8) &&
      (m_compression == kCompressionNone || m_compression == kCompressionLzw || m_compression == kCompressionPackBits ||
       (m_compression == kCompressionHuffman && bits == 1)) &&
      !m_stripOffsets.empty() && m_rowsPerStrip != 0 &&
      // Differences are undone for 8-bit samples; any other prediction would
      // show the differences themselves.
      (m_predictor == 1 || (m_predictor == 2 && bits == 8)) &&
      (m_photometric == kWhiteIsZero || m_photometric == kBlackIsZero || (m_photometric == kPaletteColor && m_hasColorMap));
  if (!supported) {
    m_stripOffsets.clear();
    return 0;
  }
  // Rows end on a whole byte: 10 pixels take 2 bytes at 1 bit, and 5 pixels take 3 bytes at 4
  // bits.
  m_rowBytes = bits == 1 ? (m_imageWidth + 7) / 8 : bits == 4 ? (m_imageWidth + 1) / 2 : m_imageWidth;
  // The file must be able to hold the rows it declares before they get room.
  const uint64_t length = static_cast<uint64_t>(std::max<int64_t>(reader.Length(), 0));
  // The product is taken in 64 bits. A PackBits file of 1000 bytes may declare at most 64000 row
  // bytes.
  if (!WithinPixelLimit(m_imageWidth, m_imageHeight) ||
      static_cast<uint64_t>(m_rowBytes) * m_imageHeight > length * RowBytesPerDataByte(m_compression)) {
    m_stripOffsets.clear();
    return 0;
  }
  return 1;
}

bool CTifImport::DecodePlainRows(int rows) {
  for (int i = 0; i < rows; ++i) {
    uint8_t *row = NextRow();
    if (!row || Read(row, static_cast<uint32_t>(m_rowBytes)) != m_rowBytes) return false;
  }
  return true;
}

// A control byte of 0 to 127 is followed by that many bytes plus one to copy, and -1 to -127 by
// one byte to repeat. A run that would pass the row's end fails the strip, so packets cannot
// continue into the next row.
bool CTifImport::DecodePackBitsRows(int rows) {
  for (int i = 0; i < rows; ++i) {
    uint8_t *row = NextRow();
    if (!row) return false;
    size_t at = 0;
    while (at < m_rowBytes) {
      const int control = ReadChunkByte();
      if (control < 0) return false;
      const int n = static_cast<int8_t>(control);
      if (n >= 0) {
        if (static_cast<size_t>(n) + 1 > m_rowBytes - at) return false;
        for (int k = 0; k <= n; ++k) {
          const int byte = ReadChunkByte();
          if (byte < 0) return false;
          row[at++] = static_cast<uint8_t>(byte);
        }
      } else if (n != -128) {
        const int byte = ReadChunkByte();
        if (byte < 0 || static_cast<size_t>(1 - n) > m_rowBytes - at) return false;
        std::memset(row + at, byte, 1 - n);
        at += 1 - n;
      }
    }
  }
  return true;
}

bool CTifImport::DecodeHuffmanRows(int rows) {
  for (int i = 0; i < rows; ++i) {
    uint8_t *row = NextRow();
    if (!row) return false;
    // Each row starts on a byte of its own.
    int current = 0, bitsLeft = 0;
    // Hands out bits from the highest down, fetching a byte when the last is used up; -1 means the
    // data ended.
    auto nextBit = [&]() -> int {
      if (bitsLeft == 0) {
        current = ReadChunkByte();
        if (current < 0) return -1;
        bitsLeft = 8;
      }
      --bitsLeft;
      return (current >> bitsLeft) & 1;
    };
    uint32_t x = 0;
    // A row starts with a white run, which has length 0 when its first pixel is black.
    bool black = false;
    while (x < m_imageWidth) {
      uint32_t run = 0;
      // Codes of 64 and more add to the run until one below 64 ends it: 200 pixels come as 192 and
      // then 8.
      for (;;) {
        uint32_t code = 0;
        int length = 0;
        const std::map<uint32_t, uint16_t> &codes = HuffmanCodes(black);
        std::map<uint32_t, uint16_t>::const_iterator found = codes.end();
        while (found == codes.end()) {
          if (length == kLongestCode) return false;
          const int bit = nextBit();
          if (bit < 0) return false;
          code = code << 1 | static_cast<uint32_t>(bit);
          ++length;
          found = codes.find(static_cast<uint32_t>(length) << 16 | code);
        }
        run += found->second;
        if (found->second < 64) break;
      }
      // x does not pass the width, so the subtraction cannot wrap, and the run is checked before
      // any bit is written.
      if (run > m_imageWidth - x) return false;
      // White runs leave the row's bits as NextRow gave them. A black pixel at x = 10 sets 0x20 in
      // byte 1.
      if (black)
        for (uint32_t k = x; k < x + run; ++k) row[k / 8] |= static_cast<uint8_t>(0x80 >> (k & 7));
      x += run;
      black = !black;
    }
  }
  return true;
}

// Each byte becomes the running sum modulo 256, so the order must be left to right: 10, 5, 250
// becomes 10, 15, 9.
void CTifImport::UndoDifferencing(int firstRow, int rows) {
  for (int y = firstRow; y < firstRow + rows; ++y) {
    uint8_t *row = RowAt(y);
    for (size_t x = 1; row && x < m_rowBytes; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
  }
}

// Returns 0 on success and 1 on failure; the header is read here unless the state says it was
// accepted already.
int CTifImport::Load(CImageReader &reader, HDC) {
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1) return 1;
  m_reader = &reader;
  const int bits = static_cast<int>(m_bitsPerSample);
  const int colors = 1 << bits;
  if (m_photometric == kPaletteColor) {
    std::memcpy(m_palette256, m_colorMap, sizeof m_colorMap);
  } else {
    for (int i = 0; i < colors; ++i) {
      // Spreads the levels over 0..255: at 4 bits level 5 gives 5 * 255 / 15 = 85.
      const uint8_t grey = m_componentMap[i * 255 / (colors - 1)];
      const uint8_t shown = m_photometric == kWhiteIsZero ? static_cast<uint8_t>(255 - grey) : grey;
      m_palette256[i] = RGBQUAD{shown, shown, shown, 0};
    }
  }
  bool decoded = CreateDib(bits, colors, m_width, m_height) != nullptr;
  int rowsLeft = m_height;
  for (size_t strip = 0; decoded && strip < m_stripOffsets.size() && rowsLeft > 0; ++strip) {
    // The last strip may be shorter: 10 rows in strips of 4 decode as 4, 4 and 2.
    const int rows = static_cast<int>(std::min<uint32_t>(m_rowsPerStrip, static_cast<uint32_t>(rowsLeft)));
    if (m_stripOffsets[strip] >= static_cast<uint32_t>(reader.Length()) || Seek(m_stripOffsets[strip], 0) != m_stripOffsets[strip]) {
      decoded = false;
      break;
    }
    switch (m_compression) {
      case kCompressionNone: decoded = DecodePlainRows(rows); break;
      case kCompressionPackBits: decoded = DecodePackBitsRows(rows); break;
      case kCompressionHuffman: decoded = DecodeHuffmanRows(rows); break;
      case kCompressionLzw: decoded = DecodeTiff(static_cast<int>(m_rowBytes), rows) == kDone; break;
      default: decoded = false;
    }
    // Must come before rowsLeft goes down, because the strip's first row is worked out from it.
    if (decoded && m_predictor == 2) UndoDifferencing(m_height - rowsLeft, rows);
    rowsLeft -= rows;
  }
  m_stripOffsets.clear();
  if (!decoded) {
    FreeBuiltDib();
    return 1;
  }
  AdoptBuiltDib();
  return 0;
}
