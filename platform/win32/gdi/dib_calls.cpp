// Moving pixels between DIBs and bitmaps: SetDIBits, GetDIBits,
// CreateDIBitmap and StretchDIBits. Scan lines count from the bottom of a
// bottom-up DIB and from the top of a top-down one, as on Windows; RLE bits
// are "drawn as such": the pixels their deltas skip stay as they were.
#include <cstdint>
#include <cstring>

#include "platform/win32/gdi/blit.h"
#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/metafile/recorder.h"
#include "platform/win32/kernel/last_error.h"

namespace {

const PaletteObject *PaletteOf(HDC hdc) {
  std::shared_ptr<DeviceContext> dc = hdc ? FindDC(hdc) : nullptr;
  return dc ? dc->state.palette.object.get() : nullptr;
}

// The bitmap row a DIB's stored scan line lands on.
int BitmapRow(const DibFormat &format, int bitmapHeight, int scanLine) {
  return format.topDown ? scanLine : bitmapHeight - 1 - scanLine;
}

// Writes decoded DIB rows (scan lines start ...) into a bitmap's surface.
int PutScanLines(BitmapObject &bitmap, const DibFormat &format, UINT start, UINT lines, const uint8_t *bits) {
  Surface &surface = *bitmap.surface;
  bool rle = format.compression == BI_RLE4 || format.compression == BI_RLE8;
  DibFormat part = format;
  if (!rle) {
    if (start >= static_cast<UINT>(format.height)) return 0;
    part.height = static_cast<int>(std::min<UINT>(lines, format.height - start));
    part.imageSize = part.stride * part.height;
  } else if (start != 0) {
    return 0;
  }
  if (bitmap.dib) LoadShadow(bitmap);
  DecodedDib decoded = DecodeDib(part, bits, part.imageSize);
  for (int row = 0; row < part.height; ++row) {
    // Decoded pixels are top row first; map them back to scan lines.
    int scan = part.topDown ? row : part.height - 1 - row;
    int y = BitmapRow(format, surface.height(), static_cast<int>(start) + scan);
    if (y < 0 || y >= surface.height()) continue;
    for (int x = 0; x < std::min(part.width, surface.width()); ++x) {
      size_t at = static_cast<size_t>(row) * part.width + x;
      // Pixels an RLE delta skipped become colour 0, as the bits set them.
      uint32_t pixel = decoded.written[at] || part.colors.empty() ? decoded.pixels[at] : part.colors[0];
      surface.Set(x, y, surface.mono() ? surface.PixelOf(ColorOfPixel(pixel)) : pixel);
    }
  }
  if (bitmap.dib) StoreShadow(bitmap);
  return part.height;
}

// The colour table GetDIBits reports for a bitmap at a depth: a DIB
// section's own table at its own depth, else the default one.
std::vector<RGBQUAD> TableFor(const BitmapObject &bitmap, int bitCount) {
  if (bitmap.dib && bitmap.dib->format.bitCount == bitCount && !bitmap.dib->format.colors.empty()) {
    std::vector<RGBQUAD> table;
    for (uint32_t c : bitmap.dib->format.colors)
      table.push_back(RGBQUAD{BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE((c >> 16) & 0xFF), 0});
    return table;
  }
  return DefaultColorTable(bitCount);
}

}  // namespace

