// Icons made from an AND mask and an XOR image, and drawing them: each
// destination pixel is ANDed with the mask and XORed with the image, so mask
// 1 with image 0 leaves the background (transparency) and mask 1 with image 1
// inverts it.
#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/kernel/last_error.h"

namespace {

// Reads DDB rows (padded to 16 bits, top row first) of 1 or 32 bits a pixel.
std::shared_ptr<Surface> SurfaceFromRows(int width, int height, int bitsPixel, const BYTE *bits) {
  auto surface = std::make_shared<Surface>(width, height, bitsPixel == 1 ? SurfaceFormat::Mono1 : SurfaceFormat::Rgb32);
  DibFormat format;
  format.width = width;
  format.height = height;
  format.topDown = true;
  format.bitCount = bitsPixel;
  format.stride = ((static_cast<size_t>(width) * bitsPixel + 15) / 16) * 2;
  format.imageSize = format.stride * height;
  format.colors = {0, kWhitePixel};
  format.masks[0] = 0xFF0000, format.masks[1] = 0xFF00, format.masks[2] = 0xFF;
  DecodedDib decoded = DecodeDib(format, bits, format.imageSize);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface->Set(x, y, decoded.pixels[static_cast<size_t>(y) * width + x]);
  return surface;
}

}  // namespace

// ---- CreateIcon ----
// The image is one plane of 1 or 32 bits a pixel.
HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE *andBits,
                 const BYTE *xorBits) {
  RequireDrawingThread();
  if (!andBits || !xorBits || planes != 1 || (bitsPixel != 1 && bitsPixel != 32) ||
      !WithinBitmapCap(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  icon->mask = SurfaceFromRows(width, height, 1, andBits);
  icon->color = SurfaceFromRows(width, height, bitsPixel, xorBits);
  return static_cast<HICON>(InsertObject(icon));
}

// ---- DestroyIcon ----
BOOL DestroyIcon(HICON icon) {
  RequireDrawingThread();
  return FindObjectOf<IconObject>(icon, OBJ_ICON) && RemoveObject(icon);
}

// ---- DrawIcon ----
BOOL DrawIcon(HDC hdc, int x, int y, HICON handle) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  std::shared_ptr<IconObject> icon = FindObjectOf<IconObject>(handle, OBJ_ICON);
  if (!dc || !icon) return FALSE;
  DrawingScope scope(*dc);
  Surface &target = *dc->Target();
  Region clip = dc->Clip();
  POINT origin = ToDevice(dc->state, POINT{x, y});
  for (int iy = 0; iy < icon->mask->height(); ++iy)
    for (int ix = 0; ix < icon->mask->width(); ++ix) {
      int px = origin.x + ix, py = origin.y + iy;
      if (!clip.Contains(px, py)) continue;
      uint32_t image = icon->color->Get(ix, iy);
      if (target.mono()) image = target.PixelOf(ColorOfPixel(image));
      target.Set(px, py, (target.Get(px, py) & icon->mask->Get(ix, iy)) ^ image);
    }
  return TRUE;
}
