// The modal waits pump through the program's queue when the shell has made
// one, so type-ahead and stuffed keys reach the waited-for window in order.
#include "shell/frames/modal_wait.h"

#include "platform/mfc/win_app.h"
#include "platform/win32/user/message_queue.h"
#include "script/vm/application_queue.h"

namespace {

// The class library's idle kick, which no window handles.
constexpr UINT kModalIdleKick = 0x36A;

BOOL PeekNext(MSG *msg, UINT remove) {
  if (IApplicationQueue *queue = ApplicationQueue()) return queue->PeekMessage(msg, nullptr, 0, 0, remove);
  return ::PeekMessageA(msg, nullptr, 0, 0, remove);
}

}  // namespace

int PumpOneMessage() {
  MSG msg{};
  while (!PeekNext(&msg, PM_REMOVE)) ::WaitMessage();
  if (msg.message == WM_QUIT) {
    ::PostQuitMessage(static_cast<int>(msg.wParam));
    return 0;
  }
  if (msg.message == kModalIdleKick) return 1;
  if (IApplicationQueue *queue = ApplicationQueue()) {
    queue->DispatchMessage(&msg);
  } else {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return 1;
}

void RunEditorModalLoop(bool &waiting) {
  waiting = true;
  while (waiting) {
    MSG msg{};
    if (CWinApp *app = AfxGetApp()) {
      for (LONG count = 0; !PeekNext(&msg, PM_NOREMOVE) && app->OnIdle(count); ++count) {
      }
    }
    if (!waiting || !PumpOneMessage()) return;
  }
}
