// The image control's window on a form being designed and on a running
// one: without a picture only the designer sees the control, framed in
// black; the running form shows through it.
#include <gtest/gtest.h>

#include "forms/control_window_test_form.h"
#include "forms/image_control.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"

namespace {

constexpr uint32_t kFormGrey = 0xC0C0C0;  // the test form's background brush

TEST(ImageControlWindow, WithoutAPictureOnlyADesignedControlIsFramed) {
  WindowTestSession session;
  struct Case {
    int running;
    uint32_t edge;
  } cases[] = {{0, 0x000000}, {1, kFormGrey}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.running);
    CWindowTestForm form;
    form.running = c.running;
    auto *image = new COrvikImage(&form, -1);
    image->SetRect(10, 10, 50, 40);
    image->CreateControlWindow();
    ASSERT_NE(image->Window(), nullptr);
    session.Pump();
    auto picture = CaptureWindow(image->Window());
    EXPECT_EQ(picture->Get(0, 0), c.edge);
    EXPECT_EQ(picture->Get(39, 29), c.edge);
    EXPECT_EQ(picture->Get(20, 15), kFormGrey) << "the inside shows the form";
  }
}

}  // namespace