// ---- SetDIBits ----
int SetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
              UINT usage) {
  RequireDrawingThread();
  std::shared_ptr<BitmapObject> bitmap = FindObjectOf<BitmapObject>(handle, OBJ_BITMAP);
  std::optional<DibFormat> format = ParseDibHeader(info, usage, PaletteOf(hdc));
  if (!bitmap || !format || !bits) {
    if (bitmap) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return PutScanLines(*bitmap, *format, start, lines, static_cast<const uint8_t *>(bits));
}

// ---- GetDIBits ----
// With no bits, fills in the header (a zero depth asks for the bitmap's own)
// and the colour table. With bits, writes `lines` scan lines from `start` in
// the format the header asks for, and the colour table beside it.
int GetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info, UINT usage) {
  RequireDrawingThread();
  std::shared_ptr<BitmapObject> bitmap = FindObjectOf<BitmapObject>(handle, OBJ_BITMAP);
  if (!bitmap || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER &h = info->bmiHeader;
  Surface &surface = *bitmap->surface;
  if (h.biBitCount == 0) {
    h.biWidth = surface.width();
    h.biHeight = surface.height();
    h.biPlanes = 1;
    h.biBitCount = bitmap->bitsPixel;
    h.biCompression = bitmap->dib ? bitmap->dib->format.compression : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(DibStride(surface.width(), h.biBitCount) * surface.height());
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    if (!bits) return 1;
  }
  h.biWidth = surface.width();
  if (h.biHeight == 0 || h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8) return 0;
  h.biHeight = h.biHeight < 0 ? -surface.height() : surface.height();
  h.biPlanes = 1;
  uint8_t *after = reinterpret_cast<uint8_t *>(info) + h.biSize;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) {
    uint32_t masks[3];
    std::memcpy(masks, after, 12);
    if (!masks[0] && !masks[1] && !masks[2]) {
      bool sixteen = h.biBitCount == 16;
      masks[0] = sixteen ? 0x7C00 : 0xFF0000, masks[1] = sixteen ? 0x03E0 : 0xFF00, masks[2] = sixteen ? 0x1F : 0xFF;
      std::memcpy(after, masks, 12);
    }
  }
  if (h.biBitCount <= 8 && h.biBitCount > 0) {
    std::vector<RGBQUAD> table = TableFor(*bitmap, h.biBitCount);
    if (table.empty()) return 0;
    std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    h.biClrUsed = 0;
  }
  std::optional<DibFormat> format = ParseDibHeader(info, DIB_RGB_COLORS, nullptr);
  if (!format) return 0;
  h.biSizeImage = static_cast<DWORD>(format->imageSize);
  if (!bits) return 1;
  if (start >= static_cast<UINT>(format->height)) return 0;
  if (bitmap->dib) LoadShadow(*bitmap);
  std::vector<uint32_t> pixels(static_cast<size_t>(surface.width()) * surface.height());
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x) pixels[static_cast<size_t>(y) * surface.width() + x] = surface.Get(x, y);
  std::vector<uint8_t> all(format->imageSize);
  EncodeDib(*format, pixels.data(), all.data());
  UINT copied = std::min<UINT>(lines, format->height - start);
  std::memcpy(bits, all.data() + start * format->stride, copied * format->stride);
  return static_cast<int>(copied);
}

// ---- CreateDIBitmap ----
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info,
                       UINT usage) {
  RequireDrawingThread();
  if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) return nullptr;
  std::shared_ptr<DeviceContext> dc = hdc ? FindDC(hdc) : nullptr;
  if (hdc && !dc) return nullptr;
  // Compatible with the DC: monochrome without one, or when it draws on a
  // monochrome bitmap.
  bool mono = !dc || (dc->Target() && dc->Target()->mono());
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP handle = NewBitmap(header->biWidth, height, mono);
  if (!handle || !(init & CBM_INIT)) return handle;
  if (!SetDIBits(hdc, handle, 0, static_cast<UINT>(height), bits, info, usage)) {
    DeleteObject(handle);
    return nullptr;
  }
  return handle;
}

// ---- StretchDIBits ----
// Source rectangles count from the bottom of a bottom-up DIB, as on Windows.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc)) {
    std::shared_ptr<DeviceContext> dc = FindDC(hdc);
    std::optional<DibFormat> format = ParseDibHeader(info, usage, dc->state.palette.object.get());
    if (!format || (!bits && RopUsesSource(rop))) return 0;
    const auto *header = reinterpret_cast<const uint8_t *>(info);
    recorder->Dib(*dc, RECT{x, y, x + width, y + height}, RECT{srcX, srcY, srcX + srcWidth, srcY + srcHeight},
                  std::vector<uint8_t>(header, header + format->headerSize), static_cast<const uint8_t *>(bits),
                  bits ? format->imageSize : 0, usage, rop);
    return srcHeight < 0 ? -srcHeight : srcHeight;
  }
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return 0;
  std::optional<DibFormat> format = ParseDibHeader(info, usage, dc->state.palette.object.get());
  if (!format || (!bits && RopUsesSource(rop))) return 0;
  BlitSource source;
  source.width = format->width;
  source.height = format->height;
  if (RopUsesSource(rop)) {
    DecodedDib decoded = DecodeDib(*format, static_cast<const uint8_t *>(bits), format->imageSize);
    source.pixels = std::move(decoded.pixels);
    if (format->compression == BI_RLE4 || format->compression == BI_RLE8) source.written = std::move(decoded.written);
  }
  // A bottom-up DIB counts its source rows from the bottom; arguments so
  // wild that the flipped row leaves the 32-bit range name no rows at all.
  const int64_t flippedTop = int64_t{format->height} - srcY - srcHeight;
  if (!format->topDown && (flippedTop < INT32_MIN || flippedTop > INT32_MAX)) return 0;
  int top = format->topDown ? srcY : static_cast<int>(flippedTop);
  DrawingScope scope(*dc);
  StretchTransfer(*dc, x, y, width, height, RopUsesSource(rop) ? &source : nullptr, srcX, top, srcWidth, srcHeight,
                  rop);
  return srcHeight < 0 ? -srcHeight : srcHeight;
}
