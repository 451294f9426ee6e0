// Companion icon bitmaps from the resource library.
#include "forms/companion_bitmap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/resource_library.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_dc.h"

namespace {

// Loads an icon bitmap from the resource library and recolours it to the current system button
// colours. LoadCompanionBitmap copies the resource, checks that header, colour table and pixels
// fit its length, remaps the table in the copy and has GDI build a bitmap from it. The remapping
// is limited to this many leading table entries, so the rest of a 256-colour table keeps its
// colours.
constexpr uint32_t kRemappedColorEntries = 16;

bool QuadIs(const RGBQUAD &quad, BYTE red, BYTE green, BYTE blue) {
  return quad.rgbRed == red && quad.rgbGreen == green && quad.rgbBlue == blue;
}

// COLORREF has red in its lowest byte, while RGBQUAD starts with blue: 0x00332211 becomes {0x33,
// 0x22, 0x11, 0}.
RGBQUAD QuadOfColor(COLORREF color) { return RGBQUAD{GetBValue(color), GetGValue(color), GetRValue(color), 0}; }

// The number of colour-table entries the header announces, or -1 for a
// header this loader does not take (compressed, or more than 8 bits with a
// table it cannot size).
int64_t CompanionColorCount(const BITMAPINFOHEADER &header) {
  // A negative height passes, as it marks a top-down bitmap; the loader takes its absolute value.
  if (header.biCompression != BI_RGB || header.biPlanes != 1 || header.biWidth <= 0 || header.biHeight == 0)
    return -1;
  if (header.biBitCount <= 8) {
    // With 4 bits the full table has 16 entries; a biClrUsed of 10 gives 10, while 0 or anything
    // from 16 up gives 16.
    const int64_t full = int64_t{1} << header.biBitCount;
    return header.biClrUsed && header.biClrUsed < full ? header.biClrUsed : full;
  }
  return header.biBitCount == 24 || header.biBitCount == 32 ? 0 : -1;
}

}  // namespace

// The colours are read at each call, so a bitmap keeps the scheme in force when it was loaded.
CompanionButtonColors ScreenButtonColors() {
  return CompanionButtonColors{GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),
                               GetSysColor(COLOR_BTNHIGHLIGHT)};
}

void RemapCompanionColors(RGBQUAD *table, uint32_t count, const CompanionButtonColors &colors) {
  if (count > kRemappedColorEntries) count = kRemappedColorEntries;
  for (uint32_t i = 0; i < count; ++i) {
    RGBQUAD &quad = table[i];
    // The else chain replaces an entry at most once: black turned into a text colour of 192 grey
    // is not then taken for the face colour.
    if (QuadIs(quad, 0, 0, 0)) quad = QuadOfColor(colors.text);
    else if (QuadIs(quad, 128, 128, 128)) quad = QuadOfColor(colors.shadow);
    else if (QuadIs(quad, 192, 192, 192)) quad = QuadOfColor(colors.face);
    else if (QuadIs(quad, 255, 255, 255)) quad = QuadOfColor(colors.highlight);
  }
}

// The size stays 0 by 0 on every failure. The caller owns the bitmap and must delete it, as the
// companion's destructor does.
HBITMAP LoadCompanionBitmap(int32_t id, SIZE &size) {
  size = SIZE{0, 0};
  HMODULE module = ResourceModule();
  HRSRC resource = module && id > 0 ? FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP) : nullptr;
  if (!resource) return nullptr;
  const auto *data = static_cast<const uint8_t *>(LockResource(LoadResource(module, resource)));
  const DWORD length = SizeofResource(module, resource);
  // The length is tested before the header is read from the data.
  if (!data || length < sizeof(BITMAPINFOHEADER)) return nullptr;
  // The colour table is changed in a copy: the library's data stays as it is.
  std::vector<uint8_t> copy(data, data + length);
  auto *header = reinterpret_cast<BITMAPINFOHEADER *>(copy.data());
  const int64_t colors = CompanionColorCount(*header);
  if (header->biSize < sizeof(BITMAPINFOHEADER) || colors < 0) return nullptr;
  // The table starts after biSize bytes, which may exceed the basic header. With 40 bytes and 16
  // colours the pixels begin at 40 + 16 * 4 = 104.
  const int64_t tableEnd = int64_t{header->biSize} + colors * int64_t{sizeof(RGBQUAD)};
  const int64_t height = std::llabs(int64_t{header->biHeight});
  // Rows are padded to 4 bytes: 28 pixels of 4 bits are 112 bits, (112 + 31) / 32 = 4, so 16 bytes
  // a row.
  const int64_t stride = ((int64_t{header->biWidth} * header->biBitCount + 31) / 32) * 4;
  if (tableEnd + stride * height > int64_t{length}) return nullptr;
  RemapCompanionColors(reinterpret_cast<RGBQUAD *>(copy.data() + header->biSize), static_cast<uint32_t>(colors),
                       ScreenButtonColors());
  HDC screen = GetDC(nullptr);
  // The pixels and colours are converted for the screen during this call, so the copy can go when
  // the function ends.
  HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, copy.data() + tableEnd,
                                  reinterpret_cast<const BITMAPINFO *>(header), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (bitmap) size = SIZE{header->biWidth, static_cast<LONG>(height)};
  return bitmap;
}
