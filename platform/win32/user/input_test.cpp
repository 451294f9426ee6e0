// Input through the raw input queue: where a click lands (disabled children,
// HTTRANSPARENT, capture), the steps before a button message, double clicks,
// the mouse hook, keys and the key table, and where input stands in the
// order messages are taken.
#include "platform/win32/user/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/mouse_hook.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// POINT has no equality operator, so positions are compared as pairs of LONG, which gtest can also
// print when they differ.
std::pair<LONG, LONG> Pair(LONG x, LONG y) { return {x, y}; }

using Entry = MessageRecorder::Entry;

// `r` holds edges, not a size: {10, 10, 60, 30} becomes a 50 x 20 window at (10, 10). For a
// WS_CHILD window the position counts from the parent's client area, otherwise from the screen.
// The result is not checked here, so a failed creation shows up only in the caller's expectations.
HWND InputCreate(LPCSTR cls, DWORD style, HWND parent, RECT r, DWORD exStyle = 0) {
  return CreateWindowExA(exStyle, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                         nullptr, nullptr);
}

// The recorded messages of the given numbers, in order.
std::vector<Entry> Only(const MessageRecorder &recorder, std::vector<UINT> messages) {
  std::vector<Entry> kept;
  for (const Entry &e : recorder.entries())
    if (std::find(messages.begin(), messages.end(), e.message) != messages.end()) kept.push_back(e);
  return kept;
}

// A design surface at (100, 100), 300 x 200, holding: a disabled control
// alone, a panel that answers HTTRANSPARENT over nothing, and a disabled
// control and a transparent panel each over a grid below them.
class HitTestTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the windows exist. The lambda captures `this`, so it reads panel_ and overlay_ at
    // each message; while they are still null no window matches them, and hit testing turns
    // transparent once they are assigned. Returning nullopt means the handler has no answer of its
    // own.
    recorder_.SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_NCHITTEST && (hwnd == panel_ || hwnd == overlay_)) return HTTRANSPARENT;
      return std::nullopt;
    });
    surface_ = InputCreate(cls_.name(), WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 400, 300});
    disabled_ = InputCreate(cls_.name(), WS_CHILD | WS_VISIBLE | WS_DISABLED, surface_, {10, 10, 60, 30});
    panel_ = InputCreate(cls_.name(), WS_CHILD | WS_VISIBLE, surface_, {10, 50, 60, 70});
    coveringDisabled_ = InputCreate(cls_.name(), WS_CHILD | WS_VISIBLE | WS_DISABLED, surface_, {110, 10, 160, 30});
    overlay_ = InputCreate(cls_.name(), WS_CHILD | WS_VISIBLE, surface_, {110, 50, 160, 70});
    // Spans (100, 0) to (200, 100) of the surface and so overlaps coveringDisabled_ and overlay_.
    // It is created after those two because it has to lie beneath them.
    grid_ = InputCreate(cls_.name(), WS_CHILD | WS_VISIBLE, surface_, {100, 0, 200, 100});
    hidden_ = InputCreate(cls_.name(), WS_CHILD, surface_, {210, 10, 260, 30});
    // Drops what creating the windows recorded, so that a test sees only the messages it causes.
    recorder_.Clear();
  }
  // Destroying the surface destroys its children too. This runs before the members are destroyed,
  // so the windows are gone before their class and the recorder.
  void TearDown() override { DestroyWindow(surface_); }

  WindowTestSession session_;
  MessageRecorder recorder_;
  TestWindowClass cls_{"VelmoraHitTest", MessageRecorder::Procedure};
  HWND surface_ = nullptr, disabled_ = nullptr, panel_ = nullptr, coveringDisabled_ = nullptr, overlay_ = nullptr,
       grid_ = nullptr, hidden_ = nullptr;
};

