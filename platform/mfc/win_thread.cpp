// The message loop with idle processing, and worker threads.
#include "platform/mfc/win_thread.h"

#include <cstdio>

#include "platform/mfc/exception.h"
#include "platform/mfc/temporary_objects.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"

// Runs a thread's message loop and starts worker threads. Run alternates between idle passes while
// the queue is empty and PumpMessage, which offers each message to the windows'
// PreTranslateMessage before dispatching it; both share m_msgCur. A worker goes from
// AfxBeginThread through CreateThread, and ResumeThread if it began suspended, to ThreadEntry.
// There a thread-local pointer records it, which is how AfxGetThread finds the object of the
// calling thread.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {

// The worker object of the calling thread.
thread_local CWinThread *currentWorker = nullptr;

constexpr UINT kSystemTimer = 0x0118;

}  // namespace

// Keeps the id of the constructing thread, which AfxGetThread later compares with the caller's.
CWinThread::CWinThread() : m_nThreadID(GetCurrentThreadId()) {}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

// Taking and releasing m_startLock first makes the new thread wait until StartWorker has stored
// the handle. Otherwise a short worker could delete the object while its creator was still writing
// to it.
DWORD CWinThread::ThreadEntry(LPVOID self) {
  auto *thread = static_cast<CWinThread *>(self);
  { std::lock_guard<std::mutex> started(thread->m_startLock); }
  currentWorker = thread;
  UINT result = thread->m_pfnThreadProc(thread->m_pThreadParams);
  currentWorker = nullptr;
  // The result is already in a local because the object may be gone after this line. Its
  // destructor closes the handle, which does not end the running thread.
  if (thread->m_bAutoDelete) delete thread;
  return result;
}

bool CWinThread::StartWorker() {
  std::lock_guard<std::mutex> starting(m_startLock);
  m_hThread = ::CreateThread(nullptr, 0, ThreadEntry, this, 0, &m_nThreadID);
  return m_hThread != nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT, LPSECURITY_ATTRIBUTES) {
  // Refuses an object with no procedure, one already started and one waiting for ResumeThread.
  if (!m_pfnThreadProc || m_hThread || m_bSuspended) return FALSE;
  if (dwCreateFlags & CREATE_SUSPENDED) {
    // No system thread exists yet: m_hThread stays null until ResumeThread starts the worker.
    m_bSuspended = true;
    return TRUE;
  }
  return StartWorker();
}

DWORD CWinThread::ResumeThread() {
  if (!m_bSuspended) return 0;
  m_bSuspended = false;
  // Follows the system call's convention of returning the previous suspend count: 1 when started,
  // 0xFFFFFFFF on failure.
  return StartWorker() ? 1 : 0xFFFFFFFF;
}

CWnd *CWinThread::GetMainWnd() { return m_pMainWnd; }

BOOL CWinThread::InitInstance() { return FALSE; }

// Run calls this when WM_QUIT is in m_msgCur, so wParam is the exit code given to PostQuitMessage.
int CWinThread::ExitInstance() { return int(m_msgCur.wParam); }

int CWinThread::Run() {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  for (;;) {
    // Peeking without removal leaves the message for PumpMessage. With the base OnIdle, count 0
    // asks for more and count 1 ends the passes, after which GetMessageA blocks.
    while (idle && !PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(idleCount++)) idle = FALSE;
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PreTranslateMessage(MSG *pMsg) {
  HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  for (HWND hwnd = pMsg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    CWnd *window = CWnd::FromHandlePermanent(hwnd);
    // A window disabled while a modal run owns the input (the frame under a
    // modal window it owns) takes no keys, so its accelerators run nothing.
    if (window && ::IsWindowEnabled(hwnd) && window->PreTranslateMessage(pMsg)) return TRUE;
    // Tested after the window had its turn, so the main window is the last one asked. With no main
    // window the walk goes on to the top.
    if (hwnd == stop) break;
  }
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // WM_KICKIDLE is dropped undispatched, but IsIdleMessage accepts it, so it serves to restart the
  // idle passes.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWnd *main = GetMainWnd();
    if (main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) main->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    return TRUE;
  }
  // Temporary objects go on the second pass, so pointers to them must not be kept across idle
  // time.
  AfxDeleteTemporaryObjects();
  return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG *pMsg) {
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // A repeated move at the same point is not new input. After WM_MOUSEMOVE at (50,60) the same
    // message there gives FALSE, while WM_NCMOUSEMOVE there gives TRUE.
    if (pMsg->message == m_nMsgLast && pMsg->pt.x == m_ptCursorLast.x && pMsg->pt.y == m_ptCursorLast.y)
      return FALSE;
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != kSystemTimer;
}

LRESULT CWinThread::ProcessWndProcException(CException *e, const MSG *pMsg) {
  // A CUserException is passed over without a report. Others are printed, under their class name
  // if they have no message.
  if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) {
    char text[512];
    if (!e->GetErrorMessage(text, sizeof text)) std::snprintf(text, sizeof text, "%s", e->GetRuntimeClass()->m_lpszClassName);
    std::fprintf(stderr, "Exception in a window's handler of message 0x%04X: %s\n", pMsg ? pMsg->message : 0u, text);
  }
  // A paint handler that failed must not be asked again and again.
  if (pMsg && pMsg->message == WM_PAINT) ValidateRect(pMsg->hwnd, nullptr);
  // -1 from WM_CREATE makes the window's creation fail; other messages count as handled with 0.
  return pMsg && pMsg->message == WM_CREATE ? -1 : 0;
}

CWinThread *AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  auto *thread = new CWinThread(pfnThreadProc, pParam);
  // On failure no thread ran, so the object is still this function's to delete.
  if (!thread->CreateThread(dwCreateFlags, nStackSize, lpSecurityAttrs)) {
    delete thread;
    return nullptr;
  }
  return thread;
}

CWinThread *AfxGetThread() {
  if (currentWorker) return currentWorker;
  CWinApp *app = AfxGetApp();
  // The application object answers only on its own thread; a thread unknown to the library gets
  // null.
  return app && app->m_nThreadID == GetCurrentThreadId() ? app : nullptr;
}

CWnd *AfxGetMainWnd() {
  CWinThread *thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}
