// The Timer class on the manual clock: a new timer's values, onTimer firing
// every interval while enabled, restarts when the interval changes, one
// system timer per timer, slots given again, and a timer without the
// frame's client window staying off; and NetInfo's idle values.
#include "objects/timer_class.h"

#include <gtest/gtest.h>

#include <string>

#include "objects/net_info.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "foundation/frame_window_handles.h"
#include "tests/support/objects/task_frame.h"
#include "tests/support/objects/script_runtime.h"

namespace {


// Fixture with a frame window and its child client window, both made known through the frame
// window handles. The client window matters most: CKoralTimer::SwitchOn gets a system timer only
// when there is one to carry it.
class TimerTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    frame = CreateWindowExA(0, frameClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    client = CreateWindowExA(0, clientClass.name(), "", WS_CHILD, 0, 0, 100, 100, frame, nullptr, nullptr, nullptr);
    SetFrameWindow(frame);
    SetFrameClientWindow(client);
  }
  void TearDown() override {
    // The timers go first, while the client window is still known: the destructor's SwitchOff
    // looks it up to kill the system timer, and would skip KillTimer once the handle is null.
    Run("t = null; u = null; v = null");
    session.Pump();
    SetFrameClientWindow(nullptr);
    SetFrameWindow(nullptr);
    // Destroying the frame also destroys the client, its child window.
    DestroyWindow(frame);
    ScriptRuntimeTest::TearDown();
  }
  // The number of system timers running.
  int RunningTimers() {
    int count = 0;
    const std::string text = DescribeTimers();
    // The search goes on one character after the last match, so an entry is not counted twice.
    for (size_t at = text.find(" timer "); at != std::string::npos; at = text.find(" timer ", at + 1)) ++count;
    return count;
  }

  // Declared before the window classes, so the session is constructed before them and destroyed
  // after them.
  WindowTestSession session;
  TestWindowClass frameClass{"TimerFrame", TaskFrameProcedure};
  TestWindowClass clientClass{"TimerClient", DefWindowProcA};
  HWND frame = nullptr;
  HWND client = nullptr;
};

TEST_F(TimerTest, ANewTimerWaitsTenSecondsAndIsOff) {
  // Construction takes a slot of the timer table but sets no system timer, hence the count of 0
  // below.
  Run("t = new Timer()");
  EXPECT_EQ(Value("t.interval"), "10.00");
  EXPECT_EQ(Value("t.enabled"), "false");
  EXPECT_EQ(Value("t.className"), "Timer");
  EXPECT_EQ(RunningTimers(), 0);
}

TEST_F(TimerTest, OnTimerFiresEveryIntervalWhileEnabled) {
  ASSERT_EQ(Run("n = 0; t = new Timer(); t.interval = 0.5; t.onTimer = {|| n++}; t.enabled = true"), "");
  EXPECT_EQ(Value("t.enabled"), "true");
  // An interval of 0.5 s is a period of 500 ms, so 1600 ms hold the firings at 500, 1000 and 1500.
  session.Advance(1600);
  EXPECT_EQ(Value("n"), "3");
  Run("t.enabled = false");
  session.Advance(5000);
  EXPECT_EQ(Value("n"), "3");
  EXPECT_EQ(RunningTimers(), 0);
}

TEST_F(TimerTest, EnablingTwiceSetsOneSystemTimer) {
  // The second assignment finds the flag already true and does not reach SwitchOn, so the running
  // period is not started again.
  Run("t = new Timer(); t.enabled = true; t.enabled = true");
  EXPECT_EQ(RunningTimers(), 1);
}

TEST_F(TimerTest, ANewIntervalRestartsARunningTimerAndLeavesAStoppedOneStopped) {
  Run("n = 0; t = new Timer(); t.onTimer = {|| n++}; t.interval = 1; t.enabled = true");
  session.Advance(500);
  Run("t.interval = 2");  // restarts: the next firing is 2 s from now
  // The clock now stands at 2400 ms. The old period would have fired at 1000 and 2000; the
  // restarted one is due at 500 + 2000 = 2500.
  session.Advance(1900);
  EXPECT_EQ(Value("n"), "0");
  session.Advance(100);
  EXPECT_EQ(Value("n"), "1");
  EXPECT_EQ(Value("t.enabled"), "true");
  // On a stopped timer the setter only stores the value; the one system timer counted below
  // belongs to t.
  Run("u = new Timer(); u.interval = 3");
  EXPECT_EQ(Value("u.enabled"), "false");
  EXPECT_EQ(RunningTimers(), 1);
}

TEST_F(TimerTest, AFreedSlotGoesToTheNextTimer) {
  // In an empty table t takes slot 0 and u slot 1. Releasing t puts slot 0 at the head of the free
  // list, v takes it, and its system timer gets the identifier 0 + 1 = 1.
  Run("t = new Timer(); u = new Timer(); t = null; v = new Timer(); v.enabled = true");
  EXPECT_NE(DescribeTimers().find(" timer 1:"), std::string::npos) << DescribeTimers();
}

TEST_F(TimerTest, WithoutTheFramesClientWindowATimerStaysOff) {
  SetFrameClientWindow(nullptr);
  Run("t = new Timer(); t.enabled = true");
  EXPECT_EQ(Value("t.enabled"), "false");
  EXPECT_EQ(RunningTimers(), 0);
  SetFrameClientWindow(client);
}

class NetInfoTest : public ScriptRuntimeTest {};

TEST_F(NetInfoTest, WithoutARequestTheValuesAreIdle) {
  Run("i = new NetInfo()");
  EXPECT_EQ(Value("i.IPAddress"), "-1");
  EXPECT_EQ(Value("i.sessionID"), "-1");
  // The brackets make the result visible even when all three texts are empty.
  EXPECT_EQ(Run("? \"[\" + i.userAgent + i.referrer + i.remoteHost + \"]\""), "[]\n");
  EXPECT_EQ(Run("i.sessionID = 3"), "! Velmora: Member is read-only:  sessionID");
  Run("i = null");
}

}  // namespace
