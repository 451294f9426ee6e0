// Run in a program that does not link cairo, so the drawing layer must load
// it itself: measuring text leaves it unloaded, the first drawing loads it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/win32/gdi/gdi.h"

namespace {

bool CairoLoaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libcairo") != std::string::npos) return true;
  return false;
}

TEST(CairoOnDemand, MeasuringLoadsNoCairoAndTheFirstDrawingLoadsIt) {
  ASSERT_FALSE(CairoLoaded()) << "this program must not link cairo";
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 32);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, 64, 32, WHITENESS);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_GT(tm.tmHeight, 0);
  EXPECT_FALSE(CairoLoaded()) << "metrics come from FreeType alone";

  ASSERT_TRUE(Ellipse(dc, 2, 2, 30, 30));  // a filled shape goes through cairo's coverage mask
  ASSERT_TRUE(TextOut(dc, 34, 4, "Ag", 2));  // glyphs through cairo
  EXPECT_TRUE(CairoLoaded());
  EXPECT_EQ(GetPixel(dc, 2, 16), RGB(0, 0, 0)) << "the ellipse's outline";
  EXPECT_EQ(GetPixel(dc, 16, 16), RGB(255, 255, 255)) << "the ellipse's white inside";
  int inked = 0;
  for (int y = 4; y < 4 + tm.tmHeight; ++y)
    for (int x = 34; x < 64; ++x) inked += GetPixel(dc, x, y) != RGB(255, 255, 255);
  EXPECT_GT(inked, 20) << "the text's glyphs";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
