// The pixel buffers behind DCs and bitmaps, and their PNG dump. Strides are
// 4-byte aligned in both formats; cairo wraps an xRGB buffer in place, so its
// shapes and glyphs land in the same memory our raster loops work on.
#include "platform/win32/gdi/surface.h"

#include <cstdlib>
#include <new>

#include "platform/win32/gdi/cairo_entries.h"

Surface::Surface(int width, int height, SurfaceFormat format)
    : width_(width), height_(height), format_(format) {
  stride_ = format == SurfaceFormat::Rgb32 ? width * 4 : ((width + 31) / 32) * 4;
  const size_t bytes = static_cast<size_t>(stride_) * static_cast<size_t>(height);
  bits_.reset(static_cast<uint8_t *>(std::calloc(bytes ? bytes : 1, 1)));
  if (!bits_) throw std::bad_alloc();
}

Surface::~Surface() {
  if (cairo_) cairo::cairo_surface_destroy(cairo_);
}

cairo_surface_t *Surface::Cairo() {
  if (!cairo_ && format_ == SurfaceFormat::Rgb32)
    cairo_ = cairo::cairo_image_surface_create_for_data(bits_.get(), CAIRO_FORMAT_RGB24, width_, height_, stride_);
  return cairo_;
}

void Surface::MarkDirty() {
  if (cairo_) cairo::cairo_surface_mark_dirty(cairo_);
}

uint32_t Surface::PixelOf(COLORREF color) const {
  if (format_ == SurfaceFormat::Rgb32) return PixelOfColor(color);
  int luminance = GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11;
  return luminance >= 128 * 100 ? kWhitePixel : 0;
}

bool WriteSurfacePng(Surface &surface, const std::string &path) {
  Surface *source = &surface;
  Surface copy(surface.width(), surface.height(), SurfaceFormat::Rgb32);
  if (surface.mono()) {
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x) copy.Set(x, y, surface.Get(x, y));
    source = &copy;
  }
  cairo_surface_t *image = source->Cairo();
  cairo::cairo_surface_mark_dirty(image);
  return cairo::cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
