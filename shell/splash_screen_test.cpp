// The splash screen: the bitmap chosen by the display's colours and where
// it sits, and its picture with the bottom line on the true-colour screen.
#include "shell/splash_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/foundation_test_support.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window_geometry.h"

namespace {

TEST(SplashScreen, TheBitmapFollowsTheDisplaysColoursAndWhereItSits) {
  struct Case {
    int planes, bits;
    bool inDialog;
    int bitmap;
  } cases[] = {
      {1, 8, false, 800}, {1, 24, false, 801}, {1, 32, false, 801}, {1, 4, false, 800},
      {1, 8, true, 810},  {1, 16, false, 801}, {1, 24, true, 811},  {3, 8, false, 801},  {8, 8, true, 811},
      {1, 64, false, 801},  // 2 to the 64th does not wrap to nothing
      {2, 40, false, 801},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CSplashScreen::BitmapIdFor(c.inDialog, CSplashScreen::ColourCount(c.planes, c.bits)), c.bitmap)
        << c.planes << " x " << c.bits;
  EXPECT_EQ(CSplashScreen::ColourCount(1, 8), 256u);
  EXPECT_EQ(CSplashScreen::ColourCount(0, 0), 1u);
}

TEST(SplashScreen, ItShowsTheTrueColourPictureCentredWithItsBottomLine) {
  WindowTestSession session;
  ScopedResourceLibrary resources;
  CSplashScreen splash;
  ASSERT_TRUE(splash.Create(false, nullptr));
  session.Pump();
  RECT box;
  GetWindowRect(splash.GetSafeHwnd(), &box);
  EXPECT_EQ(box.right - box.left, 401) << "the true-colour picture and one pixel";
  EXPECT_EQ(box.bottom - box.top, 241);
  EXPECT_EQ(box.left, (GetSystemMetrics(SM_CXSCREEN) - 400) / 2);
  EXPECT_EQ(box.top, (GetSystemMetrics(SM_CYSCREEN) - 240) / 2);
  std::unique_ptr<Surface> picture = CaptureWindow(splash.GetSafeHwnd());
  ASSERT_TRUE(picture);
  // The line's letters are in the light grey over the dark picture.
  int light = 0;
  for (int y = 226; y < 240; ++y)
    for (int x = 5; x < 200; ++x) {
      const uint32_t pixel = picture->Get(x, y);
      if ((pixel & 0xFF) >= 0xB0 && ((pixel >> 8) & 0xFF) >= 0xB0 && ((pixel >> 16) & 0xFF) >= 0xB0) ++light;
    }
  EXPECT_GT(light, 20);
  ExpectGolden(*picture, "shell/testdata/splash_screen.png", {48, 0.005});
}

}  // namespace
