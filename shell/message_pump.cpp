// The pumps over the program's queue shared by the main loop and the
// SUSPEND state's nested loop.
#include "shell/message_pump.h"

#include "foundation/interpreter_exceptions.h"
#include "platform/mfc/exception.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/timer.h"
#include "shell/message_que.h"

namespace {

// The class library's idle-kick message, which the loop does not dispatch.
constexpr UINT kIdleKickMessage = 0x36A;
// The prompt's end that resumes the suspended program.
constexpr int32_t kResumeSuspended = 1;

}  // namespace

BOOL PumpQueueMessage(CMessageQue &queue, MSG *msg) {
  if (!queue.GetMessage(msg)) return FALSE;
  if (msg->message != kIdleKickMessage) queue.DispatchMessage(msg);
  return TRUE;
}

bool HasPendingWork(CMessageQue &queue) {
  MSG msg;
  return queue.Count() > 0 || ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) || NextTimerDue().has_value();
}

void RunSuspendedLoop(CMessageQue &queue, bool resumeWhenIdle) {
  MSG msg{};
  for (;;) {
    try {
      for (;;) {
        if (resumeWhenIdle && !HasPendingWork(queue)) return;
        if (!PumpQueueMessage(queue, &msg)) {
          PostQuitMessage(static_cast<int>(msg.wParam));
          return;
        }
      }
    } catch (const CEndPromptException &end) {
      if (end.m_code == kResumeSuspended) return;
    } catch (const CEndSuspendException &) {
      throw;
    } catch (const CEndApplicationException &) {
      throw;
    } catch (const CException &failure) {
      ReportUnhandledException(failure);
    }
  }
}
