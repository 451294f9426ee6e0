// The interpreter's break check over the program's message queue: an Esc
// the user typed interrupts a run; other keys wait in the queue, and an Esc
// the program queued itself does not interrupt.
#include "script/vm/break_check.h"

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "shell/message_que.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

namespace {

constexpr WPARAM kEscape = 0x1B;
constexpr WPARAM kKeyA = 0x41;

class BreakCheck : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    SetMessageQue(&queue);
  }
  void TearDown() override {
    queue.ClearTypeAhead();
    SetMessageQue(nullptr);
    ScriptRuntimeTest::TearDown();
  }
  // A clock far from the last check's, so that the next check polls.
  ScopedManualClock clock{0, 0xFFFFFFFF};
  CMessageQue queue{200};
};

TEST_F(BreakCheck, AnEscapeKeyInterruptsAnEndlessLoopAtTheCommandLevel) {
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kEscape, 0));
  EXPECT_EQ(Run("n = 0; while (true) { n++ }"), "! ");
  // The command ended back at the prompt without an error box, and the
  // type-ahead was dropped.
  EXPECT_EQ(presenter.boxes, 0);
  EXPECT_EQ(queue.Count(), 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
}

TEST_F(BreakCheck, OtherKeysWaitAsTypeAhead) {
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kKeyA, 0));
  EXPECT_EQ(Run("n = 0; while (n < 1000) n++; ? n"), "      1000\n");
  MSG msg;
  ASSERT_TRUE(queue.PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, kKeyA);
  EXPECT_TRUE(queue.CurrentFlags() & kQueueTypeAhead);
}

TEST_F(BreakCheck, AnEscapeTheProgramQueuedDoesNotInterrupt) {
  QueueKey(kEscape);
  EXPECT_EQ(Run("n = 0; while (n < 1000) n++; ? n"), "      1000\n");
  EXPECT_EQ(queue.KeyCount(), 2);
}

}  // namespace
