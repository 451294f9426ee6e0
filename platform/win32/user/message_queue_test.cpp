/*
 * Drives the window message queue through the Win32 calls a program makes, on one thread and
 * across threads. A typical test creates a window whose messages go to a MessageRecorder, posts to
 * it, then peeks, gets or pumps and compares the outcome with a literal expectation. Tests holding
 * a WindowTestSession move time by hand; those that really block leave it out and run on the
 * system clock. The death tests run each fatal call in a child process and match the report it
 * ends with, so the parent's window stays usable afterwards.
 */
#include "platform/win32/user/message_queue.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/wait.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

using Trace = std::vector<std::pair<HWND, UINT>>;

constexpr UINT kRunNextTask = 4024;  // the main frame's "run the next queued script task"
// Posted with the request's index in wParam, which lets the cross-thread tests notice a lost or
// reordered message.
constexpr UINT kServePipeRequest = 4033;

// Creates a small, invisible window with no menu or creation parameter; a WS_CHILD style needs the
// parent given too. The caller destroys the window.
HWND MessageQueueCreate(LPCSTR className, DWORD style = 0, HWND parent = nullptr) {
  return CreateWindowExA(0, className, "", style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
}

TEST(MessageQueue, PostedMessagesArriveInOrderAndSendMessageReenters) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraQueueOrder", MessageRecorder::Procedure);
  HWND hwnd = MessageQueueCreate(cls.name());
  std::vector<std::string> events;
  // Numbers below WM_USER, such as those DestroyWindow sends at the end, are declined, so events
  // holds the test's own messages only.
  recorder.SetHandler([&](HWND target, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (msg < WM_USER) return std::nullopt;
    events.push_back("enter " + std::to_string(msg - WM_USER));
    LRESULT answer = 0;
    // The nested send runs this same handler again before "leave 2" is recorded, which is why the
    // entries for 10 stand between those for 2.
    if (msg == WM_USER + 2) answer = SendMessageA(target, WM_USER + 10, 0, 0);  // answered before this returns
    if (msg == WM_USER + 10) answer = 77;
    events.push_back("leave " + std::to_string(msg - WM_USER) + " answer " + std::to_string(answer));
    return static_cast<LRESULT>(wParam) + answer;
  });
  // The number goes into wParam as well, and the handler adds it to its answer, so each dispatch
  // result tells which message it came from.
  for (UINT n = 1; n <= 3; ++n) ASSERT_TRUE(PostMessageA(hwnd, WM_USER + n, n, 0));

  std::vector<LRESULT> results;
  MSG msg;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, hwnd);
    results.push_back(DispatchMessageA(&msg));
  }
  EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "leave 1 answer 0", "enter 2", "enter 10",
                                              "leave 10 answer 77", "leave 2 answer 77", "enter 3",
                                              "leave 3 answer 0"}));
  // Message 10 was sent with wParam 0 and gives 0 + 77; message 2 adds that to its own wParam, 2 +
  // 77 = 79. Messages 1 and 3 return just their wParam.
  EXPECT_EQ(results, (std::vector<LRESULT>{1, 79, 3}));
  DestroyWindow(hwnd);
}

TEST(MessageQueue, EachRunNextTaskMessageRunsOneTaskInPostingOrder) {
  // The script task queue posts 4024 to the main frame once per task; the
  // frame's handler runs the first task. A task posted while another runs
  // waits its turn behind the tasks already queued.
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraFrame4024", MessageRecorder::Procedure);
  HWND frame = MessageQueueCreate(cls.name());
  std::deque<std::string> tasks;
  std::vector<std::string> ran;
  // The task is queued before its message is posted, so a message finds its task waiting. A failed
  // ASSERT in here leaves only the lambda, not the test.
  auto post = [&](std::string task) {
    tasks.push_back(std::move(task));
    ASSERT_TRUE(PostMessageA(frame, kRunNextTask, 0, 0));
  };
  recorder.SetHandler([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != kRunNextTask) return std::nullopt;
    if (tasks.empty()) return 0;
    std::string task = tasks.front();
    // Taken off the queue before it acts, so what it posts joins the waiting tasks only: after
    // "first" runs, the queue holds "second", "third", "posted by first".
    tasks.pop_front();
    ran.push_back(task);
    if (task == "first") post("posted by first");
    return 0;
  });
  post("first");
  post("second");
  post("third");

  std::vector<std::vector<std::string>> afterEach;
  MSG msg;
  // Four rounds: the three tasks posted above and the one that "first" adds while it runs.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, kRunNextTask);
    EXPECT_EQ(msg.hwnd, frame);
    DispatchMessageA(&msg);
    afterEach.push_back(ran);
  }
  EXPECT_EQ(afterEach, (std::vector<std::vector<std::string>>{
                           {"first"},
                           {"first", "second"},
                           {"first", "second", "third"},
                           {"first", "second", "third", "posted by first"},
                       }));
  // Four tasks made four messages, so nothing may be left over.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  DestroyWindow(frame);
}

