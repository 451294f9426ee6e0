// CBmpImport, CBmpResourceImport and CIcoImport.
#include "images/bmp_import.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "images/bmp_layout.h"
#include "images/image_reader.h"
#include "images/picture_bounds.h"
#include "platform/win32/kernel/resource.h"

namespace {
constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBmpReadChunk = 8192;
constexpr uint32_t kIconHeaderBytes = 40;
// A run of RLE data, two bytes, paints at most 255 pixels.
constexpr uint64_t kRlePixelsPerByte = 128;

// A 40-byte block of image bytes as a header, and its size field.
uint32_t HeaderSizeOf(const uint8_t *bytes) {
  // The bytes come from a buffer or a locked resource with no promise of alignment, so the field
  // is copied out instead of read through a cast pointer.
  uint32_t size;
  std::memcpy(&size, bytes, 4);
  return size;
}
// The picture a header declares against the `available` bytes of data that
// follow its colour table: compressed rows expand no further than their
// runs can, plain rows must be there in good part.
bool BoundedByData(const BITMAPINFOHEADER &info, const BmpLayout &layout, uint64_t available) {
  // Two bytes for at most 255 pixels is 127.5 a byte, which the limit rounds up to 128. Only the
  // smaller of what is there and what the plan needs counts, so trailing data cannot justify a
  // larger picture.
  if (info.biCompression != BI_RGB)
    return WithinExpansion(layout.width, layout.height, std::min(available, layout.storedSize), kRlePixelsPerByte);
  return WithinPixelLimit(layout.width, layout.height) && HoldsEnoughOfBmp(available, layout.storedSize);
}
}  // namespace

// Answers 1 for a header that Load can work from, else 0. It fills the file header, the info
// header and the size as it goes, so after a 0 they may hold values of the refused file.
int CBmpImport::ReadHeader(CImageReader &reader) {
  uint8_t file[14], info[40];
  if (reader.ReadAt(0, file, sizeof file) != sizeof file) return 0;
  std::memcpy(&m_fileHeader, file, sizeof file);
  if (m_fileHeader.bfType != kBmpType) return 0;
  // Even the 12-byte form needs 54 bytes of file.
  if (reader.ReadAt(14, info, sizeof info) != sizeof info) return 0;
  const uint32_t size = HeaderSizeOf(info);
  // The 12-byte header is widened into the 40-byte form, so everything after works on `m_info`
  // alone; `m_os2` stays behind to tell Load that the colour table has three-byte entries.
  m_os2 = size == kCoreHeaderSize;
  if (m_os2) m_info = WidenCoreHeader(info);
  else std::memcpy(&m_info, info, sizeof info);
  m_width = m_info.biWidth;
  m_height = m_info.biHeight;
  // Other header sizes, such as the 108 and 124 bytes of the later Windows headers, are refused
  // here, after width and height were taken.
  if (!m_os2 && size != kInfoHeaderSize) return 0;
  BmpLayout layout;
  if (!PlanBmp(m_info, layout)) return 0;
  // A compressed image must lie within the data after its offset.
  if (m_info.biCompression != BI_RGB &&
      static_cast<uint64_t>(m_fileHeader.bfOffBits) + layout.storedSize > static_cast<uint64_t>(reader.Length()))
    return 0;
  // A negative length counts as 0, and an offset at or past the end leaves 0 bytes: a length of
  // 1000 with an offset of 1078 must not wrap round to a huge unsigned number.
  const uint64_t length = static_cast<uint64_t>(std::max<int64_t>(reader.Length(), 0));
  return BoundedByData(m_info, layout, length > m_fileHeader.bfOffBits ? length - m_fileHeader.bfOffBits : 0) ? 1 : 0;
}

