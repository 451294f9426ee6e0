// The system icons: loaded by their ids with no module, shared, and drawn
// as pinned by a golden picture of the four in icon statics.
#include <gtest/gtest.h>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Two tests hold the system icons from both ends: one checks the handles and error codes LoadIconA
// gives with a null module, the other the pixels the icons leave in SS_ICON statics. Both open a
// WindowTestSession first, which fails the test if messages or timers are left behind.
TEST(SystemIcons, TheMessageBoxIconsLoadWithoutAModuleAndAreShared) {
  WindowTestSession session;
  for (LPCSTR id : {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    HICON icon = LoadIconA(nullptr, id);
    ASSERT_NE(icon, nullptr) << reinterpret_cast<ULONG_PTR>(id);
    EXPECT_EQ(LoadIconA(nullptr, id), icon);
  }
  EXPECT_NE(LoadIconA(nullptr, IDI_HAND), LoadIconA(nullptr, IDI_QUESTION));
  // Ids just outside the four, which run from 32513 to 32516, and a small one must all fail.
  for (LPCSTR id : {MAKEINTRESOURCEA(32512), MAKEINTRESOURCEA(32517), MAKEINTRESOURCEA(1)}) {
    // Cleared so that an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(LoadIconA(nullptr, id), nullptr) << reinterpret_cast<ULONG_PTR>(id);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
}

TEST(SystemIcons, TheFourIconsLookAsPinned) {
  WindowTestSession session;
  // The icons start at x 8, 48, 88 and 128, so the last ends at 160 and 168 leaves the same margin
  // of 8.
  HWND panel = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE | SS_GRAYRECT, 0, 0, 4 * 40 + 8, 48, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(panel, nullptr);
  int x = 8;
  for (LPCSTR id : {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    HWND icon = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, x, 8, 32, 32, panel, nullptr,
                                nullptr, nullptr);
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, id)), 0);
    x += 40;
  }
  // CaptureWindow takes the surface as it stands, so the icons must be painted first.
  session.Pump();
  std::unique_ptr<Surface> picture = CaptureWindow(panel);
  ExpectGolden(*picture, "platform/win32/user/testdata/system_icons.png", {48, 0.005});
  DestroyWindow(panel);
  session.Pump();
}

}  // namespace