TEST(MessageQueue, TranslateMessageMakesCharactersUnderTheKeyStateOfTheMoment) {
  // The program's queue writes the shift state it recorded with a key into
  // the keyboard state before translating it; the character follows that
  // state, not the state the key was posted under.
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraTranslate", MessageRecorder::Procedure);
  HWND hwnd = MessageQueueCreate(cls.name());
  // The keyboard state outlasts this test, so it is kept here and put back after the loop; later
  // tests would otherwise start from whatever the last case set.
  BYTE saved[256];
  GetKeyboardState(saved);
  enum { kShift = 1, kCtrl = 2, kAlt = 4, kCaps = 8 };
  struct Case {
    UINT message;
    WPARAM vk;
    int modifiers;
    UINT charMessage;  // 0: no character
    // The expected wParam of the character message. Ctrl keeps the low five bits of the letter, so
    // 'Q' (0x51) gives 0x11; Caps Lock and Shift cancel each other, so 'A' gives 'a' again.
    WPARAM character;
  } cases[] = {
      {WM_KEYDOWN, 'A', 0, WM_CHAR, 'a'},
      {WM_KEYDOWN, 'A', kShift, WM_CHAR, 'A'},
      {WM_KEYDOWN, 'A', kCaps, WM_CHAR, 'A'},
      {WM_KEYDOWN, 'A', kCaps | kShift, WM_CHAR, 'a'},
      {WM_KEYDOWN, 'Q', kCtrl, WM_CHAR, 0x11},
      {WM_KEYDOWN, '1', kShift, WM_CHAR, '!'},
      {WM_KEYDOWN, VK_RETURN, 0, WM_CHAR, '\r'},
      {WM_KEYDOWN, VK_RETURN, kCtrl, WM_CHAR, '\n'},
      {WM_SYSKEYDOWN, 'X', kAlt, WM_SYSCHAR, 'x'},
      {WM_SYSKEYDOWN, 'X', kAlt | kShift, WM_SYSCHAR, 'X'},
      {WM_SYSKEYDOWN, 'X', kAlt | kCtrl, 0, 0},
      {WM_SYSKEYDOWN, VK_F10, 0, 0, 0},
      {WM_KEYDOWN, VK_F1, 0, 0, 0},
      {WM_KEYDOWN, VK_LEFT, kShift, 0, 0},
      {WM_KEYUP, 'A', 0, 0, 0},
  };
  const LPARAM lParam = 0x001E0001;  // scan code and repeat count, passed on unchanged
  for (const Case &c : cases) {
    BYTE state[256] = {};
    ASSERT_TRUE(PostMessageA(hwnd, c.message, c.vk, lParam));
    // The high bit (0x80) marks a key held down; Caps Lock counts by its low bit (0x01), the
    // toggle.
    if (c.modifiers & kShift) state[VK_SHIFT] = 0x80;
    if (c.modifiers & kCtrl) state[VK_CONTROL] = 0x80;
    if (c.modifiers & kAlt) state[VK_MENU] = 0x80;
    if (c.modifiers & kCaps) state[VK_CAPITAL] = 0x01;
    // Set after the post and before the pump. The second case posts 'A' under the first case's
    // empty state, then sets Shift, and must still yield 'A'.
    SetKeyboardState(state);
    recorder.Clear();
    session.Pump();
    std::vector<MessageRecorder::Entry> expected{{hwnd, c.message, c.vk, lParam}};
    // Translation queues the character, so the procedure sees it after the key message that made
    // it, with the same lParam.
    if (c.charMessage) expected.push_back({hwnd, c.charMessage, c.character, lParam});
    // The default answer to Alt keys asks for the menu (WM_SYSCOMMAND); only
    // the key and character messages matter here.
    std::vector<MessageRecorder::Entry> keys;
    for (const MessageRecorder::Entry &e : recorder.entries())
      if (e.message != WM_SYSCOMMAND) keys.push_back(e);
    EXPECT_EQ(keys, expected) << "key " << c.vk << " modifiers " << c.modifiers;
  }
  SetKeyboardState(saved);

  // Both carry 'X', so only the message number can make the difference: a key message answers TRUE
  // even when no character comes of it, any other answers FALSE.
  MSG keyUp{hwnd, WM_SYSKEYUP, 'X', 0, 0, POINT{0, 0}};
  MSG other{hwnd, WM_USER, 'X', 0, 0, POINT{0, 0}};
  EXPECT_TRUE(TranslateMessage(&keyUp));
  EXPECT_FALSE(TranslateMessage(&other));
  DestroyWindow(hwnd);
}