// Answers 0 for success and 1 for failure, the reverse of ReadHeader. The new block is complete
// before the held image is freed, so a failed load keeps the old one.
int CBmpImport::Load(CImageReader &reader, HDC) {
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1) return 1;
  BmpLayout layout;
  if (!PlanBmp(m_info, layout)) return 1;
  std::vector<RGBQUAD> table(layout.entries);
  if (m_os2) {
    // The table starts at 26, after the 14-byte file header and the 12-byte core header; entry 2
    // is read at 32. The stored order blue, green, red is that of RGBQUAD, whose fourth byte is
    // set to 0.
    for (uint32_t i = 0; i < layout.entries; ++i) {
      uint8_t entry[3];
      if (reader.ReadAt(26 + 3 * static_cast<int64_t>(i), entry, 3) != 3) return 1;
      table[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
  } else if (layout.entries &&
             reader.ReadAt(14 + kInfoHeaderSize, table.data(), 4 * layout.entries) != 4 * layout.entries) {
    return 1;
  }
  std::vector<uint8_t> stored;
  std::vector<uint8_t> chunk(kBmpReadChunk);
  // The buffer grows only by bytes really read, not by what the header declares. 20000 stored
  // bytes come as 8192, 8192 and 3616.
  while (stored.size() < layout.storedSize) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kBmpReadChunk, layout.storedSize - stored.size()));
    // The position follows from what is already stored, so a read that gives less than asked is
    // continued without a gap.
    const uint32_t got = reader.ReadAt(m_fileHeader.bfOffBits + static_cast<int64_t>(stored.size()), chunk.data(), want);
    if (got == 0) break;  // a short file keeps its missing rows empty
    stored.insert(stored.end(), chunk.begin(), chunk.begin() + got);
  }
  // Allocated after the last read that can fail, so no early return has to free it.
  HGLOBAL block = AllocImageBlock(layout.dibSize);
  if (!block) return 1;
  auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
  BuildBmpDib(m_info, layout, table.data(), stored.data(), stored.size(), bytes);
  GlobalUnlock(block);
  FreeImage();
  AdoptDib(block);
  return 0;
}

// Reading the header already loads the whole picture, which is why Load has nothing left to do
// when the header state is 1.
int CBmpResourceImport::ReadHeader(CImageReader &reader) { return LoadFromResource(reader); }

