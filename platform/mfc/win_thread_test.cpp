// The message loop with idle processing on the manual clock, and worker
// threads.
#include "platform/mfc/win_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/mfc/message_map.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/wait.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"

namespace {

// A trace of idle calls ("idle n") and messages the window handled ("msg").
std::vector<std::string> &Trace() {
  // Shared by the whole program run, so a test that reads the trace clears it first.
  static std::vector<std::string> trace;
  return trace;
}

class Target : public CWnd {
 protected:
  LRESULT OnAny(WPARAM, LPARAM) {
    Trace().push_back("message");
    return 0;
  }
  // Reached only if the kick message is dispatched to the window; the expected trace has no such
  // entry.
  LRESULT OnKick(WPARAM, LPARAM) {
    Trace().push_back("kick dispatched");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Target, CWnd)
  ON_MESSAGE(WM_USER + 1, OnAny)
  ON_MESSAGE(WM_KICKIDLE, OnKick)
END_MESSAGE_MAP()

// Idles like the application, and at the end of each idle pass leaves work
// for the next: first the idle-kick message, then the quit request.
class IdleApp : public CWinApp {
 public:
  HWND target = nullptr;
  int passes = 0;
  BOOL OnIdle(LONG lCount) override {
    Trace().push_back("idle " + std::to_string(lCount));
    BOOL more = CWinApp::OnIdle(lCount);
    // The increment sits behind !more, so only a pass whose base call answered FALSE counts. The
    // first finished pass makes passes 1 and posts the kick; the second makes it 2 and asks to
    // quit with code 3.
    if (!more && ++passes == 1) PostMessageA(target, WM_KICKIDLE, 0, 0);
    if (!more && passes == 2) PostQuitMessage(3);
    return more;
  }
};

TEST(MfcMessageLoop, RunIdlesOncePerEmptyQueueWithRisingCountsAndSkipsTheKick) {
  WindowTestSession session;
  Trace().clear();
  IdleApp app;
  Target target;
  ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
  app.target = target;
  app.m_pMainWnd = &target;
  PostMessageA(target, WM_USER + 1, 0, 0);
  PostMessageA(target, WM_USER + 1, 0, 0);

  EXPECT_EQ(app.Run(), 3);  // the quit request's code
  // The queue starts with two messages, so they come before any idling. Counts 0 and 1 make the
  // first pass, the kick restarts at 0, and the second pass ends in the quit request.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"message", "message", "idle 0", "idle 1", "idle 0", "idle 1"}));
  target.DestroyWindow();
}

TEST(MfcMessageLoop, IdleMessages) {
  CWinThread thread;
  // The last pointer position starts at (-1, -1), so a first move to (5, 5) counts as a change.
  MSG move{nullptr, WM_MOUSEMOVE, 0, 0, 0, {5, 5}};
  EXPECT_TRUE(thread.IsIdleMessage(&move));
  EXPECT_FALSE(thread.IsIdleMessage(&move));  // the pointer did not move
  move.pt.x = 6;
  EXPECT_TRUE(thread.IsIdleMessage(&move));
  for (UINT message : {UINT(WM_PAINT), 0x0118u}) {
    MSG msg{nullptr, message, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(thread.IsIdleMessage(&msg)) << message;
  }
  MSG key{nullptr, WM_KEYDOWN, 0, 0, 0, {0, 0}};
  EXPECT_TRUE(thread.IsIdleMessage(&key));
}

// Written on the worker's thread and read on the test's, hence atomic.
std::atomic<CWinThread *> seenByWorker{nullptr};

// Runs on the worker's thread. It posts instead of sending, so it does not wait for the window's
// thread, and its return value becomes the thread's exit code.
UINT Worker(LPVOID param) {
  seenByWorker = AfxGetThread();
  PostMessageA(static_cast<HWND>(param), WM_USER + 1, 0, 0);
  return 42;
}

TEST(MfcThreads, AWorkerRunsItsFunctionAndMayPost) {
  WindowTestSession session;
  Trace().clear();
  CWinApp app;
  EXPECT_EQ(AfxGetThread(), &app);
  Target target;
  ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));

  // Started suspended so that m_bAutoDelete can be cleared before the function has a chance to
  // return; otherwise the object could be gone before the wait below.
  CWinThread *worker = AfxBeginThread(Worker, static_cast<HWND>(target), 0, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  worker->m_bAutoDelete = FALSE;
  EXPECT_EQ(worker->m_hThread, nullptr);  // not started yet
  EXPECT_EQ(worker->ResumeThread(), 1u);
  EXPECT_EQ(worker->ResumeThread(), 0u);
  ASSERT_EQ(WaitForSingleObject(worker->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(worker->m_hThread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(seenByWorker.load(), worker);
  // The worker only queued its message; the handler runs here, on the window's own thread.
  session.Pump();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"message"}));
  // With m_bAutoDelete cleared the test owns the object, and the wait above has seen the thread
  // end.
  delete worker;
  target.DestroyWindow();
}

}  // namespace
