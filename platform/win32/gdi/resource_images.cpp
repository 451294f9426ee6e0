// Pictures kept in a module's resources: bitmaps (a DIB with its header and
// colour table, as RT_BITMAP holds it) and icon images (a DIB of twice the
// icon's height, the colour image followed by its AND mask).
#include <cstring>

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/resource.h"

namespace {

// Copies decoded pixels, stored row by row, into a new surface without converting them. `width`
// must be the decoded image's own width, since it is the row step: with 32, pixel (3, 2) is entry
// 67.
std::shared_ptr<Surface> SurfaceOf(const DecodedDib &decoded, int width, int height, SurfaceFormat format) {
  auto surface = std::make_shared<Surface>(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface->Set(x, y, decoded.pixels[static_cast<size_t>(y) * width + x]);
  return surface;
}

}  // namespace

// ---- LoadBitmapA ----
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  RequireDrawingThread();
  HRSRC found = FindResourceA(instance, name, RT_BITMAP);
  if (!found) return nullptr;
  auto *bytes = static_cast<const BYTE *>(LockResource(LoadResource(instance, found)));
  DWORD size = SizeofResource(instance, found);
  auto *info = reinterpret_cast<const BITMAPINFO *>(bytes);
  std::optional<DibFormat> format;
  // The header is parsed only once the resource is known to hold a whole BITMAPINFOHEADER;
  // otherwise `format` stays empty and the load fails below.
  if (bytes && size >= sizeof(BITMAPINFOHEADER)) format = ParseDibHeader(info, DIB_RGB_COLORS, nullptr);
  // Also keeps the unsigned `size - format->headerSize` below from wrapping round.
  if (!format || format->headerSize > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HBITMAP bitmap = NewBitmap(format->width, format->height, format->bitCount == 1);
  if (!bitmap) return nullptr;
  DecodedDib decoded = DecodeDib(*format, bytes + format->headerSize, size - format->headerSize);
  auto object = FindObjectOf<BitmapObject>(bitmap, OBJ_BITMAP);
  for (int y = 0; y < format->height; ++y)
    for (int x = 0; x < format->width; ++x) {
      size_t at = static_cast<size_t>(y) * format->width + x;
      // Pixels the data never set, such as those an RLE delta jumps over, keep what the new bitmap
      // held.
      if (!decoded.written[at]) continue;
      // Goes through a colour because the bitmap's surface may be monochrome, with pixel values
      // unlike the decoded ones.
      object->surface->Set(x, y, object->surface->PixelOf(ColorOfPixel(decoded.pixels[at])));
    }
  return bitmap;
}

// ---- CreateIconFromResourceEx ----
HICON CreateIconFromResourceEx(LPBYTE bits, DWORD size, BOOL icon, DWORD, int, int, UINT) {
  RequireDrawingThread();
  // Only icons are accepted. The unnamed version, size and flag parameters have no effect: the
  // image keeps its own dimensions.
  if (!bits || !icon || size < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The header tells the height of image and mask together.
  std::vector<BYTE> header(bits, bits + size);
  BITMAPINFOHEADER image;
  std::memcpy(&image, header.data(), sizeof image);
  // The height must split evenly into image and mask, so an odd one is refused, as are zero and
  // negative (top-down) heights.
  if (image.biHeight <= 0 || image.biHeight % 2) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // A stored height of 64 means a 32-row icon. The edit goes into the `header` copy, leaving the
  // caller's bytes unchanged.
  image.biHeight /= 2;
  // The stored size may count the mask as well, so it can't stand beside the halved height.
  image.biSizeImage = 0;
  std::memcpy(header.data(), &image, sizeof image);
  std::optional<DibFormat> color =
      ParseDibHeader(reinterpret_cast<const BITMAPINFO *>(header.data()), DIB_RGB_COLORS, nullptr);
  if (!color || color->compression != BI_RGB) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The mask has no header of its own, so its format is built by hand: one bit per pixel, the
  // colour image's dimensions, and black and white as its two colours.
  DibFormat mask;
  mask.width = color->width;
  mask.height = color->height;
  mask.bitCount = 1;
  mask.colors = {0, kWhitePixel};
  mask.stride = DibStride(mask.width, 1);
  mask.imageSize = mask.stride * mask.height;
  // For a 32x32 icon at 4 bits: 104 bytes of header and colour table, 512 of colour and 128 of
  // mask, 744 in all.
  size_t needed = color->headerSize + color->imageSize + mask.imageSize;
  if (needed > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto object = std::make_shared<IconObject>();
  object->color = SurfaceOf(DecodeDib(*color, bits + color->headerSize, color->imageSize), color->width,
                            color->height, SurfaceFormat::Rgb32);
  object->mask = SurfaceOf(DecodeDib(mask, bits + color->headerSize + color->imageSize, mask.imageSize),
                           mask.width, mask.height, SurfaceFormat::Mono1);
  return static_cast<HICON>(InsertObject(object));
}
