// The pixel buffers every drawing call ends in: 32-bit xRGB (the screen,
// compatible bitmaps, the shadows of DIB sections) and 1-bit monochrome (masks,
// patterns, monochrome bitmaps). Pixels travel as 0x00RRGGBB values; on a
// monochrome surface they are 0 (black) or 0xFFFFFF (white).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/win32/gdi/gdi_types.h"

typedef struct _cairo_surface cairo_surface_t;

enum class SurfaceFormat { Rgb32, Mono1 };

constexpr uint32_t kWhitePixel = 0xFFFFFF;

class Surface {
 public:
  Surface(int width, int height, SurfaceFormat format);
  ~Surface();
  Surface(const Surface &) = delete;
  Surface &operator=(const Surface &) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  SurfaceFormat format() const { return format_; }
  bool mono() const { return format_ == SurfaceFormat::Mono1; }
  uint8_t *row(int y) { return bits_.get() + static_cast<size_t>(y) * stride_; }
  const uint8_t *row(int y) const { return bits_.get() + static_cast<size_t>(y) * stride_; }

  // Unchecked: callers clip first.
  uint32_t Get(int x, int y) const {
    if (format_ == SurfaceFormat::Rgb32) return reinterpret_cast<const uint32_t *>(row(y))[x] & 0xFFFFFF;
    return (row(y)[x >> 3] & (0x80 >> (x & 7))) ? kWhitePixel : 0;
  }
  void Set(int x, int y, uint32_t pixel) {
    if (format_ == SurfaceFormat::Rgb32) {
      reinterpret_cast<uint32_t *>(row(y))[x] = pixel & 0xFFFFFF;
    } else if (pixel & 1) {
      row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    } else {
      row(y)[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }

  // A cairo surface over the same memory (xRGB surfaces only), made on first
  // use; callers flush and mark it dirty around cairo's drawing.
  cairo_surface_t *Cairo();
  // Tells cairo that our own loops changed the pixels.
  void MarkDirty();

  // The pixel a colour becomes on this surface: itself in colour, the nearer
  // of black and white (by luminance) in monochrome.
  uint32_t PixelOf(COLORREF color) const;

 private:
  int width_;
  int height_;
  int stride_;
  SurfaceFormat format_;
  struct FreeBits {
    void operator()(uint8_t *bits) const { std::free(bits); }
  };
  // Zeroed by calloc: a window-sized buffer comes as fresh zero pages that
  // cost nothing until something is drawn on them.
  std::unique_ptr<uint8_t[], FreeBits> bits_;
  cairo_surface_t *cairo_ = nullptr;
};

inline uint32_t PixelOfColor(COLORREF color) {
  return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}
inline COLORREF ColorOfPixel(uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Writes a surface as a PNG file; false when the file cannot be written.
bool WriteSurfacePng(Surface &surface, const std::string &path);
