// The status window of a COMPILE command under the window layer: the counts
// it shows as the status codes arrive (the line count only every 15th line),
// and the modal summary with its OK at the end (with a pinned picture).
#include "script/compiler/window_compile_status.h"

#include <gtest/gtest.h>

#include "foundation/foundation_test_support.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"

namespace {

// The buffer starts zeroed and holds 63 characters and the terminator, so a control without text
// reads as "" and a longer text comes back cut.
std::string ItemText(HWND dialog, int id) {
  char text[64] = {0};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Members are destroyed in reverse order, so display_ goes before the session and the resource
// library that its window and template depend on.
class WindowCompileStatusTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetCompileStatusDisplay(&display_); }
  // The status is closed while display_ is still installed, so its window goes too; false avoids
  // the modal summary, which would wait for an OK. The earlier display is put back before display_
  // is destroyed, or the status would keep a dangling pointer.
  void TearDown() override {
    CloseCompileStatus(false);
    SetCompileStatusDisplay(previous_);
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  WindowCompileStatus display_;
  ICompileStatusDisplay *previous_ = nullptr;
};

TEST_F(WindowCompileStatusTest, TheWindowShowsTheCountsAsTheCodesArrive) {
  OpenCompileStatus(nullptr);
  // Window() is non-null once the first Update has created the dialog, so opening alone must
  // already cause an update.
  HWND window = display_.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDOK))) << "OK belongs to the summary";

  ReportCompileStatus(kStatusFileName, 0, "C:\\APPS\\ORDERS.JS");
  // The window writes the name as it stands in the counts, so the lower case comes from the status
  // code before it.
  EXPECT_EQ(ItemText(window, 207), "c:\\apps\\orders.js");
  ReportCompileStatus(kStatusLine, 14);
  // 14 is no multiple of 15, so the control keeps the 0 of the opening draw.
  EXPECT_EQ(ItemText(window, 208), "0") << "lines are shown every 15th line";
  ReportCompileStatus(kStatusLine, 15);
  EXPECT_EQ(ItemText(window, 208), "15");
  EXPECT_EQ(ItemText(window, 209), "15");
  ReportCompileStatus(kStatusStatement);
  ReportCompileStatus(kStatusStatement);
  ReportCompileStatus(kStatusFunction);
  ReportCompileStatus(kStatusFileCompiled);
  EXPECT_EQ(ItemText(window, 203), "0") << "code 4 does not redraw";
  // The refresh brings out what was counted without a redraw: two statements, one function and one
  // compiled file.
  ReportCompileStatus(kStatusRefresh);

  const struct {
    int control;
    const char *text;
  } shown[] = {{208, "15"}, {209, "15"}, {210, "2"}, {211, "2"}, {202, "1"}, {206, "1"}, {203, "1"}, {204, "0"}};
  for (const auto &s : shown) EXPECT_EQ(ItemText(window, s.control), s.text) << "control " << s.control;

  // A second file that fails: it counts with the errors, and its counts
  // leave the totals.
  BeginCompileStatusFile("BAD.JS");
  ReportCompileStatus(kStatusLine, 30);
  ReportCompileStatus(kStatusFileFailed);
  ReportCompileStatus(kStatusRefresh);
  EXPECT_EQ(ItemText(window, 204), "1");
  // The failed file's 30 lines are taken out, which leaves the first file's 15 and not 45.
  EXPECT_EQ(ItemText(window, 209), "15");
}

TEST_F(WindowCompileStatusTest, TheSummaryShowsTheTotalsUntilOk) {
  OpenCompileStatus(nullptr);
  HWND window = display_.Window();
  ReportCompileStatus(kStatusFileName, 0, "ORDERS.JS");
  ReportCompileStatus(kStatusLine, 45);
  ReportCompileStatus(kStatusStatement);
  ReportCompileStatus(kStatusFunction);
  ReportCompileStatus(kStatusFileCompiled);
  bool shown = false;
  // The callback is set before the close because DialogBoxParamA does not return until the dialog
  // ends. The flag shows that the callback ran; without it, its checks could be skipped unnoticed.
  session_.OnModal([&](HWND summary) {
    shown = true;
    EXPECT_FALSE(IsWindow(window)) << "the modeless window went first";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(summary, IDOK)));
    EXPECT_EQ(ItemText(summary, 209), "45");
    EXPECT_EQ(ItemText(summary, 203), "1");
    session_.Pump();
    ExpectGolden(*CaptureWindow(summary), "script/compiler/testdata/compile_summary.png", {48, 0.005});
    // Return presses OK; the button is visible in the summary, so StatusProc calls EndDialog and
    // the close below can return.
    session_.Key(VK_RETURN);
  });
  CloseCompileStatus(true);
  session_.Pump();  // the key's release
  EXPECT_TRUE(shown);
  EXPECT_EQ(display_.Window(), nullptr);
}

TEST_F(WindowCompileStatusTest, ClosingWithoutASummaryShowsNothingMore) {
  OpenCompileStatus(nullptr);
  HWND window = display_.Window();
  CloseCompileStatus(false);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(display_.Window(), nullptr);
  // Close set the window handle to null, so the next update creates a dialog again; TearDown
  // closes this one.
  OpenCompileStatus(nullptr);
  EXPECT_NE(display_.Window(), nullptr) << "the next command opens a new window";
}

}  // namespace