TEST_F(HitTestTest, DisabledChildrenAndTransparentWindowsPassThePointOn) {
  // The points are on the screen and the surface starts at (100, 100), so subtract that to find
  // the child. {220, 115} is (120, 15) on the surface, inside both coveringDisabled_ and grid_;
  // {320, 115} is (220, 15), inside hidden_ alone.
  struct Case {
    const char *what;
    POINT screen;
    HWND expected;
  } cases[] = {
      {"a disabled control: its parent", {120, 120}, surface_},
      {"a transparent panel: its parent", {120, 155}, surface_},
      {"a disabled control over a grid: the grid", {220, 115}, grid_},
      {"a transparent panel over a grid: the grid", {220, 155}, grid_},
      {"a hidden control: its parent", {320, 115}, surface_},
      {"the grid itself", {280, 180}, grid_},
      {"outside every window", {50, 50}, nullptr},
  };
  for (const Case &c : cases) EXPECT_EQ(WindowFromPoint(c.screen), c.expected) << c.what;

  // The ChildWindowFromPoint calls take client coordinates of the parent, so this is the same spot
  // as screen (120, 120) above. A point outside the parent, such as (-1, 0), gives null and not
  // the parent.
  POINT inDisabled{20, 20};
  EXPECT_EQ(ChildWindowFromPoint(surface_, inDisabled), disabled_) << "ChildWindowFromPoint skips nothing";
  EXPECT_EQ(ChildWindowFromPointEx(surface_, inDisabled, CWP_SKIPDISABLED), surface_);
  EXPECT_EQ(ChildWindowFromPointEx(surface_, POINT{-1, 0}, CWP_ALL), nullptr);
}

TEST_F(HitTestTest, AClickOnADisabledControlReachesTheSurfaceInItsCoordinates) {
  // The point is relative to disabled_, which starts at (10, 10) on the surface, so the surface is
  // told (15, 15). The release carries no MK_LBUTTON because the button is already up by then.
  session_.Click(disabled_, POINT{5, 5});
  EXPECT_EQ(Only(recorder_, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<Entry>{{surface_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15)},
                                {surface_, WM_LBUTTONUP, 0, MAKELPARAM(15, 15)}}));
}

TEST_F(HitTestTest, CapturedMouseMessagesUseTheCapturersCoordinatesEvenOutsideIt) {
  // grid_ starts at screen (200, 100): 100 from the surface plus its own offset of (100, 0). The
  // pointer at (150, 90) is therefore (-50, -10) to it. Code that unpacks such an lParam must read
  // both halves as signed 16-bit values.
  SetCapture(grid_);
  recorder_.Clear();
  ASSERT_TRUE(SetCursorPos(150, 90));
  session_.Pump();
  EXPECT_EQ(Only(recorder_, {WM_MOUSEMOVE, WM_SETCURSOR, WM_NCHITTEST}),
            (std::vector<Entry>{{grid_, WM_MOUSEMOVE, 0, MAKELPARAM(-50, -10)}}))
      << "no hit testing and no WM_SETCURSOR while captured";
  POINT pos{};
  GetCursorPos(&pos);
  EXPECT_EQ(std::make_pair(pos.x, pos.y), Pair(150, 90));
  ReleaseCapture();
}

TEST(Input, AClickOnAnInactiveWindowAsksMouseActivateThenSetCursor) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraClick", MessageRecorder::Procedure);
  HWND other = InputCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {500, 500, 600, 600});
  HWND frame = InputCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 200});
  HWND control = InputCreate(cls.name(), WS_CHILD | WS_VISIBLE, frame, {10, 10, 110, 60});
  SetActiveWindow(other);
  SetCursorPos(300, 300);  // away from the control: the first click moves the pointer there
  // Takes the pointer move now, so that it is not left in the queue for the first case.
  session.Pump();

  struct Case {
    const char *what;
    LRESULT answer;  // the control's answer to WM_MOUSEACTIVATE; 0 lets its parent decide
    HWND active;
    // The expected messages in order, limited to the kinds passed to Only below; the WM_MOUSEMOVE
    // itself is left out. The cases depend on their order: the first click brings the pointer to
    // the control, so only that case starts with the WM_SETCURSOR pair for a move. In the second
    // the control's own answer settles the matter: the frame is not asked, and the press brings
    // neither WM_SETCURSOR nor WM_LBUTTONDOWN, yet the release still arrives.
    std::vector<Entry> steps;
  } cases[] = {
      {"activated by the click", 0, frame,
       {{control, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {frame, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {control, WM_MOUSEACTIVATE, WPARAM(frame), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {frame, WM_MOUSEACTIVATE, WPARAM(frame), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {other, WM_ACTIVATE, WA_INACTIVE, LPARAM(frame)},
        {frame, WM_ACTIVATE, WA_CLICKACTIVE, LPARAM(other)},
        {control, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {frame, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)},
        {control, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_LBUTTONUP)},
        {frame, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_LBUTTONUP)},
        {control, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)}}},
      {"not activated, the press eaten", MA_NOACTIVATEANDEAT, other,
       {{control, WM_MOUSEACTIVATE, WPARAM(frame), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {control, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_LBUTTONUP)},
        {frame, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_LBUTTONUP)},
        {control, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)}}},
  };
  for (const Case &c : cases) {
    // The first case leaves the frame active, and a click on an active window asks nothing. This
    // comes before Clear so that its own WM_ACTIVATE messages are not recorded.
    SetActiveWindow(other);
    recorder.SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // An answer of 0 in the table falls through to nullopt, so the message gets its default
      // handling, which asks the parent. A window that really returns 0 is covered by the next
      // test.
      if (hwnd == control && msg == WM_MOUSEACTIVATE && c.answer) return c.answer;
      return std::nullopt;
    });
    recorder.Clear();
    session.Click(control, POINT{5, 5});
    EXPECT_EQ(GetActiveWindow(), c.active) << c.what;
    EXPECT_EQ(Only(recorder, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              std::vector<Entry>(c.steps.begin(), c.steps.end()))
        << c.what;
  }
  DestroyWindow(frame);
  DestroyWindow(other);
}

