// The interpreter's break check over the program's message queue: an Esc
// the user typed interrupts a run; other keys wait in the queue, and an Esc
// the program queued itself does not interrupt.
#include "script/vm/break_check.h"

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_settings.h"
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
    GetRuntimeSettings().escape = true;
    queue.ClearTypeAhead();
    SetMessageQue(nullptr);
    ScriptRuntimeTest::TearDown();
  }
  // A clock far from the last check's (each test's starts later), so that
  // the next check polls.
  static ULONGLONG FarReading() {
    static ULONGLONG reading = 0;
    return reading += 0xFFFFFFFF;
  }
  ScopedManualClock clock{0, FarReading()};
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

// A program's loop test is one in-memory form of the loaded code (the
// variable, the constant, the comparison and the jump at once); it still
// counts towards the check, which interrupts, and the dialog's Cancel ends
// the program.
TEST_F(BreakCheck, AnEscapeKeyInterruptsAProgramsLoopOfOneTest) {
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kEscape, 0));
  presenter.answer = IDCANCEL;
  EXPECT_EQ(RunProgram("n = 0\nwhile (n < 1) {}\n"), "! The program was interrupted.");
  EXPECT_EQ(presenter.dialogs, 1);
  // The same for a counting loop's step and test, one form too.
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kEscape, 0));
  clock.Advance(1000);
  EXPECT_EQ(RunProgram("for (n = 0; n < 1; n--) {}\n"), "! The program was interrupted.");
  EXPECT_EQ(presenter.dialogs, 2);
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

TEST_F(BreakCheck, AnEscapeIsSeenOnlyOnceThreeHundredMillisecondsHavePassed) {
  // The first check polls and finds nothing; a typed Esc then waits until
  // the interval since that poll is over.
  clock.Advance(1000);
  CheckForBreakByClock(0);
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kEscape, 0));
  clock.Advance(100);
  EXPECT_NO_THROW(CheckForBreakByClock(0)) << "at 100 ms";
  clock.Advance(199);
  EXPECT_NO_THROW(CheckForBreakByClock(0)) << "at 299 ms";
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "not even looked at";
  clock.Advance(1);
  EXPECT_THROW(CheckForBreakByClock(0), CEndPromptException) << "at 300 ms";
}

TEST_F(BreakCheck, APendingEscapeIsReportedWithoutInterruptingAndOnlyWhenTyped) {
  EXPECT_FALSE(IsBreakPending());
  QueueKey(kEscape);
  EXPECT_FALSE(IsBreakPending()) << "the program's own Esc";
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kEscape, 0));
  EXPECT_TRUE(IsBreakPending()) << "no interval: the typed Esc is pulled at once";
  EXPECT_TRUE(IsBreakPending()) << "and it stays for the break check";
  clock.Advance(1000);
  EXPECT_THROW(CheckForBreakNow(), CEndPromptException);
  EXPECT_FALSE(IsBreakPending()) << "the interrupt dropped the type-ahead";
}

TEST_F(BreakCheck, WithEscapeOffATypedEscapeNeitherInterruptsNorCountsAsPending) {
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, kEscape, 0));
  EXPECT_EQ(Run("set escape off; n = 0; while (n < 1000) n++; ? n"), "      1000\n");
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "left where it was typed";
  EXPECT_FALSE(IsBreakPending());
  clock.Advance(1000);
  EXPECT_NO_THROW(CheckForBreakNow());
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "pulled all the same";
  EXPECT_EQ(queue.KeyCount(), 1);
  // Back on, the waiting Esc interrupts at the next check.
  clock.Advance(1000);
  EXPECT_EQ(Run("set escape on; n = 0; while (true) { n++ }"), "! ");
}

}  // namespace
