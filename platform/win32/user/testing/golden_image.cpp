// Cutting windows out of their surfaces, and reading, comparing and writing
// PNG pictures through cairo.
#include "platform/win32/user/testing/golden_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/win32/user/caret.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window_record.h"

namespace fs = std::filesystem;

namespace {

// Takes pictures of windows and holds them against golden PNG files. CaptureWindow copies a window
// out of its top-level window's surface, ReadPng loads the golden into the same Rgb32 form, and
// ExpectGolden compares the two pixel by pixel through ChannelDistance. The environment decides
// where goldens are found, whether they are rewritten, and where the pictures of a failed
// comparison go; an unset or empty artifact variable gives a relative directory.
fs::path ArtifactDirectory() {
  const char *dir = std::getenv("VELMORA_TEST_ARTIFACTS");
  return dir && *dir ? fs::path(dir) : fs::path("test-artifacts");
}

}  // namespace

std::unique_ptr<Surface> ReadPng(const std::string &path) {
  cairo_surface_t *png = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns a surface in an error state rather than null, and it still has to be
  // destroyed.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  cairo_surface_flush(png);
  int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
  int stride = cairo_image_surface_get_stride(png);
  const unsigned char *data = cairo_image_surface_get_data(png);
  auto picture = std::make_unique<Surface>(width, height, SurfaceFormat::Rgb32);
  // Rows lie stride bytes apart, which need not be four times the width. The mask drops the top
  // byte, leaving plain RGB.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture->Set(x, y, reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride)[x] & 0xFFFFFF);
  cairo_surface_destroy(png);
  return picture;
}

namespace {

// The largest difference among the three channels, not their sum: 0x102030 against 0x102850 gives
// 0, 8 and 32, so 32.
int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

}  // namespace

// Null when the window or its top-level window has no record, so callers should check before
// dereferencing.
std::unique_ptr<Surface> CaptureWindow(HWND hwnd, bool caret) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  std::shared_ptr<Window> top = FindWindowRecord(TopLevelWindow(hwnd));
  if (!w || !top) return nullptr;
  ExposeForDrawing(hwnd);
  std::shared_ptr<Surface> surface = BackingSurface(*top);
  POINT corner = SurfaceOrigin(hwnd, false);
  RECT box = WindowBox(*w);
  auto picture = std::make_unique<Surface>(box.right, box.bottom, SurfaceFormat::Rgb32);
  for (int y = 0; y < box.bottom; ++y)
    for (int x = 0; x < box.right; ++x) {
      int sx = corner.x + x, sy = corner.y + y;
      // A window may reach past its top-level surface. With corner.x at -5, columns 0 to 4 have no
      // source pixel and are left as the new picture had them.
      if (sx >= 0 && sy >= 0 && sx < surface->width() && sy < surface->height()) picture->Set(x, y, surface->Get(sx, sy));
    }
  // Drawn on the copy, so the window's own surface stays without it.
  if (caret) DrawCaretOn(*picture, hwnd, corner);
  return picture;
}

// The ASSERT macros return from this function only; the calling test runs on after a failure.
void ExpectGolden(Surface &picture, const std::string &golden, GoldenTolerance tolerance) {
  const char *sourceDir = std::getenv("VELMORA_TEST_SOURCE_DIR");
  ASSERT_TRUE(sourceDir) << "VELMORA_TEST_SOURCE_DIR must name the source tree (ctest sets it)";
  const fs::path path = fs::path(sourceDir) / golden;
  // Being set is enough: any value, even 0, rewrites the golden and compares nothing.
  if (std::getenv("VELMORA_REGENERATE_GOLDEN")) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(WriteSurfacePng(picture, path.string())) << path;
    return;
  }
  std::unique_ptr<Surface> expected = ReadPng(path);
  ASSERT_TRUE(expected) << path << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
  const std::string stem = path.stem().string();
  auto keep = [&](Surface *diff) {
    fs::create_directories(ArtifactDirectory());
    WriteSurfacePng(picture, (ArtifactDirectory() / (stem + ".actual.png")).string());
    WriteSurfacePng(*expected, (ArtifactDirectory() / (stem + ".expected.png")).string());
    if (diff) WriteSurfacePng(*diff, (ArtifactDirectory() / (stem + ".diff.png")).string());
  };
  // Sizes must match before the loop below, which reads both pictures at the same coordinates.
  // There is no difference map in this case.
  if (expected->width() != picture.width() || expected->height() != picture.height()) {
    keep(nullptr);
    ADD_FAILURE() << golden << ": the picture is " << picture.width() << " x " << picture.height()
                  << ", the golden " << expected->width() << " x " << expected->height();
    return;
  }
  Surface diff(picture.width(), picture.height(), SurfaceFormat::Rgb32);
  long differing = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      bool differs = ChannelDistance(picture.Get(x, y), expected->Get(x, y)) > tolerance.channel;
      differing += differs;
      // Matching pixels are dimmed to a quarter, 0xFF becoming 0x3F, so the red stands out. The
      // mask removes bits shifted in from the channel above.
      diff.Set(x, y, differs ? 0xFF0000 : (picture.Get(x, y) >> 2) & 0x3F3F3F);
    }
  // The max avoids dividing by zero for an empty picture.
  const double fraction = double(differing) / std::max(1, picture.width() * picture.height());
  // Exactly the allowed fraction still passes; with a tolerance of 0, one differing pixel fails.
  if (fraction > tolerance.pixels) {
    keep(&diff);
    ADD_FAILURE() << golden << ": " << differing << " pixels differ (" << fraction * 100
                  << " %); pictures written to " << ArtifactDirectory();
  }
}
