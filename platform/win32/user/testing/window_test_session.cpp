// The test session's pumps: PeekMessageA and DispatchMessageA in a loop, and
// clock steps from one timer's due moment to the next.
#include "platform/win32/user/testing/window_test_session.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "platform/win32/user/input.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// A pump that dispatches this many messages without running dry is taken to
// be looping: a handler that re-posts itself for ever.
constexpr int kRunawayPump = 100000;

bool QuitIsNext() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_QUIT;
}

}  // namespace

WindowTestSession::WindowTestSession() : clock_(0, 0) {}

WindowTestSession::~WindowTestSession() {
  MSG msg;
  int leftOver = 0;
  // Paints and timers are state rather than messages left behind: Peek
  // never removes a paint, and a timer comes again.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_TIMER && msg.message != WM_PAINT)
    ++leftOver;
  EXPECT_EQ(leftOver, 0) << "posted messages or a quit request were left in the queue";
  EXPECT_FALSE(NextTimerDue().has_value()) << "timers were left running:" << DescribeTimers();
  EXPECT_EQ(QueuedModalDrivers(), 0u) << "modal drivers were queued but no modal run took them";
  ClearModalDrivers();
}

int WindowTestSession::Pump() {
  int dispatched = 0;
  MSG msg;
  while (!QuitIsNext() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (++dispatched > kRunawayPump) {
      ADD_FAILURE() << "the queue never ran dry: message " << msg.message << " keeps coming";
      return dispatched;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return dispatched;
}

int WindowTestSession::Advance(ULONGLONG milliseconds) {
  ULONGLONG target = clock_.Milliseconds() + milliseconds;
  int dispatched = Pump();
  while (!QuitIsNext()) {
    std::optional<ULONGLONG> due = NextTimerDue();
    ULONGLONG step = (due && *due < target) ? *due : target;
    if (step > clock_.Milliseconds()) clock_.Advance(step - clock_.Milliseconds());
    dispatched += Pump();
    if (step == target) break;
  }
  return dispatched;
}

// Inside a modal run the run itself takes the input, through its own
// message filter (the dialog manager).
static void PumpOutsideModalRuns(WindowTestSession &session) {
  if (OpenModalLoops().empty()) session.Pump();
}

void WindowTestSession::Click(HWND hwnd, POINT client, BYTE button) {
  POINT screen = client;
  ClientToScreen(hwnd, &screen);
  InjectMouseButton(button, true, screen);
  InjectMouseButton(button, false, screen);
  PumpOutsideModalRuns(*this);
}

void WindowTestSession::Key(BYTE virtualKey, std::initializer_list<BYTE> held) {
  for (BYTE modifier : held) InjectKey(modifier, true);
  InjectKey(virtualKey, true);
  InjectKey(virtualKey, false);
  for (auto it = std::rbegin(held); it != std::rend(held); ++it) InjectKey(*it, false);
  PumpOutsideModalRuns(*this);
}

void WindowTestSession::Type(const std::string &text) {
  for (char c : text) {
    SHORT scan = VkKeyScanA(c);
    ASSERT_NE(scan, -1) << "no key types '" << c << "'";
    bool shift = (scan & 0x100) != 0;
    if (shift) InjectKey(VK_SHIFT, true);
    InjectKey(static_cast<BYTE>(scan & 0xFF), true);
    InjectKey(static_cast<BYTE>(scan & 0xFF), false);
    if (shift) InjectKey(VK_SHIFT, false);
  }
  PumpOutsideModalRuns(*this);
}

void WindowTestSession::OnModal(std::function<void(HWND modal)> driver) { QueueModalDriver(std::move(driver)); }
