// Logical to device mapping with our rounding: twips on the 96-dpi screen as
// reports use them, negative coordinates, exact halves, and round trips.
#include <gtest/gtest.h>

#include "platform/win32/gdi/gdi_test_support.h"

namespace {

void Twips(HDC dc) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
}

TEST(Mapping, TwipsMapToPixelsRoundedToNearestWithHalvesAwayFromZero) {
  const struct {
    POINT logical;
    POINT device;
  } cases[] = {
      {{1440, 720}, {96, 48}},   // one inch, half an inch
      {{-15, 7}, {-1, 0}},       // one pixel back; 0.47 of a pixel rounds down
      {{8, -8}, {1, -1}},        // 0.53 rounds away from zero on both sides
      {{-1440, -22}, {-96, -1}},  // -1.47
      {{0, 0}, {0, 0}},
  };
  Canvas canvas(4, 4);
  Twips(canvas.dc());
  for (const auto &c : cases) {
    POINT p = c.logical;
    LPtoDP(canvas.dc(), &p, 1);
    EXPECT_EQ(p.x, c.device.x) << c.logical.x;
    EXPECT_EQ(p.y, c.device.y) << c.logical.y;
  }
}

TEST(Mapping, ExactHalvesRoundAwayFromZero) {
  Canvas canvas(4, 4);
  SetMapMode(canvas.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(canvas.dc(), 2, 2, nullptr);
  SetViewportExtEx(canvas.dc(), 1, 1, nullptr);
  POINT p[] = {{1, -1}, {3, -3}};
  LPtoDP(canvas.dc(), p, 2);
  EXPECT_EQ(p[0].x, 1);
  EXPECT_EQ(p[0].y, -1);
  EXPECT_EQ(p[1].x, 2);
  EXPECT_EQ(p[1].y, -2);
}

TEST(Mapping, OriginsShiftBeforeAndAfterScaling) {
  Canvas canvas(4, 4);
  Twips(canvas.dc());
  SetWindowOrgEx(canvas.dc(), 1440, 0, nullptr);
  SetViewportOrgEx(canvas.dc(), 10, 20, nullptr);
  OffsetViewportOrgEx(canvas.dc(), 1, 1, nullptr);
  POINT p{2880, 1440};
  LPtoDP(canvas.dc(), &p, 1);
  EXPECT_EQ(p.x, 96 + 11);
  EXPECT_EQ(p.y, 96 + 21);
  DPtoLP(canvas.dc(), &p, 1);
  EXPECT_EQ(p.x, 2880);
  EXPECT_EQ(p.y, 1440);
}

// Every device pixel maps to a logical point that maps straight back.
TEST(Mapping, DeviceToLogicalToDeviceIsTheIdentityForTwips) {
  Canvas canvas(4, 4);
  Twips(canvas.dc());
  for (int d = -200; d <= 200; ++d) {
    POINT p{d, -d};
    DPtoLP(canvas.dc(), &p, 1);
    LPtoDP(canvas.dc(), &p, 1);
    ASSERT_EQ(p.x, d);
    ASSERT_EQ(p.y, -d);
  }
}

// A rectangle given in twips fills exactly the pixels its corners map to.
TEST(Mapping, ATwipsRectangleFillsExactlyItsPixels) {
  Canvas canvas(8, 6);
  Twips(canvas.dc());
  RECT r{15, 15, 90, 75};  // pixels (1,1) up to, not including, (6,5)
  FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetMapMode(canvas.dc(), MM_TEXT);
  EXPECT_EQ(canvas.Art(), Rows({"........", ".#####..", ".#####..", ".#####..", ".#####..", "........"}));
}

TEST(Mapping, FixedModesIgnoreExtentsAndIsotropicKeepsUnitsSquare) {
  Canvas canvas(4, 4);
  SetMapMode(canvas.dc(), MM_TWIPS);
  EXPECT_TRUE(SetWindowExtEx(canvas.dc(), 10, 10, nullptr));
  POINT p{1440, 1440};
  LPtoDP(canvas.dc(), &p, 1);
  EXPECT_EQ(p.x, 96);
  EXPECT_EQ(p.y, -96);  // y grows upwards in the metric modes

  SetMapMode(canvas.dc(), MM_ISOTROPIC);
  SetWindowExtEx(canvas.dc(), 100, 100, nullptr);
  SetViewportExtEx(canvas.dc(), 400, 200, nullptr);
  SIZE viewport;
  GetViewportExtEx(canvas.dc(), &viewport);
  EXPECT_EQ(viewport.cx, 200);
  EXPECT_EQ(viewport.cy, 200);
}

}  // namespace
