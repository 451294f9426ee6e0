// Reading and writing DIB rows. The header is checked before anything else:
// a width, height, depth or table that does not fit what it describes is
// refused, and decoding never reads past the size it is given.
#include <cstring>

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"

namespace {

// Turns a caller's BITMAPINFO into a checked DibFormat, then uses that format to convert rows both
// ways between stored bits and 0xRRGGBB pixels. ParseDibHeader has to come first, because decoding
// and encoding take the stride, masks and colour table from its result without checking them
// again. Pixels in memory run top row first whichever way the DIB stores its rows. Depths up to 8
// bits go through the colour table, 16 and 32 bits through the masks, and 24 bits are moved byte
// by byte.
struct Channel {
  int shift = 0;
  int width = 0;
};

// Counts the zero bits below the mask, then the run of ones: 0x7C00 gives shift 10, width 5. An
// empty mask has to return early, since the first loop would never find a set bit.
Channel ChannelOf(uint32_t mask) {
  Channel c;
  if (!mask) return c;
  while (!(mask & 1)) mask >>= 1, ++c.shift;
  while (mask & 1) mask >>= 1, ++c.width;
  return c;
}

// A channel's value widened to eight bits by repeating its top bits.
uint32_t Widen(uint32_t value, int width) {
  if (width == 0) return 0;
  if (width >= 8) return (value >> (width - 8)) & 0xFF;
  // Five bits of value 16 become 0x80, then 0x80 | 0x04 = 0x84. Full scale stays full scale: 31
  // becomes 0xF8 | 0x07 = 0xFF, where a plain shift would stop at 0xF8.
  uint32_t result = value << (8 - width);
  for (int filled = width; filled < 8; filled += width) result |= result >> width;
  return result & 0xFF;
}

// Undoes Widen by keeping the top bits, so 0x84 at width 5 gives 16 again. Channels wider than
// eight bits get zeros in their low bits.
uint32_t Narrow(uint32_t byte, int width) {
  if (width == 0) return 0;
  if (width >= 8) return byte << (width - 8);
  return byte >> (8 - width);
}

uint32_t ReadMasked(uint32_t value, const uint32_t masks[3]) {
  uint32_t pixel = 0;
  for (int i = 0; i < 3; ++i) {
    Channel c = ChannelOf(masks[i]);
    // Masks come in red, green, blue order, so shifting eight bits per round leaves red on top. A
    // channel with an empty mask reads as 0.
    pixel = (pixel << 8) | Widen((value & masks[i]) >> c.shift, c.width);
  }
  return pixel;
}

uint32_t WriteMasked(uint32_t pixel, const uint32_t masks[3]) {
  uint32_t value = 0;
  for (int i = 0; i < 3; ++i) {
    Channel c = ChannelOf(masks[i]);
    value |= (Narrow((pixel >> (16 - 8 * i)) & 0xFF, c.width) << c.shift) & masks[i];
  }
  return value;
}

// A table may be shorter than its depth allows when biClrUsed is small, so an index past its end
// decodes to black instead of reading outside the vector.
uint32_t TableColor(const std::vector<uint32_t> &colors, unsigned index) {
  return index < colors.size() ? colors[index] : 0;
}

void DefaultMasks(DibFormat &format) {
  if (format.bitCount == 16) {
    format.masks[0] = 0x7C00, format.masks[1] = 0x03E0, format.masks[2] = 0x001F;
  } else {
    format.masks[0] = 0xFF0000, format.masks[1] = 0x00FF00, format.masks[2] = 0x0000FF;
  }
}

}  // namespace

// Counts four bytes a pixel whatever the DIB's depth, because decoding makes 32-bit pixels. 8192 x
// 8192 lands exactly on the cap and passes; 16384 x 16384 passes the side test but needs 1 GiB and
// fails. The cast comes before the multiplication so the product is formed in 64 bits.
bool WithinBitmapCap(long width, long height) {
  return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
         static_cast<unsigned long long>(width) * height * 4 <= kMaxBitmapBytes;
}

// Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which round up to 3
// units, or 12 bytes.
size_t DibStride(int width, int bitCount) {
  return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
}

