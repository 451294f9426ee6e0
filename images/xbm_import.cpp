// CXbmImport: the defines and the array declaration read line by line, the
// numbers after it read one at a time.
#include "images/xbm_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "images/image_reader.h"
#include "images/picture_bounds.h"
#include "platform/win32/gdi/dib.h"

namespace {
// Turns XBM text into a 1-bit DIB in two stages that share one read position. ReadHeader takes the
// text by lines up to an array declaration, which leaves the position at the numbers and m_words
// telling their size. Load runs ReadHeader afresh, then reads the numbers one by one into
// m_pixels, top row first. Only when all are there is the DIB block allocated and filled, with the
// order of rows and of bits reversed. The reader is borrowed, and is used only during these two
// calls.
constexpr uint32_t kXbmLineBytes = 255;
constexpr uint32_t kXbmNumberBytes = 256;
constexpr int kXbmNameLength = 255;
// The shortest number the bits hold: "x", a digit and a separator.
constexpr uint64_t kShortestXbmNumber = 3;

// A width or height defined in the file; 0 (refused) for a text that is no
// number or one too large for a picture, which must not wrap to a small one.
int DefinedSize(const char *text) {
  // strtoll sets errno only on failure, so an ERANGE left from earlier would refuse a good number.
  // The range test must precede the cast: 4294967304 cut to 32 bits would pass as 8.
  errno = 0;
  char *end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || value <= 0 || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What follows the last "_" of a name, or the whole name.
const char *LastPart(const char *name) {
  const char *underscore = std::strrchr(name, '_');
  return underscore ? underscore + 1 : name;
}

// Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40 and finally 0x80. XBM keeps
// the leftmost pixel in the lowest bit, a DIB in the highest.
uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// True when the whole line is the declaration with a name in `name`.
bool MatchesDeclaration(const std::string &line, const char *type, char *name) {
  const std::string format = std::string("static ") + type + " %255s = {%n";
  // sscanf does not count %n in its result, so `consumed` alone shows that the text after the
  // name, "= {", matched too.
  int consumed = -1;
  return std::sscanf(line.c_str(), format.c_str(), name, &consumed) == 1 && consumed > 0;
}
}  // namespace

void CXbmImport::FreeImage() {
  m_pixels.clear();
  m_pixels.shrink_to_fit();
  CImageViewer::FreeImage();
}

bool CXbmImport::ReadLine(std::string &line) {
  char buffer[kXbmLineBytes];
  const uint32_t got = m_reader->ReadAt(m_position, buffer, kXbmLineBytes);
  line.assign(buffer, got);
  size_t consumed = 0;
  const size_t feed = line.find('\n');
  if (feed != std::string::npos) {
    line.resize(feed);
    ++consumed;
  }
  const size_t ret = line.find('\r');
  if (ret != std::string::npos) {
    line.resize(ret);
    ++consumed;
  }
  if (line.empty()) return false;
  // The line ends cut off above still count: "#define logo_width 10" with CR LF moves the position
  // by 21 + 2 bytes. A line without an end in the 255 bytes read is handed out in pieces.
  m_position += static_cast<int64_t>(line.size() + consumed);
  return true;
}

bool CXbmImport::ReadNumber(unsigned &value) {
  char buffer[kXbmNumberBytes];
  const uint32_t got = m_reader->ReadAt(m_position, buffer, kXbmNumberBytes);
  uint32_t at = 0;
  while (at < got && buffer[at] != 'x' && buffer[at] != 'X') ++at;
  if (at == got) return false;
  ++at;
  value = 0;
  int digits = 0;
  for (; at < got; ++at) {
    const int digit = HexDigit(static_cast<unsigned char>(buffer[at]));
    if (digit < 0) {
      if (digits == 0) return false;
      // Steps over the separator as well: in "0x01, 0x02" the "x" is at 1 and the comma at 4, so
      // the position moves by 5.
      m_position += at + 1;
      return true;
    }
    value = (value << 4 | static_cast<unsigned>(digit)) & 0xFFFFu;
    ++digits;
  }
  // Digits that run to the end of the bytes read are refused, since without a separator the number
  // may be incomplete.
  return false;
}

int CXbmImport::ReadHeader(CImageReader &reader) {
  m_pixels.clear();
  m_reader = &reader;
  m_position = 0;
  m_width = m_height = 0;
  std::string line;
  char name[kXbmNameLength + 1];
  while (ReadLine(line)) {
    char number[kXbmNameLength + 1];
    if (std::sscanf(line.c_str(), "#define %255s %255s", name, number) == 2) {
      const int value = DefinedSize(number);
      if (std::strcmp(LastPart(name), "width") == 0) m_width = value;
      else if (std::strcmp(LastPart(name), "height") == 0) m_height = value;
      continue;
    }
    if (MatchesDeclaration(line, "unsigned char", name) || MatchesDeclaration(line, "char", name)) {
      m_words = false;
    } else if (MatchesDeclaration(line, "unsigned short", name) || MatchesDeclaration(line, "short", name)) {
      m_words = true;
    } else {
      continue;
    }
    // The first array declaration decides: the sizes must be known by now, and a name such as
    // "logo_data[]" ends the search with 0.
    return std::strcmp(LastPart(name), "bits[]") == 0 && m_width > 0 && m_height > 0 &&
                   WithinBitmapCap(m_width, m_height)
               ? 1
               : 0;
  }
  return 0;
}

int CXbmImport::Load(CImageReader &reader, HDC) {
  if (m_dib) return 0;
  if (ReadHeader(reader) != 1) return kLoadHeaderRefused;
  m_headerState = 1;
  m_rowBytes = (static_cast<size_t>(m_width) + 7) / 8;
  // A row of 16-bit words may hold one byte more than its pixels need.
  const size_t storedRow = m_words ? (static_cast<size_t>(m_width) + 15) / 16 * 2 : m_rowBytes;
  // Room for the bits only when the file can hold as many numbers.
  const uint64_t numbers = static_cast<uint64_t>(m_words ? storedRow / 2 : storedRow) * m_height;
  // A negative length must become 0 before the cast, or it would turn into a huge unsigned one and
  // pass the test below.
  const uint64_t length = static_cast<uint64_t>(std::max<int64_t>(reader.Length(), 0));
  if (!WithinPixelLimit(m_width, m_height) || numbers * kShortestXbmNumber > length) return kLoadNoData;
  m_pixels.assign(m_rowBytes * m_height, 0);
  for (int y = 0; y < m_height; ++y) {
    uint8_t *row = m_pixels.data() + m_rowBytes * y;
    for (size_t x = 0; x < storedRow;) {
      unsigned value = 0;
      if (!ReadNumber(value)) {
        m_pixels.clear();
        return kLoadNoData;
      }
      // The low byte holds the left pixels: 0x1234 gives 0x34, then 0x12. At 20 pixels a row has
      // two words but only 3 bytes are kept, so the second word's high byte is dropped.
      if (m_words) {
        if (x < m_rowBytes) row[x] = static_cast<uint8_t>(value);
        if (x + 1 < m_rowBytes) row[x + 1] = static_cast<uint8_t>(value >> 8);
        x += 2;
      } else {
        row[x++] = static_cast<uint8_t>(value);
      }
    }
  }
  const size_t stride = DibRowBytes(1, m_width);
  HGLOBAL block = AllocImageBlock(sizeof(BITMAPINFOHEADER) + 8 + static_cast<uint64_t>(stride) * m_height);
  if (!block) {
    m_pixels.clear();
    return kLoadNoMemory;
  }
  auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = m_width;
  header->biHeight = m_height;
  header->biPlanes = 1;
  header->biBitCount = 1;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(stride * m_height);
  header->biClrUsed = header->biClrImportant = 2;
  auto *table = reinterpret_cast<RGBQUAD *>(header + 1);
  table[0] = RGBQUAD{255, 255, 255, 0};
  table[1] = RGBQUAD{0, 0, 0, 0};
  uint8_t *bits = reinterpret_cast<uint8_t *>(table + 2);
  // A positive biHeight means bottom-up rows: with a height of 3, DIB row 0 comes from XBM row 2.
  for (int y = 0; y < m_height; ++y) {
    const uint8_t *source = m_pixels.data() + m_rowBytes * (m_height - 1 - y);
    uint8_t *row = bits + stride * y;
    for (size_t x = 0; x < m_rowBytes; ++x) row[x] = ReverseBits(source[x]);
  }
  GlobalUnlock(block);
  // Calls the base version by name, because the override would also empty m_pixels.
  CImageViewer::FreeImage();
  AdoptDib(block);
  return 0;
}
