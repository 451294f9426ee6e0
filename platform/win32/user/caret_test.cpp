// The caret as a display shows it: lit in its blink's on phase only, the
// phase started afresh by each move and show, nothing while its owner lacks
// the focus, the wake-up time of the next phase change, and the picture a
// back end takes for its window with the caret over it. An entry field is
// the owner, as one in a dialog or form would be.
#include "platform/win32/user/caret.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/wait.h"
#include "platform/win32/user/display_backend.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"

namespace {

class CaretBlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 60, nullptr, nullptr, nullptr,
                           nullptr);
    entry_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 150, 22, top_, nullptr,
                             nullptr, nullptr);
    other_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 36, 150, 20, top_, nullptr, nullptr, nullptr);
    SetFocus(entry_);
    session_.Pump();
  }
  void TearDown() override {
    DestroyWindow(top_);
    session_.Pump();
  }
  POINT CaretAt() {
    POINT at{};
    GetCaretPos(&at);
    return at;
  }

  WindowTestSession session_;
  HWND top_ = nullptr, entry_ = nullptr, other_ = nullptr;
};

TEST_F(CaretBlinkTest, BlinksAtTheSystemRateAndEachMoveStartsItLit) {
  const UINT rate = GetCaretBlinkTime();
  ASSERT_GT(rate, 0u);
  struct Phase {
    ULONGLONG at;  // ms after the caret was last placed
    bool lit;
  } phases[] = {{0, true}, {rate - 1, true}, {rate, false}, {2 * rate - 1, false}, {2 * rate, true}, {3 * rate, false}};
  ULONGLONG now = 0;
  for (const Phase &phase : phases) {
    session_.Advance(phase.at - now);
    now = phase.at;
    EXPECT_EQ(CaretLitIn(top_), phase.lit) << phase.at << " ms";
    ASSERT_TRUE(NextCaretBlink().has_value());
    EXPECT_EQ(*NextCaretBlink(), (phase.at / rate + 1) * rate) << "woken when the phase changes";
  }
  // Typing moves the caret with the insertion point and shows it at once.
  const POINT before = CaretAt();
  session_.Type("ab");
  EXPECT_GT(CaretAt().x, before.x);
  EXPECT_EQ(CaretAt().y, before.y);
  EXPECT_TRUE(CaretLitIn(top_)) << "lit again the moment it moved";
  const POINT typed = CaretAt();
  session_.Key(VK_HOME);
  EXPECT_EQ(CaretAt().x, before.x);
  session_.Key(VK_END);
  EXPECT_EQ(CaretAt().x, typed.x);
  // A blink time of INFINITE (or 0) keeps the caret lit and wakes nobody.
  for (UINT steady : {UINT{INFINITE}, UINT{0}}) {
    SetCaretBlinkTime(steady);
    session_.Advance(rate);
    EXPECT_TRUE(CaretLitIn(top_)) << steady;
    EXPECT_FALSE(NextCaretBlink().has_value()) << steady;
  }
  SetCaretBlinkTime(rate);
}

TEST_F(CaretBlinkTest, ShowsOnlyInTheWindowWithTheFocusWhileShown) {
  EXPECT_TRUE(CaretLitIn(top_));
  HideCaret(entry_);
  EXPECT_FALSE(CaretLitIn(top_)) << "hidden";
  EXPECT_FALSE(NextCaretBlink().has_value()) << "no wake-ups for a hidden caret";
  ShowCaret(entry_);
  EXPECT_TRUE(CaretLitIn(top_));
  // A caret its owner keeps while another window takes the keys.
  CreateCaret(other_, nullptr, 2, 12);
  ShowCaret(other_);
  EXPECT_FALSE(CaretLitIn(top_)) << "its owner has no focus";
  EXPECT_FALSE(NextCaretBlink().has_value());
  // Each entry field makes its caret when the focus comes, and destroys it
  // when the focus leaves.
  SetFocus(other_);
  session_.Pump();
  EXPECT_TRUE(CaretLitIn(top_));
  SetFocus(entry_);
  session_.Pump();
  EXPECT_TRUE(CaretLitIn(top_));
  SetFocus(nullptr);
  session_.Pump();
  EXPECT_FALSE(CaretLitIn(top_));
  EXPECT_FALSE(NextCaretBlink().has_value());
}

// A display shows the window's surface, with the caret over a copy of it
// only while the display's keyboard focus is on the window and the caret
// is lit; the surface itself never holds the caret.
TEST_F(CaretBlinkTest, TheDisplaysPictureCarriesTheLitCaretOverACopy) {
  session_.Type("text");
  std::unique_ptr<Surface> withCaret = CaptureWindow(top_, true);
  std::unique_ptr<Surface> without = CaptureWindow(top_, false);
  auto same = [](const Surface &a, const Surface &b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.Get(x, y) != b.Get(x, y)) return false;
    return true;
  };
  ASSERT_FALSE(same(*withCaret, *without));
  struct Case {
    bool displayFocus;
    ULONGLONG advance;  // ms moved on before the picture
    bool caretShown;
  } cases[] = {{true, 0, true}, {false, 0, false}, {true, GetCaretBlinkTime(), false}, {true, GetCaretBlinkTime(), true}};
  for (const Case &c : cases) {
    session_.Advance(c.advance);
    std::shared_ptr<Surface> shown = PresentedSurface(top_, c.displayFocus);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(same(*shown, c.caretShown ? *withCaret : *without)) << c.displayFocus << " " << c.advance;
  }
  EXPECT_TRUE(same(*CaptureWindow(top_, false), *without)) << "the backing surface stays without the caret";
  EXPECT_EQ(PresentedSurface(entry_, true), nullptr) << "only top-level windows are shown";
}

}  // namespace