std::optional<DibFormat> ParseDibHeader(const BITMAPINFO *info, UINT usage, const PaletteObject *palette) {
  if (!info) return std::nullopt;
  const BITMAPINFOHEADER &h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biPlanes != 1) return std::nullopt;
  DibFormat format;
  format.bitCount = h.biBitCount;
  format.compression = h.biCompression;
  // Must precede the negation below, as INT32_MIN has no positive counterpart in 32 bits.
  if (h.biHeight == INT32_MIN) return std::nullopt;
  format.width = h.biWidth;
  format.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  format.topDown = h.biHeight < 0;
  if (!WithinBitmapCap(format.width, format.height)) return std::nullopt;
  switch (format.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return std::nullopt;
  }
  bool rle = format.compression == BI_RLE8 || format.compression == BI_RLE4;
  if ((format.compression == BI_RLE8 && format.bitCount != 8) ||
      (format.compression == BI_RLE4 && format.bitCount != 4) ||
      (format.compression == BI_BITFIELDS && format.bitCount != 16 && format.bitCount != 32) ||
      format.compression > BI_BITFIELDS || (rle && format.topDown))
    return std::nullopt;
  format.stride = DibStride(format.width, format.bitCount);
  // For RLE this is just the header's claim, so DecodeDib takes the smaller of it and the buffer
  // size it is given.
  format.imageSize = rle ? h.biSizeImage : format.stride * format.height;
  const uint8_t *after = reinterpret_cast<const uint8_t *>(info) + h.biSize;
  format.headerSize = h.biSize;
  if (format.compression == BI_BITFIELDS) {
    // A plain header is followed by the three masks; the larger headers
    // hold them at the same place inside themselves.
    std::memcpy(format.masks, reinterpret_cast<const uint8_t *>(info) + sizeof(BITMAPINFOHEADER), 12);
    // `after` has to step over the masks here, or the colour data and headerSize would be off by
    // 12 bytes. Larger headers already count the masks in biSize.
    if (h.biSize == sizeof(BITMAPINFOHEADER)) format.headerSize += 12, after += 12;
    if (!format.masks[0] && !format.masks[1] && !format.masks[2]) return std::nullopt;
  } else if (format.bitCount >= 16) {
    DefaultMasks(format);
  }
  if (format.bitCount <= 8) {
    size_t count = size_t{1} << format.bitCount;
    // Zero means a full table, and a count above the depth's maximum is ignored: at 4 bits, 5
    // gives 5 entries, while 0 or 300 gives 16.
    if (h.biClrUsed && h.biClrUsed < count) count = h.biClrUsed;
    std::vector<PALETTEENTRY> defaults;
    if (usage == DIB_PAL_COLORS && !palette) defaults = DefaultPaletteEntries();
    const std::vector<PALETTEENTRY> &entries = palette ? palette->entries : defaults;
    for (size_t i = 0; i < count; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD index;
        // Copied out with memcpy because nothing guarantees the table's alignment.
        std::memcpy(&index, after + 2 * i, 2);
        const PALETTEENTRY e = index < entries.size() ? entries[index] : PALETTEENTRY{0, 0, 0, 0};
        format.colors.push_back((e.peRed << 16) | (e.peGreen << 8) | e.peBlue);
      } else {
        RGBQUAD q;
        std::memcpy(&q, after + 4 * i, 4);
        format.colors.push_back((q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue);
      }
    }
    format.headerSize += count * (usage == DIB_PAL_COLORS ? 2 : 4);
  }
  return format;
}