TEST(Input, AWindowAnsweringZeroToMouseActivateIsActivatedByTheClick) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraZeroActivate", MessageRecorder::Procedure);
  HWND other = InputCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {500, 500, 600, 600});
  HWND popup = InputCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 200});
  // Here 0 is returned as a real answer, not left to default handling. It is none of the MA_
  // values, and the click is expected to activate the window all the same.
  recorder.SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == popup && msg == WM_MOUSEACTIVATE) return 0;
    return std::nullopt;
  });
  SetActiveWindow(other);
  session.Click(popup, POINT{5, 5});
  EXPECT_EQ(GetActiveWindow(), popup);
  DestroyWindow(popup);
  DestroyWindow(other);
}

TEST(Input, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass plain("VelmoraSingleClicks", MessageRecorder::Procedure);
  // Registered by hand because the class needs CS_DBLCLKS. It must also be unregistered by hand,
  // after its window is destroyed, since a class with living windows cannot be unregistered.
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MessageRecorder::Procedure;
  wc.lpszClassName = "VelmoraDoubleClicks";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND dbl = InputCreate("VelmoraDoubleClicks", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
  HWND single = InputCreate(plain.name(), WS_POPUP | WS_VISIBLE, nullptr, {200, 0, 300, 100});

  // Each case clicks at (10, 10), waits `pause` milliseconds and clicks at `second`. The limits
  // are tested at their edges: 500 ms still counts and 501 does not; 2 pixels off still counts, as
  // in {12, 8}, and 3 does not, as in {13, 10}.
  struct Case {
    const char *what;
    HWND hwnd;
    ULONGLONG pause;
    POINT second;
    UINT expected;
  } cases[] = {
      {"within time and distance", dbl, 500, {12, 8}, WM_LBUTTONDBLCLK},
      {"too late", dbl, 501, {10, 10}, WM_LBUTTONDOWN},
      {"too far", dbl, 10, {13, 10}, WM_LBUTTONDOWN},
      {"a class without CS_DBLCLKS", single, 10, {10, 10}, WM_LBUTTONDOWN},
  };
  for (const Case &c : cases) {
    session.Click(c.hwnd, POINT{10, 10});
    session.clock().Advance(c.pause);
    // Forgets the first click, so that the one press left to find is the second.
    recorder.Clear();
    session.Click(c.hwnd, c.second);
    std::vector<Entry> presses = Only(recorder, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(presses.size(), 1u) << c.what;
    EXPECT_EQ(presses[0].message, c.expected) << c.what;
    // Goes well past the 500 ms limit, so the next case's first click cannot pair with this case's
    // last one.
    session.clock().Advance(1000);
  }
  // Press one is a plain press and press two makes the double click. Press three is close enough
  // to press two in time and place, but a double click uses up its presses, so it counts as a
  // first press again.
  session.Click(dbl, POINT{10, 10});
  session.Click(dbl, POINT{10, 10});
  recorder.Clear();
  session.Click(dbl, POINT{10, 10});
  EXPECT_EQ(Only(recorder, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}).at(0).message, UINT(WM_LBUTTONDOWN))
      << "a third press starts again";
  DestroyWindow(dbl);
  DestroyWindow(single);
  UnregisterClassA("VelmoraDoubleClicks", nullptr);
}

// The mouse hooks: the newer one discards button presses after passing them
// on, the older one only looks.
std::vector<std::string> *hookLog = nullptr;
// Global because a hook procedure is a plain function with no argument for user data; NewerHook
// passes it to CallNextHookEx.
HHOOK newerHook = nullptr;

LRESULT CALLBACK OlderHook(int code, WPARAM wParam, LPARAM lParam) {
  hookLog->push_back("older " + std::to_string(wParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Calls the older hook before deciding, so that hook sees even the press being discarded. The
// older hook's result is dropped: a nonzero return here discards the message, which happens for
// WM_LBUTTONDOWN alone.
LRESULT CALLBACK NewerHook(int code, WPARAM wParam, LPARAM lParam) {
  hookLog->push_back("newer " + std::to_string(wParam));
  CallNextHookEx(newerHook, code, wParam, lParam);
  return wParam == WM_LBUTTONDOWN;
}

TEST(Input, MouseHooksSeeEachMessageNewestFirstAndMayDiscardIt) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraHooked", MessageRecorder::Procedure);
  HWND hwnd = InputCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
  SetCursorPos(1, 1);  // so the click needs no move
  session.Pump();
  std::vector<std::string> log;
  // Must be set before the hooks are installed, because both procedures use the pointer unchecked.
  // It points at a local, so the hooks have to be removed before the test returns.
  hookLog = &log;
  HHOOK older = SetWindowsHookExA(WH_MOUSE, OlderHook, nullptr, GetCurrentThreadId());
  newerHook = SetWindowsHookExA(WH_MOUSE, NewerHook, nullptr, 0);
  ASSERT_TRUE(older && newerHook);
  recorder.Clear();
  session.Click(hwnd, POINT{1, 1});
  // 513 is WM_LBUTTONDOWN and 514 is WM_LBUTTONUP. Both hooks log both messages, but the window
  // gets only the release, at (1, 1), packed as 0x10001.
  EXPECT_EQ(log, (std::vector<std::string>{"newer 513", "older 513", "newer 514", "older 514"}));
  EXPECT_EQ(Only(recorder, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<Entry>{{hwnd, WM_LBUTTONUP, 0, 0x10001}}));
  EXPECT_TRUE(UnhookWindowsHookEx(newerHook));
  EXPECT_TRUE(UnhookWindowsHookEx(older));
  EXPECT_FALSE(UnhookWindowsHookEx(older));
  EXPECT_EQ(SetWindowsHookExA(2, OlderHook, nullptr, 0), nullptr) << "only the mouse hook";
  DestroyWindow(hwnd);
}

TEST(Input, KeysGoToTheFocusAndTheKeyTableChangesAsTheyAreTaken) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraKeys", MessageRecorder::Procedure);
  HWND frame = InputCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
  HWND edit = InputCreate(cls.name(), WS_CHILD | WS_VISIBLE, frame, {0, 0, 50, 20});
  SetFocus(edit);
  std::vector<bool> shiftSeen;
  // Samples the key table from inside the window procedure, the point at which it must match the
  // message being handled. A negative GetKeyState means the key is down. Three samples are due:
  // Shift's key-down, A's key-down and A's WM_CHAR.
  recorder.SetHandler([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_KEYDOWN || msg == WM_CHAR) shiftSeen.push_back(GetKeyState(VK_SHIFT) < 0);
    return std::nullopt;
  });
  recorder.Clear();
  InjectKey(VK_SHIFT, true);
  InjectKey('A', true);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not taken yet";
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "but down at the source";
  InjectKey('A', false);
  InjectKey(VK_SHIFT, false);
  session.Pump();
  // Bits 16 to 23 hold the scan code, 0x1E for A, and the low word the repeat count of 1. A key-up
  // also sets bits 30 and 31, which gives the leading 0xC.
  const LPARAM aDown = 0x001E0001, aUp = LPARAM(0xC01E0001u);
  std::vector<Entry> keys = Only(recorder, {WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  // Four key strokes give five messages, since A's key-down also yields a WM_CHAR. That message
  // carries 'A' and not 'a' because Shift is down in the key table at that moment, and it repeats
  // the key-down's lParam.
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[1], (Entry{edit, WM_KEYDOWN, 'A', aDown}));
  EXPECT_EQ(keys[2], (Entry{edit, WM_CHAR, 'A', aDown}));
  EXPECT_EQ(keys[3], (Entry{edit, WM_KEYUP, 'A', aUp}));
  EXPECT_EQ(keys[4].message, UINT(WM_KEYUP));
  EXPECT_EQ(keys[4].wParam, WPARAM(VK_SHIFT));
  EXPECT_EQ(shiftSeen, (std::vector<bool>{true, true, true}))
      << "Shift down while its own key-down and A's messages are handled";

  SetFocus(nullptr);
  recorder.Clear();
  session.Key('B');
  keys = Only(recorder, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
  // B is the fifth key of the row starting at scan code 0x2C, hence 0x30. Bit 29 stays clear
  // because Alt is not held; that bit tells this case from a real Alt+B.
  EXPECT_EQ(keys.at(0), (Entry{frame, WM_SYSKEYDOWN, 'B', 0x00300001}))
      << "with nothing focused, the active window gets system keys";

  // A key whose window goes before the key is taken is dropped, but still
  // counts as pressed.
  HWND field = InputCreate(cls.name(), WS_CHILD | WS_VISIBLE, frame, {0, 30, 50, 50});
  SetFocus(field);
  InjectKey('C', true);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, field);
  DestroyWindow(field);
  // The filter admits key messages only, so nothing else that destroying the window may have left
  // in the queue can satisfy the peek.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_LT(GetKeyState('C'), 0);
  // Releases C again, so the key table is not left with it pressed.
  InjectKey('C', false);
  session.Pump();
  DestroyWindow(frame);
}

TEST(Input, InputComesAfterPostedMessagesAndBeforeQuitAndTimers) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraInputOrder", MessageRecorder::Procedure);
  HWND hwnd = InputCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
  // Puts the pointer away from (5, 5), so that the press injected below has to queue a move first.
  // That move is the source of QS_MOUSEMOVE in the status and of WM_MOUSEMOVE in the peeks.
  SetCursorPos(50, 50);
  session.Pump();
  SetTimer(hwnd, 1, 10, nullptr);
  session.clock().Advance(10);
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), DWORD(MAKELONG(QS_TIMER, QS_TIMER)));
  InjectMouseButton(VK_LBUTTON, true, POINT{5, 5});
  InjectMouseButton(VK_LBUTTON, false, POINT{5, 5});
  // Posted after the input was injected, yet expected ahead of it: the kind of message decides the
  // order, not the time of arrival.
  PostMessageA(hwnd, WM_USER, 0, 0);
  EXPECT_TRUE(GetInputState());
  // Read once and kept, because the call itself clears the record of new arrivals; a second call
  // for the low word would find it empty.
  DWORD status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status), QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER);
  EXPECT_EQ(LOWORD(status), QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER);
  EXPECT_EQ(LOWORD(GetQueueStatus(QS_POSTMESSAGE)), 0) << "nothing new since";
  PostQuitMessage(3);

  // Each row is a filter range and the message it should find. The mouse range passes over the
  // posted WM_USER. The WM_TIMER range still yields WM_QUIT, which ignores the filter and comes
  // before timers.
  struct Case {
    UINT first, last;
    UINT expected;
  } peeks[] = {
      {0, 0, WM_USER},
      {WM_MOUSEFIRST, WM_MOUSELAST, WM_MOUSEMOVE},
      {WM_TIMER, WM_TIMER, WM_QUIT},
  };
  for (const Case &c : peeks) {
    // Peeking twice shows that PM_NOREMOVE leaves the message in place, WM_QUIT included.
    for (int twice = 0; twice < 2; ++twice) {
      MSG msg{};
      ASSERT_TRUE(PeekMessageA(&msg, nullptr, c.first, c.last, PM_NOREMOVE));
      EXPECT_EQ(msg.message, c.expected) << c.first << ".." << c.last;
    }
  }
  // PeekMessageA returns TRUE for WM_QUIT as well, so the loop runs on past it and also collects
  // WM_TIMER; a GetMessageA loop would stop at the quit. The timer appears once because the test
  // clock stands still meanwhile.
  std::vector<UINT> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg.message);
  EXPECT_EQ(taken, (std::vector<UINT>{WM_USER, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_QUIT, WM_TIMER}));
  EXPECT_FALSE(GetInputState());
  KillTimer(hwnd, 1);
  DestroyWindow(hwnd);
}

}  // namespace
