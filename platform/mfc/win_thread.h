// CWinThread: a thread of the program as the class library sees it. The
// application object is the main thread's, and runs the message loop with
// idle processing; worker threads (AfxBeginThread) run a function and may
// only post messages to windows, never own any.
#pragma once

#include <mutex>

#include "platform/mfc/cmd_target.h"
#include "platform/win32/user/user_types.h"

class CException;
class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID pParam);

// Sent to the main window when an idle pass begins (command user-interface
// updates); posted to restart idle processing. 0x36A never reaches a window.
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_KICKIDLE 0x036A

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  // A thread object for the calling (main) thread.
  CWinThread();
  // A worker that will run pfnThreadProc(pParam) once CreateThread starts it.
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  CWnd *m_pMainWnd = nullptr;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  // The object deletes itself when its worker function returns.
  BOOL m_bAutoDelete = TRUE;
  // The message PumpMessage took last.
  MSG m_msgCur{};

  // Starts the worker; with CREATE_SUSPENDED it starts at ResumeThread.
  // The stack size and security attributes are left to the system.
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  // Starts a worker made with CREATE_SUSPENDED: answers 1 then, 0 when it
  // was already running, 0xFFFFFFFF when it could not start.
  DWORD ResumeThread();

  virtual CWnd *GetMainWnd();
  virtual BOOL InitInstance();
  // The exit code: the WM_QUIT's wParam.
  virtual int ExitInstance();
  // The message loop: idle passes while the queue is empty (OnIdle with a
  // count that rises until it answers FALSE), then messages until the queue
  // is empty again; a message IsIdleMessage accepts starts idle processing
  // anew at count 0. Ends with ExitInstance when WM_QUIT comes.
  virtual int Run();
  // Offers the message to the window objects from its window up to the
  // main window; TRUE when one took it.
  virtual BOOL PreTranslateMessage(MSG *pMsg);
  // Takes one message and dispatches it, except WM_KICKIDLE and what
  // PreTranslateMessage took. FALSE for WM_QUIT.
  virtual BOOL PumpMessage();
  // Count 0 sends WM_IDLEUPDATECMDUI to the main window; from count 1 the
  // temporary window objects are deleted. TRUE while more idle work waits.
  virtual BOOL OnIdle(LONG lCount);
  // Not for a mouse move to where the pointer was already, WM_PAINT or the
  // system timer; yes for anything else.
  virtual BOOL IsIdleMessage(MSG *pMsg);
  // A CException a window's handler threw (its message in pMsg). Answers -1
  // for WM_CREATE (the creation fails), 0 otherwise, and validates the
  // window after a failed WM_PAINT; the exception's message is written to
  // the error output unless it is a CUserException, which has been reported
  // already.
  virtual LRESULT ProcessWndProcException(CException *e, const MSG *pMsg);

 private:
  static DWORD ThreadEntry(LPVOID self);
  bool StartWorker();

  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  bool m_bSuspended = false;
  // Held while the starter stores the handle, so a worker that ends at once
  // cannot delete the object under it.
  std::mutex m_startLock;
  POINT m_ptCursorLast{-1, -1};
  UINT m_nMsgLast = 0;
};

// Starts a worker thread running pfnThreadProc(pParam); null when it could
// not start. The priority is not used. An auto-deleting object may be gone
// as soon as the function returns: to keep using it, start it with
// CREATE_SUSPENDED, clear m_bAutoDelete, then ResumeThread.
CWinThread *AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = 0, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// The calling thread's object: the worker's own, or the application's on
// the main thread; null on other threads.
CWinThread *AfxGetThread();
CWnd *AfxGetMainWnd();