// Answers 1 once an image is held, by either of two ways: a DIB built from the raw resource, or a
// bitmap the system loads. A bitmap resource has no 14-byte file header, so the data starts at the
// info header and the place of the rows is worked out from the table's end.
int CBmpResourceImport::LoadFromResource(CImageReader &reader) {
  // Each step runs only if the one before it succeeded; a failure leaves `data` null or `size` 0
  // and leads to the system's loader below.
  HMODULE module = reader.Module();
  HRSRC found = module ? FindResourceA(module, reader.Name(), RT_BITMAP) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto *data = loaded ? static_cast<const uint8_t *>(LockResource(loaded)) : nullptr;
  const DWORD size = found ? SizeofResource(module, found) : 0;
  HGLOBAL block = nullptr;
  // More than 40 bytes are required whichever header it is, so the copy of a full header stays
  // inside the resource and `size - headerSize` below cannot wrap.
  if (data && size > kInfoHeaderSize) {
    const uint32_t headerSize = HeaderSizeOf(data);
    bool known = true;
    if (headerSize == kCoreHeaderSize) m_info = WidenCoreHeader(data);
    else if (headerSize == kInfoHeaderSize) std::memcpy(&m_info, data, sizeof m_info);
    else known = false;
    BmpLayout layout;
    if (known && PlanBmp(m_info, layout) && BoundedByData(m_info, layout, size - headerSize)) {
      m_width = m_info.biWidth;
      m_height = m_info.biHeight;
      const uint8_t width = headerSize == kCoreHeaderSize ? 3 : 4;
      // With 16 entries the rows start at 12 + 3 * 16 = 60 after a core header and at 40 + 4 * 16
      // = 104 after an info header.
      const uint64_t tableEnd = headerSize + static_cast<uint64_t>(width) * layout.entries;
      if (tableEnd <= size) {
        std::vector<RGBQUAD> table(layout.entries);
        for (uint32_t i = 0; i < layout.entries; ++i) {
          const uint8_t *entry = data + headerSize + static_cast<size_t>(width) * i;
          table[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
        }
        block = AllocImageBlock(layout.dibSize);
        if (block) {
          // A resource with too few rows passes on only the bytes it has, so the build is told
          // where the data ends.
          const size_t available = static_cast<size_t>(std::min<uint64_t>(layout.storedSize, size - tableEnd));
          BuildBmpDib(m_info, layout, table.data(), data + tableEnd, available, static_cast<uint8_t *>(GlobalLock(block)));
          GlobalUnlock(block);
        }
      }
    }
  }
  if (block) {
    FreeImage();
    AdoptDib(block);
    return 1;
  }
  // What the reader cannot read the system may still load as a bitmap.
  FreeImage();
  HBITMAP bitmap = module ? LoadBitmapA(module, reader.Name()) : nullptr;
  if (!bitmap) return 0;
  // The handle is deleted here only when SetFromBitmap refuses it.
  if (SetFromBitmap(bitmap, nullptr)) return 1;
  DeleteObject(bitmap);
  return 0;
}

int CBmpResourceImport::Load(CImageReader &reader, HDC) {
  if (m_headerState == 1) return 0;
  m_headerState = LoadFromResource(reader);
  return m_headerState == 1 ? 0 : 1;
}

// Reads the directory's head and its first entry only; Load looks at the others. The size set here
// is the one the directory names, not that of the image's own header.
int CIcoImport::ReadHeader(CImageReader &reader) {
  uint8_t head[6], entry[16];
  if (reader.ReadAt(0, head, sizeof head) != sizeof head) return 0;
  // The words are stored low byte first: 01 00 gives type 1, an icon. Cursor files, type 2, are
  // refused.
  m_type = static_cast<uint16_t>(head[2] | head[3] << 8);
  m_count = static_cast<uint16_t>(head[4] | head[5] << 8);
  if (m_type != 1 || m_count == 0) return 0;
  if (reader.ReadAt(6, entry, sizeof entry) != sizeof entry) return 0;
  std::memcpy(&m_entry.planes, entry + 4, 2);
  std::memcpy(&m_entry.bitCount, entry + 6, 2);
  std::memcpy(&m_entry.bytes, entry + 8, 4);
  std::memcpy(&m_entry.offset, entry + 12, 4);
  m_entry.width = entry[0];
  m_entry.height = entry[1];
  m_entry.colorCount = entry[2];
  m_width = m_entry.width;
  m_height = m_entry.height;
  // An entry must hold more than the 40-byte header, since Load reads that header straight from
  // the block.
  return m_entry.bytes > kIconHeaderBytes ? 1 : 0;
}

// Answers 0 or a kLoad code naming the step that failed. The image is adopted as it lies in the
// file, mask included, without a rebuild through BuildBmpDib.
int CIcoImport::Load(CImageReader &reader, HDC dc) {
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1) return kLoadNotIcon;
  IconDirEntry chosen = m_entry;
  // Looks for the entry with the most colours the device can show, at most 16, halving the count
  // after each fruitless pass: 16, 8, 4, 2, 1. The first match in directory order wins. Without a
  // match, or when NUMCOLORS is -1 as on devices deeper than 8 bits, the first entry stays.
  if (m_count > 1 && dc) {
    int colors = std::min(GetDeviceCaps(dc, NUMCOLORS), 16);
    bool found = false;
    while (colors > 0 && !found) {
      for (uint16_t i = 0; i < m_count && !found; ++i) {
        uint8_t bytes[16];
        if (reader.ReadAt(6 + 16 * static_cast<int64_t>(i), bytes, sizeof bytes) != sizeof bytes) break;
        IconDirEntry candidate;
        candidate.width = bytes[0];
        candidate.height = bytes[1];
        candidate.colorCount = bytes[2];
        std::memcpy(&candidate.bytes, bytes + 8, 4);
        std::memcpy(&candidate.offset, bytes + 12, 4);
        if (candidate.bytes > kIconHeaderBytes && candidate.colorCount == colors) {
          chosen = candidate;
          found = true;
        }
      }
      colors /= 2;
    }
  }
  // The image must lie in the file before room is made for it.
  if (static_cast<uint64_t>(chosen.offset) + chosen.bytes > static_cast<uint64_t>(std::max<int64_t>(reader.Length(), 0)))
    return kLoadShortRead;
  HGLOBAL block = AllocImageBlock(chosen.bytes);
  if (!block) return kLoadNoMemory;
  auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
  if (reader.ReadAt(chosen.offset, bytes, chosen.bytes) != chosen.bytes) {
    GlobalUnlock(block);
    GlobalFree(block);
    return kLoadShortRead;
  }
  auto *header = reinterpret_cast<BITMAPINFOHEADER *>(bytes);
  // The stored height covers the colour image and the mask below it.
  header->biHeight /= 2;
  BmpLayout layout;
  // The bit depth must need no conversion, because the block is used unchanged. For 32 by 32 at 4
  // bits, header, table and rows take 40 + 64 + 512 = 616 bytes; the mask behind them is not
  // checked here but in LoadIconFromFile.
  const bool usable = header->biSize == kInfoHeaderSize && header->biHeight > 0 && header->biCompression == BI_RGB &&
                      PlanBmp(*header, layout) && layout.dibBits == header->biBitCount &&
                      kInfoHeaderSize + 4ull * layout.entries + layout.storedSize <= chosen.bytes;
  if (!usable) {
    GlobalUnlock(block);
    GlobalFree(block);
    return kLoadNoHeader;
  }
  // Writes the planned count into the header, so a 0, which stands for a full table, becomes an
  // explicit number.
  header->biClrUsed = layout.entries;
  GlobalUnlock(block);
  FreeImage();
  AdoptDib(block);
  // Set only on success, so Entry() describes the adopted block; LoadIconFromFile takes the
  // block's end from its byte count.
  m_entry = chosen;
  return 0;
}