DecodedDib DecodeDib(const DibFormat &f, const uint8_t *bits, size_t size) {
  DecodedDib out;
  size_t count = static_cast<size_t>(f.width) * f.height;
  out.pixels.assign(count, 0);
  out.written.assign(count, 0);
  if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
    std::vector<uint8_t> indexes, written;
    DecodeRle(bits, std::min(size, f.imageSize), f.width, f.height, f.compression == BI_RLE4, indexes, written);
    for (int row = 0; row < f.height; ++row) {
      // The flip is unconditional because ParseDibHeader refuses top-down RLE.
      int y = f.height - 1 - row;
      for (int x = 0; x < f.width; ++x) {
        size_t from = static_cast<size_t>(row) * f.width + x, to = static_cast<size_t>(y) * f.width + x;
        out.pixels[to] = TableColor(f.colors, indexes[from]);
        out.written[to] = written[from];
      }
    }
    return out;
  }
  // Stops at the first row that does not fit whole. With a stride of 12 and 30 bytes, rows 0 and 1
  // decode; the rest stay black and unwritten.
  for (int row = 0; row < f.height && (row + 1) * f.stride <= size; ++row) {
    const uint8_t *p = bits + row * f.stride;
    int y = f.topDown ? row : f.height - 1 - row;
    uint32_t *pixels = out.pixels.data() + static_cast<size_t>(y) * f.width;
    std::memset(out.written.data() + static_cast<size_t>(y) * f.width, 1, f.width);
    for (int x = 0; x < f.width; ++x) {
      switch (f.bitCount) {
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
        // Four-bit pixels likewise put the even x in the high half.
        case 1: pixels[x] = TableColor(f.colors, (p[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: pixels[x] = TableColor(f.colors, (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF); break;
        case 8: pixels[x] = TableColor(f.colors, p[x]); break;
        case 16: pixels[x] = ReadMasked(p[2 * x] | (p[2 * x + 1] << 8), f.masks); break;
        case 24: pixels[x] = (p[3 * x + 2] << 16) | (p[3 * x + 1] << 8) | p[3 * x]; break;
        case 32: {
          uint32_t value;
          std::memcpy(&value, p + 4 * x, 4);
          pixels[x] = ReadMasked(value, f.masks);
          break;
        }
      }
    }
  }
  return out;
}

void EncodeDib(const DibFormat &f, const uint32_t *pixels, uint8_t *bits) {
  // No pixel masked to 24 bits can equal this, so the first one always gets a table search. After
  // that, runs of one colour reuse lastIndex.
  uint32_t lastPixel = 0xFFFFFFFF;
  int lastIndex = 0;
  for (int row = 0; row < f.height; ++row) {
    uint8_t *p = bits + row * f.stride;
    // The 1 and 4 bit cases OR into their bytes, so the row must start at zero; this also clears
    // the padding.
    std::memset(p, 0, f.stride);
    int y = f.topDown ? row : f.height - 1 - row;
    const uint32_t *source = pixels + static_cast<size_t>(y) * f.width;
    for (int x = 0; x < f.width; ++x) {
      uint32_t pixel = source[x] & 0xFFFFFF;
      if (f.bitCount <= 8 && pixel != lastPixel) lastPixel = pixel, lastIndex = NearestIndex(f.colors, pixel);
      switch (f.bitCount) {
        case 1: p[x >> 3] |= static_cast<uint8_t>((lastIndex & 1) << (7 - (x & 7))); break;
        case 4: p[x >> 1] |= static_cast<uint8_t>((lastIndex & 0xF) << ((x & 1) ? 0 : 4)); break;
        case 8: p[x] = static_cast<uint8_t>(lastIndex); break;
        case 16: {
          uint32_t value = WriteMasked(pixel, f.masks);
          p[2 * x] = value & 0xFF, p[2 * x + 1] = (value >> 8) & 0xFF;
          break;
        }
        case 24: p[3 * x] = pixel & 0xFF, p[3 * x + 1] = (pixel >> 8) & 0xFF, p[3 * x + 2] = pixel >> 16; break;
        case 32: {
          uint32_t value = WriteMasked(pixel, f.masks);
          std::memcpy(p + 4 * x, &value, 4);
          break;
        }
      }
    }
  }
}

int NearestIndex(const std::vector<uint32_t> &colors, uint32_t pixel) {
  int best = 0;
  // Negative means nothing has been compared yet, so the first entry is always taken. An empty
  // table returns 0. Against black and white, 0x808080 scores 49152 and 48387, so white wins.
  long bestDistance = -1;
  for (size_t i = 0; i < colors.size(); ++i) {
    long dr = static_cast<long>((colors[i] >> 16) & 0xFF) - ((pixel >> 16) & 0xFF);
    long dg = static_cast<long>((colors[i] >> 8) & 0xFF) - ((pixel >> 8) & 0xFF);
    long db = static_cast<long>(colors[i] & 0xFF) - (pixel & 0xFF);
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
    // An exact match can end the search: a later entry could at best tie, and ties keep the lower
    // index.
    if (distance == 0) break;
  }
  return best;
}

std::vector<RGBQUAD> DefaultColorTable(int bitCount) {
  auto quad = [](int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; };
  std::vector<RGBQUAD> table;
  if (bitCount == 1) return {quad(0, 0, 0), quad(255, 255, 255)};
  if (bitCount == 4) {
    static const int kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto &c : kVga) table.push_back(quad(c[0], c[1], c[2]));
    return table;
  }
  // Other depths get an empty table, which GetDIBits treats as failure for depths below 8.
  if (bitCount != 8) return table;
  // The default palette's first ten colours, then a 6 x 6 x 6 cube without
  // its eight corners (the palette holds those), then greys, then the
  // palette's last ten: 256 distinct colours.
  std::vector<PALETTEENTRY> system = DefaultPaletteEntries();
  for (int i = 0; i < 10; ++i) table.push_back(quad(system[i].peRed, system[i].peGreen, system[i].peBlue));
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        bool corner = (r % 5 == 0) && (g % 5 == 0) && (b % 5 == 0);
        if (!corner) table.push_back(quad(r * 51, g * 51, b * 51));
      }
  // The cube adds 216 - 8 = 208 colours to the first ten, leaving 28 greys to reach 246. With 128
  // and 192 skipped, they run from 8 to 240, and the last ten palette colours complete 256.
  for (int grey = 8; table.size() < 246; grey += 8)
    if (grey != 128 && grey != 192) table.push_back(quad(grey, grey, grey));
  for (int i = 10; i < 20; ++i) table.push_back(quad(system[i].peRed, system[i].peGreen, system[i].peBlue));
  return table;
}