TEST(MessageQueue, FiltersAndTheOrderOfPostedQuitAndTimer) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraFilters", MessageRecorder::Procedure);
  HWND a = MessageQueueCreate(cls.name());
  HWND a1 = MessageQueueCreate(cls.name(), WS_CHILD, a);
  HWND b = MessageQueueCreate(cls.name());
  // As a window filter, -1 selects only messages that belong to no window.
  const HWND threadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
  SetTimer(a, 9, 10, nullptr);
  session.clock().Advance(10);  // the timer is due from here on
  // The oldest message is for b, so a filter on a or a1 has to step over it to reach its own.
  PostMessageA(b, WM_USER + 5, 0, 0);
  PostMessageA(a1, WM_USER + 1, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  PostMessageA(a, WM_USER + 3, 0, 0);
  PostQuitMessage(7);

  struct Case {
    HWND window;
    // Both 0 means no limit on the number. In the wrapped case, 0x8000 up and 0x401 down, b's
    // 0x405 falls in the gap; a1's 0x401 fits and is older than the WM_APP message, which fits
    // too.
    UINT first, last;
    HWND expectedWindow;
    UINT expectedMessage;
  } cases[] = {
      {nullptr, 0, 0, b, WM_USER + 5},
      {a, 0, 0, a1, WM_USER + 1},  // a window's filter takes its children's messages
      {a1, 0, 0, a1, WM_USER + 1},
      {threadOnly, 0, 0, nullptr, WM_APP},
      {nullptr, WM_USER + 2, WM_USER + 4, a, WM_USER + 3},
      {nullptr, WM_APP, WM_USER + 1, a1, WM_USER + 1},  // a wrapped range: from WM_APP up and WM_USER+1 down
      {a, WM_TIMER, WM_TIMER, nullptr, WM_QUIT},        // WM_QUIT comes whatever the filters ask
      {b, WM_USER + 6, WM_USER + 9, nullptr, WM_QUIT},
  };
  for (const Case &c : cases) {
    for (int twice = 0; twice < 2; ++twice) {  // PM_NOREMOVE leaves the message in place
      MSG msg{};
      ASSERT_TRUE(PeekMessageA(&msg, c.window, c.first, c.last, PM_NOREMOVE));
      EXPECT_EQ(msg.hwnd, c.expectedWindow) << c.first << ".." << c.last;
      EXPECT_EQ(msg.message, c.expectedMessage) << c.first << ".." << c.last;
    }
  }

  // Taken in turn: posted messages oldest first, then the quit request, then
  // the timer.
  MSG msg;
  Trace taken;
  std::vector<BOOL> answers;
  // Six rounds: four posted messages, the quit request and the timer. An ordinary loop would stop
  // at WM_QUIT, where GetMessageA answers FALSE; this one goes on to reach the timer behind it.
  for (int i = 0; i < 6; ++i) {
    answers.push_back(GetMessageA(&msg, nullptr, 0, 0));
    taken.emplace_back(msg.hwnd, msg.message);
    if (msg.message == WM_QUIT || msg.message == WM_TIMER) {
      EXPECT_EQ(msg.wParam, msg.message == WM_QUIT ? 7u : 9u) << "the exit code, the timer's identifier";
    }
  }
  EXPECT_EQ(taken, (Trace{{b, WM_USER + 5},
                          {a1, WM_USER + 1},
                          {nullptr, WM_APP},
                          {a, WM_USER + 3},
                          {nullptr, WM_QUIT},
                          {a, WM_TIMER}}));
  EXPECT_EQ(answers, (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, FALSE, TRUE}));
  // The manual clock has not moved since the timer was taken, so its next 10 ms have not passed.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the timer's period starts again when taken";
  // Takes the child a1 along, so only a and b need destroying here.
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(MessageQueue, ThreadMessagesGoToTheWindowThreadOnly) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraThreadMessages", MessageRecorder::Procedure);
  HWND hwnd = MessageQueueCreate(cls.name());
  // Drops what creating the window recorded, so that the check for no entries below speaks of the
  // thread message alone.
  recorder.Clear();
  const DWORD windowThread = GetCurrentThreadId();

  ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 1, 2)) << "no window: the calling thread's queue";
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_TRUE(recorder.entries().empty()) << "a thread message reaches no procedure";

  // The last error belongs to each thread, so it is read on this one, straight after the call that
  // failed.
  std::thread other([&] {
    EXPECT_FALSE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0)) << "this thread has no queue";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    EXPECT_FALSE(PostMessageA(nullptr, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    EXPECT_TRUE(IsWindow(hwnd)) << "any thread may check a handle";
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), windowThread);
  });
  other.join();
  EXPECT_FALSE(PostThreadMessageA(0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  DestroyWindow(hwnd);
}

// Waits until the thread is asleep in the kernel, which for the window thread
// blocked in GetMessageA means asleep in poll(). Reads the scheduler state
// from /proc instead of guessing with a delay.
void WaitUntilAsleep(DWORD thread) {
  std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  for (long spins = 0; spins < 100000000; ++spins) {
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') return;
    std::this_thread::yield();
  }
  ADD_FAILURE() << "the window thread never went to sleep";
}

TEST(MessageQueue, PostsFromAnotherThreadWakeABlockedGetMessageAndKeepTheirOrder) {
  // The pipe worker's road: it posts 4033 to the main frame from its own
  // thread while the main thread waits in GetMessageA. Runs on the system
  // clock, where waiting is allowed.
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraCrossThread", MessageRecorder::Procedure);
  HWND frame = MessageQueueCreate(cls.name());
  constexpr int kPosts = 1000;
  DWORD windowThread = GetCurrentThreadId();
  // Holds the worker until the main thread has finished starting it, so that a sleep seen after
  // this is the wait in GetMessageA and not an earlier one.
  std::latch aboutToWait(1);
  std::thread worker([&] {
    aboutToWait.wait();
    WaitUntilAsleep(windowThread);
    for (int i = 0; i < kPosts; ++i) EXPECT_TRUE(PostMessageA(frame, kServePipeRequest, i, 0));
  });
  aboutToWait.count_down();
  std::vector<WPARAM> received;
  MSG msg;
  // The count is tested first, so the loop does not block again after the last message. WM_QUIT
  // (0) or an error (-1) ends it early.
  while (received.size() < kPosts && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    EXPECT_EQ(msg.message, kServePipeRequest);
    received.push_back(msg.wParam);
  }
  worker.join();
  // Must hold before the loop below indexes received up to kPosts.
  ASSERT_EQ(received.size(), static_cast<size_t>(kPosts));
  for (int i = 0; i < kPosts; ++i) ASSERT_EQ(received[i], static_cast<WPARAM>(i)) << "lost or out of order";
  DestroyWindow(frame);
}

TEST(MessageQueue, AWorkerWaitingOnASemaphoreAfterEachPostIsAnsweredEveryTime) {
  // The pipe worker's full handshake: post 4033, then wait until the main
  // thread has handled it. Each post wakes a main thread asleep in
  // GetMessageA; a lost wake would hang the worker, so the wait is bounded.
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraHandshake", MessageRecorder::Procedure);
  HWND frame = MessageQueueCreate(cls.name());
  // Starts at 0, so the first wait blocks until a request is handled; a maximum of 1 is enough
  // because the worker has one request open at a time.
  HANDLE handled = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  ASSERT_NE(handled, nullptr);
  constexpr int kPosts = 1000;
  std::atomic<int> answered{0};
  std::thread worker([&] {
    for (int i = 0; i < kPosts; ++i) {
      ASSERT_TRUE(PostMessageA(frame, kServePipeRequest, i, 0));
      ASSERT_EQ(WaitForSingleObject(handled, 10000), WAIT_OBJECT_0) << "request " << i << " was never handled";
      ++answered;
    }
  });
  std::vector<WPARAM> received;
  MSG msg;
  while (received.size() < kPosts && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    received.push_back(msg.wParam);
    // Only this release lets the worker post again, so the queue holds at most one request.
    ReleaseSemaphore(handled, 1, nullptr);
  }
  worker.join();
  EXPECT_EQ(answered.load(), kPosts);
  ASSERT_EQ(received.size(), static_cast<size_t>(kPosts));
  for (int i = 0; i < kPosts; ++i) ASSERT_EQ(received[i], static_cast<WPARAM>(i)) << "lost or out of order";
  // Closed only after the join, because the worker waits on it until its last request.
  CloseHandle(handled);
  DestroyWindow(frame);
}

TEST(MessageQueue, ABlockedGetMessageWakesForTheNextTimerOnTheSystemClock) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraRealTimer", MessageRecorder::Procedure);
  HWND hwnd = MessageQueueCreate(cls.name());
  // No WindowTestSession here, so real time has to pass; the shortest period keeps the test quick.
  SetTimer(hwnd, 5, USER_TIMER_MINIMUM, nullptr);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0)) << "returns once the timer falls due; waits for ever otherwise";
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 5u);
  KillTimer(hwnd, 5);
  DestroyWindow(hwnd);
}