// Answers null on any failure; otherwise the caller owns the icon and destroys it. The colour rows
// go through a device bitmap, and the mask is repacked by hand into the layout CreateIcon takes.
HICON LoadIconFromFile(HINSTANCE module, const char *name) {
  CImageReader reader;
  reader.SetName(name);
  reader.SetLastFormat(kImageIco);
  reader.SetQuiet(true);
  if (!reader.Open() || !reader.ReadLength()) return nullptr;
  // One display context serves both the choice of entry in Load and the conversion of the colours
  // below.
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  CIcoImport icon(reader);
  const int loaded = icon.Load(reader, display);
  reader.Close();
  HICON result = nullptr;
  const BITMAPINFOHEADER *dib = icon.Dib();
  if (loaded == 0 && dib) {
    const int width = dib->biWidth, height = dib->biHeight;
    // The mask follows the colour rows, one bit a pixel in rows of whole
    // 32-bit words, as many rows as the image has.
    const size_t maskStride = DibRowBytes(1, width), iconStride = (static_cast<size_t>(width) + 15) / 16 * 2;
    const uint8_t *mask = icon.Bits() + DibRowBytes(dib->biBitCount, width) * height;
    const uint8_t *blockEnd = reinterpret_cast<const uint8_t *>(dib) + icon.Entry().bytes;
    HBITMAP bitmap = CreateDIBitmap(display, dib, CBM_INIT, icon.Bits(), reinterpret_cast<const BITMAPINFO *>(dib),
                                    DIB_RGB_COLORS);
    BITMAP info{};
    // The mask is read only if all its rows end inside the block, since Load did not count them.
    if (bitmap && GetObject(bitmap, sizeof info, &info) && mask + maskStride * height <= blockEnd) {
      std::vector<uint8_t> andBits(iconStride * height), xorBits(static_cast<size_t>(info.bmWidthBytes) * height * info.bmPlanes);
      // DIB rows run bottom up and CreateIcon's top down, so with 32 rows, row 0 is copied from
      // row 31.
      for (int y = 0; y < height; ++y)
        std::memcpy(andBits.data() + iconStride * y, mask + maskStride * (height - 1 - y), iconStride);
      // These bits are in the device's own format, so the planes and bits per pixel given to
      // CreateIcon must come from the same bitmap.
      if (GetBitmapBits(bitmap, static_cast<LONG>(xorBits.size()), xorBits.data()) > 0)
        result = CreateIcon(module, info.bmWidth, info.bmHeight, static_cast<BYTE>(info.bmPlanes),
                            static_cast<BYTE>(info.bmBitsPixel), andBits.data(), xorBits.data());
    }
    // CreateIcon makes its own copy of the bits, so the bitmap can go whether or not an icon was
    // made.
    if (bitmap) DeleteObject(bitmap);
  }
  DeleteDC(display);
  return result;
}
