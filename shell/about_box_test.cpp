// The About box as a user meets it: its three figures, the roll that Alt+I
// starts and the 4.5-second pages on the test clock, and a close during the
// roll that leaves no drawing objects behind.
#include "shell/about_box.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation_test_support.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs the real dialog modally and acts as its user from `OnModal` callbacks, which execute while
// `DoModal` is still waiting. Keys go through the test session, and its clock is advanced by hand,
// so page changes fall on exact milliseconds. Each last callback presses a key that closes the
// box; without it `DoModal` would not return.
class AboutBoxTest : public ::testing::Test {
 protected:
  void TearDown() override { session_.Pump(); }
  std::string ItemText(HWND box, int id) {
    char text[64] = "";
    GetDlgItemTextA(box, id, text, sizeof text);
    return text;
  }
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
};

TEST_F(AboutBoxTest, ItShowsTheMemoryWithSeparatorsAndFullResources) {
  CAboutDialog dialog(nullptr, 123456789);
  std::string memory, system, graphics;
  bool picture = false;
  std::unique_ptr<Surface> look;
  // Everything is collected here because the window exists only while the modal loop runs; the
  // checks follow after it has closed.
  session_.OnModal([&](HWND box) {
    look = CaptureWindow(box);
    memory = ItemText(box, 200);
    system = ItemText(box, 201);
    graphics = ItemText(box, 202);
    picture = dialog.Picture().m_hWnd && IsWindowVisible(dialog.Picture().m_hWnd);
    session_.Key(VK_RETURN);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(memory, "123,456,789");
  EXPECT_EQ(system, "100%");
  EXPECT_EQ(graphics, "100%");
  EXPECT_TRUE(picture);
  ASSERT_TRUE(look);
  ExpectGolden(*look, "shell/testdata/about_box.png", {48, 0.005});
}

TEST_F(AboutBoxTest, AltIRollsPagesOnTheClockAndASecondAltIChangesNothing) {
  CAboutDialog dialog(nullptr, 1);
  CAnimationBase *started = nullptr;
  // The key press is handled only after this callback returns, so the started roll is looked at in
  // the next one.
  session_.OnModal([&](HWND) { session_.Key('I', {VK_MENU}); });
  session_.OnModal([&](HWND box) {
    started = dialog.Animation();
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->IsRunning());
    EXPECT_FALSE(started->IsFinished()) << "the first page is up";
    // 4499 + 1 adds up to the 4500 ms interval, so the page must change on that last millisecond
    // and not before.
    session_.Advance(4499);
    EXPECT_FALSE(started->IsFinished());
    session_.Advance(1);
    EXPECT_TRUE(started->IsFinished()) << "the second and last page follows after 4500 ms";
    // 0xF100 is `SC_KEYMENU`; posted with a small "i", it also covers the lower-case letter. It is
    // handled after this callback, hence the check in the next.
    PostMessageA(box, WM_SYSCOMMAND, 0xF100, 'i');
  });
  session_.OnModal([&](HWND) {
    EXPECT_EQ(dialog.Animation(), started) << "Alt+I again changes nothing";
    EXPECT_TRUE(started->IsFinished());
    session_.Advance(4500);
    EXPECT_EQ(dialog.Animation(), nullptr) << "the last page stays one interval, then the picture returns";
    session_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(AboutBoxTest, ClosingDuringTheRollFreesItsBitmapsAndMemoryContext) {
  // Other objects may be alive already, so the test compares against these counts rather than
  // zero.
  const int bitmaps = GdiLiveObjectCount(OBJ_BITMAP);
  const int memoryContexts = GdiLiveObjectCount(OBJ_MEMDC);
  {
    // The inner block destroys the dialog before the final counts, so what its destructors free is
    // included.
    CAboutDialog dialog(nullptr, 1);
    int rollBitmaps = 0;
    session_.OnModal([&](HWND) { session_.Key('I', {VK_MENU}); });
    session_.OnModal([&](HWND) {
      rollBitmaps = GdiLiveObjectCount(OBJ_BITMAP) - bitmaps;
      EXPECT_EQ(GdiLiveObjectCount(OBJ_MEMDC), memoryContexts + 1);
      // Closes the box with the first page up, so `Step` never reaches its own clean-up and the
      // destructors must do it.
      session_.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GE(rollBitmaps, 3) << "the picture, the saved picture and the page";
  }
  EXPECT_EQ(GdiLiveObjectCount(OBJ_BITMAP), bitmaps);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_MEMDC), memoryContexts);
}

}  // namespace
