/*
 * Drives window and thread timers with a hand-moved clock and checks when each one fires, in what
 * order, and whether the window procedure or a TIMERPROC receives it. The fixture's recorder notes
 * the clock reading and identifier of every WM_TIMER that reaches the window procedure, while the
 * callbacks append to a list shared by the file. Expected values are absolute clock readings
 * counted from 0, so every Advance in a test adds to the ones before it.
 */
#include "platform/win32/user/timer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// (clock reading, timer identifier) for each WM_TIMER or callback.
using Firings = std::vector<std::pair<ULONGLONG, UINT_PTR>>;

// Each test gets its own session, window and empty firing list. The destructor's body destroys the
// window before the members go, so the class, recorder and session still exist while its last
// messages are sent.
class TimerTest : public testing::Test {
 protected:
  TimerTest() {
    recorder_.SetHandler([this](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_TIMER) fired_.emplace_back(session_.clock().Milliseconds(), wParam);
      return std::nullopt;
    });
    window_ = CreateWindowExA(0, class_.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~TimerTest() override { DestroyWindow(window_); }

  WindowTestSession session_;
  MessageRecorder recorder_;
  TestWindowClass class_{"VelmoraTimers", MessageRecorder::Procedure};
  HWND window_ = nullptr;
  Firings fired_;
};

TEST_F(TimerTest, TimersFireInDueOrderAsTheClockAdvances) {
  ASSERT_EQ(SetTimer(window_, 1, 50, nullptr), 1u);
  ASSERT_EQ(SetTimer(window_, 2, 120, nullptr), 2u);
  ASSERT_EQ(SetTimer(window_, 3, 120, nullptr), 3u);
  // One millisecond short of the first timer's due reading, to show that nothing fires early.
  session_.Advance(49);
  EXPECT_TRUE(fired_.empty());
  // The clock goes from 49 to 250, so the firing at 250 itself is included.
  session_.Advance(201);
  EXPECT_EQ(fired_, (Firings{{50, 1}, {100, 1}, {120, 2}, {120, 3}, {150, 1}, {200, 1}, {240, 2}, {240, 3}, {250, 1}}))
      << "timers due together fire in the order they were set";
  // Timer 1 was last taken at 250 and is due at 300; timers 2 and 3, taken at 240, wait until 360.
  EXPECT_EQ(NextTimerDue(), 300u);
  KillTimer(window_, 1);
  KillTimer(window_, 2);
  KillTimer(window_, 3);
}

TEST_F(TimerTest, ALateQueueSeesOneMessagePerTimerAndThePeriodRestarts) {
  SetTimer(window_, 1, 50, nullptr);
  SetTimer(window_, 2, 120, nullptr);
  // This moves only the clock, so both timers are long overdue when Pump first looks for messages.
  session_.clock().Advance(1000);  // no pumping meanwhile
  session_.Pump();
  EXPECT_EQ(fired_, (Firings{{1000, 1}, {1000, 2}})) << "no backlog";
  fired_.clear();
  // The clock ends at 1120. Timer 1 counts from 1000 and fires at 1050 and 1100, its next being
  // 1150; timer 2 fires at exactly 1120.
  session_.Advance(120);
  EXPECT_EQ(fired_, (Firings{{1050, 1}, {1100, 1}, {1120, 2}})) << "each period counts from when it was taken";
  KillTimer(window_, 1);
  KillTimer(window_, 2);
}

TEST_F(TimerTest, KillingRestartingAndClampingTimers) {
  SetTimer(window_, 1, 50, nullptr);
  SetTimer(window_, 2, 0, nullptr);  // held at USER_TIMER_MINIMUM
  session_.Advance(30);
  // The restart comes at 30, before the first due reading of 50, so timer 1 fires at 30 + 100 =
  // 130 and not at 50.
  EXPECT_EQ(SetTimer(window_, 1, 100, nullptr), 1u) << "the same key restarts the timer with the new period";
  EXPECT_TRUE(KillTimer(window_, 2));
  // The clock reaches 160, past the firing at 130 but short of the next one at 230.
  session_.Advance(130);
  EXPECT_EQ(fired_, (Firings{{10, 2}, {20, 2}, {30, 2}, {130, 1}}));

  EXPECT_TRUE(KillTimer(window_, 1));
  EXPECT_FALSE(KillTimer(window_, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  fired_.clear();
  session_.Advance(1000);
  EXPECT_TRUE(fired_.empty());
  EXPECT_FALSE(NextTimerDue().has_value());

  EXPECT_EQ(SetTimer(window_, 0, 10, nullptr), 1u) << "identifier 0 is a valid key and answers nonzero";
  // The key is still 0, although SetTimer answered 1.
  EXPECT_TRUE(KillTimer(window_, 0));
}

// The run time's script timers: on the frame's client window, identifiers 1
// and up, one callback that finds the timer by its identifier.
std::vector<std::tuple<HWND, UINT, UINT_PTR, DWORD>> callbacks;

// A TIMERPROC has no parameter for a context pointer, so the calls are recorded in a list outside
// the fixture.
void CALLBACK ScriptTimerCallback(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
  callbacks.emplace_back(hwnd, msg, id, time);
}

void CALLBACK NeverRegistered(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
  ADD_FAILURE() << "called through a WM_TIMER no timer made";
  callbacks.emplace_back(hwnd, msg, id, time);
}

TEST_F(TimerTest, TimerProceduresAreCalledInsteadOfTheWindowProcedure) {
  // The list outlives a single test, so it is emptied before use.
  callbacks.clear();
  ASSERT_EQ(SetTimer(window_, 1, 100, ScriptTimerCallback), 1u);
  ASSERT_EQ(SetTimer(window_, 2, 250, ScriptTimerCallback), 2u);
  // No thread timer 77 exists, so a fresh identifier is chosen. It may equal that of a window
  // timer, since the window is part of the key.
  UINT_PTR threadTimer = SetTimer(nullptr, 77, 300, ScriptTimerCallback);
  ASSERT_NE(threadTimer, 0u);
  EXPECT_EQ(SetTimer(nullptr, threadTimer, 300, ScriptTimerCallback), threadTimer)
      << "naming an existing thread timer restarts it";
  session_.Advance(300);
  using Call = std::tuple<HWND, UINT, UINT_PTR, DWORD>;
  // Timer 1 and the thread timer are both due at 300; timer 1 comes first because it was set
  // earlier. The second SetTimer on the thread timer came at clock 0, so its due reading did not
  // move.
  EXPECT_EQ(callbacks, (std::vector<Call>{{window_, WM_TIMER, 1, 100},
                                          {window_, WM_TIMER, 1, 200},
                                          {window_, WM_TIMER, 2, 250},
                                          {window_, WM_TIMER, 1, 300},
                                          {nullptr, WM_TIMER, threadTimer, 300}}));
  EXPECT_TRUE(fired_.empty()) << "the window procedure saw none of them";

  // A WM_TIMER made up by a post never calls the address in its lParam.
  callbacks.clear();
  // Window timer 1 is alive, but its procedure is ScriptTimerCallback, so the address in this
  // message does not match and is not called.
  PostMessageA(window_, WM_TIMER, 1, reinterpret_cast<LPARAM>(NeverRegistered));
  session_.Pump();
  EXPECT_TRUE(callbacks.empty());
  EXPECT_EQ(fired_, (Firings{{300, 1}})) << "it goes to the window procedure like any message";

  KillTimer(window_, 1);
  KillTimer(window_, 2);
  // A thread timer does not go with the fixture's window, so it has to be killed here.
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
}

}  // namespace
