// DIB sections: bitmaps whose bits live in the DIB layout the caller asked
// for, so callers can read and write them directly. Drawing goes through an
// xRGB shadow that is refreshed from the bits before each drawing call and
// written back (to the nearest table colour) after it.
#include <cstring>

#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/kernel/last_error.h"

void LoadShadow(BitmapObject &bitmap) {
  const DibSection &dib = *bitmap.dib;
  DecodedDib decoded = DecodeDib(dib.format, dib.bits.get(), dib.format.imageSize);
  Surface &shadow = *bitmap.surface;
  for (int y = 0; y < shadow.height(); ++y)
    std::memcpy(shadow.row(y), decoded.pixels.data() + static_cast<size_t>(y) * shadow.width(), shadow.width() * 4);
}

void StoreShadow(BitmapObject &bitmap) {
  DibSection &dib = *bitmap.dib;
  const Surface &shadow = *bitmap.surface;
  std::vector<uint32_t> pixels(static_cast<size_t>(shadow.width()) * shadow.height());
  for (int y = 0; y < shadow.height(); ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * shadow.width(), shadow.row(y), shadow.width() * 4);
  for (uint32_t &p : pixels) p &= 0xFFFFFF;
  EncodeDib(dib.format, pixels.data(), dib.bits.get());
}

// ---- CreateDIBSection ----
// File-mapping sections are not offered; the bits are always ours.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD) {
  RequireDrawingThread();
  if (bits) *bits = nullptr;
  std::shared_ptr<DeviceContext> dc = hdc ? FindDC(hdc) : nullptr;
  if (hdc && !dc) return nullptr;
  if (section) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::optional<DibFormat> format =
      ParseDibHeader(info, usage, dc ? dc->state.palette.object.get() : nullptr);
  if (!format || format->compression == BI_RLE8 || format->compression == BI_RLE4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dib = std::make_unique<DibSection>();
  dib->format = *format;
  // The stored header keeps the colours as RGB, whatever the usage was.
  dib->header.resize(sizeof(BITMAPINFOHEADER) + 12 + format->colors.size() * 4);
  std::memcpy(dib->header.data(), &info->bmiHeader, sizeof(BITMAPINFOHEADER));
  std::memcpy(dib->header.data() + sizeof(BITMAPINFOHEADER), format->masks, 12);
  for (size_t i = 0; i < format->colors.size(); ++i) {
    uint32_t c = format->colors[i];
    RGBQUAD q{BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE((c >> 16) & 0xFF), 0};
    std::memcpy(dib->header.data() + sizeof(BITMAPINFOHEADER) + 12 + 4 * i, &q, 4);
  }
  dib->bits = std::make_unique<uint8_t[]>(format->imageSize);
  std::memset(dib->bits.get(), 0, format->imageSize);
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->surface = std::make_shared<Surface>(format->width, format->height, SurfaceFormat::Rgb32);
  bitmap->bitsPixel = static_cast<WORD>(format->bitCount);
  if (bits) *bits = dib->bits.get();
  bitmap->dib = std::move(dib);
  LoadShadow(*bitmap);
  return static_cast<HBITMAP>(InsertObject(bitmap));
}