class MessageQueueDeath : public testing::Test {
 protected:
  // The threadsafe style starts the test program afresh for each death check instead of only
  // forking, which suits tests that start threads. The child therefore runs the test from its
  // beginning up to the check.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MessageQueueDeath, OtherThreadsMayOnlyPostAndCheckHandles) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraWrongThread", MessageRecorder::Procedure);
  HWND hwnd = MessageQueueCreate(cls.name());
  struct Case {
    const char *call;
    std::function<void()> run;
  } cases[] = {
      {"SendMessageA", [&] { SendMessageA(hwnd, WM_USER, 0, 0); }},
      {"DestroyWindow", [&] { DestroyWindow(hwnd); }},
      {"SetTimer", [&] { SetTimer(hwnd, 1, 100, nullptr); }},
      {"GetMessageA", [&] {
         MSG msg;
         GetMessageA(&msg, nullptr, 0, 0);
       }},
  };
  for (const Case &c : cases) {
    // The call runs on a new thread inside the child, which should die before join returns.
    EXPECT_DEATH(std::thread(c.run).join(), std::string(c.call) + " called on thread [0-9]+; windows, timers")
        << c.call;
  }
  DestroyWindow(hwnd);
}

// Each WM_USER sends another from inside itself, so no call returns and the nesting grows until
// the limit stops it.
LRESULT CALLBACK SendsToItselfForEver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) return SendMessageA(hwnd, WM_USER, wParam + 1, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(MessageQueueDeath, RunawaySendsAbortWithTheChain) {
  TestWindowClass cls("VelmoraRunaway", SendsToItselfForEver);
  HWND hwnd = MessageQueueCreate(cls.name());
  // 0x400 is WM_USER; the innermost send is listed first.
  EXPECT_DEATH(SendMessageA(hwnd, WM_USER, 0, 0),
               "nested more than 1000 deep, innermost first:\n  window 0x[0-9a-f]+ message 0x400\n");
  DestroyWindow(hwnd);
}

TEST_F(MessageQueueDeath, AWaitWithNothingToDoUnderTheTestClockFailsInsteadOfHanging) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraIdle", MessageRecorder::Procedure);
  HWND frame = MessageQueueCreate(cls.name());
  // Due at 500 ms on a clock that stands at 0 and moves only by hand, so this timer cannot end a
  // wait, though the report must name it.
  SetTimer(frame, 1, 500, nullptr);
  // Stays registered to the end of the test, so the reports below list it as open.
  ModalLoopScope dialog("DialogBox \"Open Table\"");
  struct Case {
    const char *call;
    std::function<void()> wait;
  } cases[] = {
      {"GetMessageA", [] {
         MSG msg;
         GetMessageA(&msg, nullptr, 0, 0);
       }},
      {"WaitMessage", [] { WaitMessage(); }},
  };
  for (const Case &c : cases) {
    EXPECT_DEATH(c.wait(), std::string(c.call) +
                               " would wait for ever: the clock is a test's manual clock \\(now 0 ms\\).*"
                               "timer 1: every 500 ms, due at 500 ms.*Open modal loops:\n  DialogBox \"Open Table\"")
        << c.call;
  }
  // A filter that excludes the only posted message is still nothing to do.
  PostMessageA(frame, WM_USER, 0, 0);
  EXPECT_DEATH(
      {
        MSG msg;
        GetMessageA(&msg, nullptr, WM_APP, WM_APP);
      },
      "GetMessageA would wait for ever");
  // The child's attempt left this process's queue alone, so the WM_USER message is still here to
  // be taken.
  session.Pump();
  KillTimer(frame, 1);
  DestroyWindow(frame);
}

}  // namespace
