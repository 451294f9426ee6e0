// Device-dependent bitmaps: monochrome (one bit a pixel, rows padded to 16
// bits as the DDB layout has them) or colour (32-bit xRGB). Sizes above the
// cap are refused with a null handle, the same on every machine, so callers
// that halve their request on failure can be tested.
#include <cstring>

#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/kernel/last_error.h"

namespace {

size_t DdbStride(int width, int bitsPixel) { return ((static_cast<size_t>(width) * bitsPixel + 15) / 16) * 2; }

}  // namespace

HBITMAP NewBitmap(int width, int height, bool mono) {
  if (!WithinBitmapCap(width, height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->surface = std::make_shared<Surface>(width, height, mono ? SurfaceFormat::Mono1 : SurfaceFormat::Rgb32);
  bitmap->bitsPixel = mono ? 1 : 32;
  return static_cast<HBITMAP>(InsertObject(bitmap));
}

// ---- CreateBitmap ----
// Bits, when given, are rows in the DDB layout of the stated depth, top
// row first: one bit (0 black), or 16, 24 or 32 bits of colour.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void *bits) {
  RequireDrawingThread();
  if (planes != 1 || (bitsPixel != 1 && bitsPixel != 16 && bitsPixel != 24 && bitsPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP handle = NewBitmap(width, height, bitsPixel == 1);
  if (!handle || !bits) return handle;
  DibFormat format;
  format.width = width;
  format.height = height;
  format.topDown = true;
  format.bitCount = static_cast<int>(bitsPixel);
  format.stride = DdbStride(width, format.bitCount);
  format.imageSize = format.stride * height;
  if (bitsPixel == 1) format.colors = {0, kWhitePixel};
  if (bitsPixel == 16) format.masks[0] = 0x7C00, format.masks[1] = 0x03E0, format.masks[2] = 0x001F;
  if (bitsPixel == 32) format.masks[0] = 0xFF0000, format.masks[1] = 0xFF00, format.masks[2] = 0xFF;
  DecodedDib decoded = DecodeDib(format, static_cast<const uint8_t *>(bits), format.imageSize);
  Surface &surface = *FindObjectOf<BitmapObject>(handle, OBJ_BITMAP)->surface;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface.Set(x, y, decoded.pixels[static_cast<size_t>(y) * width + x]);
  return handle;
}

// ---- CreateCompatibleBitmap ----
// Compatible with what the DC draws on: a memory DC still holding its
// 1 x 1 default bitmap makes a monochrome bitmap, as on Windows.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return nullptr;
  Surface *target = dc->Target();
  return NewBitmap(width, height, target && target->mono());
}

// ---- GetBitmapBits ----
LONG GetBitmapBits(HBITMAP handle, LONG size, LPVOID bits) {
  RequireDrawingThread();
  std::shared_ptr<BitmapObject> bitmap = FindObjectOf<BitmapObject>(handle, OBJ_BITMAP);
  if (!bitmap || size < 0) return 0;
  const Surface &surface = *bitmap->surface;
  size_t stride = bitmap->dib ? bitmap->dib->format.stride : DdbStride(surface.width(), bitmap->bitsPixel);
  size_t total = stride * surface.height();
  if (!bits) return static_cast<LONG>(total);
  size_t copied = std::min(total, static_cast<size_t>(size));
  if (bitmap->dib) {
    std::memcpy(bits, bitmap->dib->bits.get(), copied);
    return static_cast<LONG>(copied);
  }
  std::vector<uint8_t> rows(total, 0);
  for (int y = 0; y < surface.height(); ++y)
    std::memcpy(rows.data() + y * stride, surface.row(y), std::min<size_t>(stride, surface.stride()));
  std::memcpy(bits, rows.data(), copied);
  return static_cast<LONG>(copied);
}
