// The queue itself: a locked FIFO of posted messages and the quit request,
// an eventfd that a post from another thread signals, and the wait that
// sleeps in poll() until such a post or the next timer, whichever comes first.
#include "platform/win32/user/message_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/display_backend.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_filter.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

class Queue {
 public:
  Queue() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) AbortWindowManager(std::string("no eventfd for the message queue: ") + std::strerror(errno));
  }
  ~Queue() { close(wake_); }
  Queue(const Queue &) = delete;
  Queue &operator=(const Queue &) = delete;

  void Post(const MSG &msg) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      posted_.push_back(msg);
    }
    NoteArrival(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    // The window thread only waits when it has nothing to do; its own posts
    // need no wake.
    if (GetCurrentThreadId() != WindowThreadId()) {
      uint64_t one = 1;
      if (write(wake_, &one, sizeof one) != sizeof one)
        AbortWindowManager(std::string("cannot wake the window thread: ") + std::strerror(errno));
    }
  }

  void Quit(int exitCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    exitCode_ = exitCode;
  }

  bool Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !posted_.empty();
  }

  // A posted message that the filter lets through. Messages for windows that
  // have gone are dropped on the way.
  bool Take(const MessageFilter &filter, bool remove, MSG *msg) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = posted_.begin(); it != posted_.end();) {
      if (it->hwnd && !IsLiveWindow(it->hwnd)) {
        it = posted_.erase(it);
      } else if (filter.Matches(it->hwnd, it->message)) {
        *msg = *it;
        if (remove) posted_.erase(it);
        return true;
      } else {
        ++it;
      }
    }
    return false;
  }

  // The quit request, once asked for.
  bool TakeQuit(bool remove, MSG *msg) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!quit_) return false;
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode_), 0, GetTickCount(), POINT{0, 0}};
    if (remove) quit_ = false;
    return true;
  }

  // Sleeps until another thread posts, the clock reaches `until` or the
  // display (when its descriptor is not -1) has events.
  void Sleep(std::optional<ULONGLONG> until, int display) {
    int timeout = -1;
    if (until) {
      ULONGLONG now = CurrentClock().Milliseconds();
      timeout = *until > now ? static_cast<int>(std::min<ULONGLONG>(*until - now, INT_MAX)) : 0;
    }
    pollfd wait[2] = {{wake_, POLLIN, 0}, {display, POLLIN, 0}};
    int ready = poll(wait, display >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR)
      AbortWindowManager(std::string("waiting for messages failed: ") + std::strerror(errno));
    uint64_t posts;
    if (ready > 0 && (wait[0].revents & POLLIN) && read(wake_, &posts, sizeof posts) < 0 && errno != EAGAIN)
      AbortWindowManager(std::string("cannot reset the queue's wake signal: ") + std::strerror(errno));
  }

 private:
  std::mutex mutex_;
  std::deque<MSG> posted_;
  bool quit_ = false;
  int exitCode_ = 0;
  int wake_;
};

Queue &TheQueue() {
  static Queue queue;
  return queue;
}

// Posted messages first, then input, then the quit request, then a paint,
// then a timer.
bool TakeMessage(const MessageFilter &filter, bool remove, MSG *msg) {
  return TheQueue().Take(filter, remove, msg) || TakeInput(filter, remove, msg) || TheQueue().TakeQuit(remove, msg) ||
         TakePaint(filter, msg) || TakeDueTimer(filter, remove, msg);
}

[[noreturn]] void ReportEndlessWait(const char *call) {
  std::string loops;
  for (const std::string &loop : OpenModalLoops()) loops += "\n  " + loop;
  AbortWindowManager(std::string(call) + " would wait for ever: the clock is a test's manual clock (now " +
                     std::to_string(CurrentClock().Milliseconds()) +
                     " ms) and no message is posted, no quit is asked for and no timer is due; advance the clock "
                     "or post what the test expects.\nTimers:" +
                     DescribeTimers() + "\nOpen modal loops:" + (loops.empty() ? "\n  (none)" : loops));
}

