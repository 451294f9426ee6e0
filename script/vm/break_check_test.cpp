// The break check: an Esc key-down in the thread's queue interrupts a run.
#include "script/vm/break_check.h"

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "tests/support/script_runtime.h"

#include <gtest/gtest.h>

namespace {

constexpr WPARAM kEscape = 0x1B;
constexpr WPARAM kKeyA = 0x41;

class BreakCheck : public ScriptRuntimeTest {
 protected:
  // A clock far from the last check's, so that the next check polls.
  ScopedManualClock clock{0, 0xFFFFFFFF};
};

TEST_F(BreakCheck, AnEscapeKeyInterruptsAnEndlessLoopAtTheCommandLevel) {
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kEscape, 0));
  EXPECT_EQ(Run("n = 0; while (true) { n++ }"), "! ");
  // The command ended back at the prompt without an error box, and the key
  // was taken.
  EXPECT_EQ(presenter.boxes, 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
}

TEST_F(BreakCheck, OtherKeysStayQueued) {
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kKeyA, 0));
  EXPECT_EQ(Run("n = 0; while (n < 1000) n++; ? n"), "      1000\n");
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(msg.wParam, kKeyA);
}

}  // namespace
