// The XBM writer. XBM 1 bits are black: a pixel becomes a 1 bit when its
// colour entry is the darker of the two, so the system's monochrome copies
// (entry 0 black) and XBMs read back (entry 0 white) both keep their
// picture. Each byte is written as "0x%02x" because the reader skips to an
// "x" before every number.
#include "images/xbm_export.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/file_name.h"
#include "foundation/locale.h"
#include "foundation/runtime_error.h"
#include "images/image_output.h"
#include "images/image_viewer.h"
#include "platform/win32/kernel/file_management.h"

namespace {

constexpr int kXbmNoMemoryError = 107;
constexpr size_t kXbmIdentifierLength = 16;

uint8_t ReverseXbmBits(uint8_t byte) {
  byte = static_cast<uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
  byte = static_cast<uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
  return static_cast<uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

// The file name without folder and extension, each of " ,/+=;[]." made "_".
std::string XbmIdentifier(const char *name) {
  char part[CFileName::kMaxLength + 1];
  std::snprintf(part, sizeof part, "%s", GetFileNamePart(name));
  StripFileExtension(part);
  for (char *c = part; *c; ++c)
    if (std::strchr(" ,/+=;[].", *c)) *c = '_';
  part[std::min(std::strlen(part), kXbmIdentifierLength)] = '\0';
  LocaleAnsiToNative(part);
  return part;
}

unsigned XbmLuminance(const RGBQUAD &c) { return 299u * c.rgbRed + 587u * c.rgbGreen + 114u * c.rgbBlue; }

}  // namespace

int WriteDibAsXbm(const BITMAPINFOHEADER *dib, const char *name, bool createNew) {
  if (!dib || dib->biBitCount != 1 || dib->biWidth <= 0 || dib->biHeight <= 0) return 0;
  const int width = dib->biWidth, height = dib->biHeight;
  const auto *table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const uint8_t *>(dib) + dib->biSize);
  const uint32_t entries = DibColorEntries(*dib);
  const uint8_t *bits = reinterpret_cast<const uint8_t *>(table) + 4 * entries;
  // Set DIB bits are entry 1; they are black when entry 1 is the darker one
  // (a table of one entry leaves entry 1 black).
  const bool setBitsAreBlack = entries < 2 || XbmLuminance(table[1]) < XbmLuminance(table[0]);
  const size_t stride = DibRowBytes(1, width);
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  const std::string identifier = XbmIdentifier(name);

  CImageOutputFile file;
  if (!file.Create(name, createNew)) return 0;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[rowBytes * height]);
  if (!buffer) {
    file.Abort();
    DeleteFileA(name);
    RaiseError(kXbmNoMemoryError);
    return 0;
  }
  for (int row = 0; row < height; ++row) {
    const uint8_t *in = bits + stride * static_cast<size_t>(row);
    uint8_t *out = buffer.get() + rowBytes * static_cast<size_t>(height - 1 - row);
    for (size_t i = 0; i < rowBytes; ++i) {
      const uint8_t reversed = ReverseXbmBits(in[i]);
      out[i] = setBitsAreBlack ? reversed : static_cast<uint8_t>(~reversed);
    }
  }
  std::string text = "#define " + identifier + "_width " + std::to_string(width) + "\n#define " + identifier +
                     "_height " + std::to_string(height) + "\nstatic char " + identifier + "_bits[] = {\n";
  const size_t total = rowBytes * height;
  for (size_t i = 0; i < total; ++i) {
    char number[16];
    const char *after = i + 1 == total ? "};\n" : (i % 12 == 11 ? ",\n" : ", ");
    std::snprintf(number, sizeof number, "%s0x%02x%s", i % 12 == 0 ? "   " : "", buffer[i], after);
    text += number;
  }
  text += "\n";
  bool written = WriteInChunks(file, text.data(), text.size()) == text.size();
  try {
    file.Close();
  } catch (CException &) {
    file.Abort();
    written = false;
  }
  if (!written) DeleteFileA(name);
  return written ? 1 : 0;
}