// Called when nothing the filter lets through can be taken: shows what
// changed on the display, then sleeps until a post from another thread, the
// next timer the filter lets through or the display's next events.
void WaitForWork(const MessageFilter &filter, const char *call) {
  DisplayBackEnd *display = AttachedDisplayBackEnd();
  if (display) {
    display->Present();
    // Events taken, or a display that went away, may have left work.
    if (display->Dispatch() || AttachedDisplayBackEnd() != display) return;
  }
  if (dynamic_cast<const ManualClock *>(&CurrentClock())) ReportEndlessWait(call);
  std::optional<ULONGLONG> until = NextTimerDue(filter);
  // A shown caret blinks on the display: the next presentation is due when
  // its phase changes.
  if (std::optional<ULONGLONG> blink = display ? NextCaretBlink() : std::nullopt)
    until = until ? std::min(*until, *blink) : *blink;
  TheQueue().Sleep(until, display ? display->EventDescriptor() : -1);
  if (display) display->Dispatch();
}

BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TheQueue().Post(MSG{hwnd, msg, wParam, lParam, GetTickCount(), POINT{0, 0}});
  return TRUE;
}

}  // namespace

bool PostedMessagesWaiting() { return TheQueue().Waiting(); }

// ---- PostMessageA ----
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
  if (!IsLiveWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Post(hWnd, Msg, wParam, lParam);
}

// ---- PostThreadMessageA ----
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  DWORD owner = idThread == GetCurrentThreadId() ? ClaimWindowThread() : WindowThreadId();
  if (idThread == 0 || idThread != owner) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return Post(nullptr, Msg, wParam, lParam);
}

// ---- PostQuitMessage ----
void PostQuitMessage(int nExitCode) {
  RequireWindowThread("PostQuitMessage");
  TheQueue().Quit(nExitCode);
}

// ---- GetMessageA ----
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  RequireWindowThread("GetMessageA");
  MessageFilter filter{hWnd, wMsgFilterMin, wMsgFilterMax};
  if (!filter.WindowIsValid()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  ClearNewArrivals();
  while (!TakeMessage(filter, true, lpMsg)) WaitForWork(filter, "GetMessageA");
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

// ---- PeekMessageA ----
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  RequireWindowThread("PeekMessageA");
  MessageFilter filter{hWnd, wMsgFilterMin, wMsgFilterMax};
  if (!filter.WindowIsValid()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ClearNewArrivals();
  return TakeMessage(filter, (wRemoveMsg & PM_REMOVE) != 0, lpMsg);
}

// ---- WaitMessage ----
BOOL WaitMessage() {
  RequireWindowThread("WaitMessage");
  MessageFilter everything;
  MSG msg;
  while (!TakeMessage(everything, false, &msg)) WaitForWork(everything, "WaitMessage");
  return TRUE;
}

// ---- DispatchMessageA ----
LRESULT DispatchMessageA(const MSG *lpMsg) {
  RequireWindowThread("DispatchMessageA");
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    if (TIMERPROC procedure = TimerProcedure(lpMsg->hwnd, lpMsg->wParam, lpMsg->lParam)) {
      procedure(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
      return 0;
    }
  }
  if (!lpMsg->hwnd) return 0;
  std::shared_ptr<Window> window = WindowOrError(lpMsg->hwnd);
  if (!window) return 0;
  return CallProcedure(window->procedure, lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// ---- TranslateMessage ----
BOOL TranslateMessage(const MSG *lpMsg) {
  RequireWindowThread("TranslateMessage");
  switch (lpMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      BYTE state[256];
      GetKeyboardState(state);
      WORD character;
      if (ToAscii(UINT(lpMsg->wParam), HIWORD(lpMsg->lParam), state, &character, 0) == 1)
        PostMessageA(lpMsg->hwnd, lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, character,
                     lpMsg->lParam);
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
  }
  return FALSE;
}
