// CWnd, the class library's window object. A CWnd is attached to a window
// handle: permanently while it owns the window (created through it, or
// subclassed), or temporarily when FromHandle makes a stand-in for a window
// nothing owns; stand-ins are deleted when the application is next idle.
// Messages reach the object through AfxWndProc: its message map first, then
// the procedure the window had before (or DefWindowProcA).
//
// Every window is also a reference-counted run-time object: CWnd is a
// CSupports that answers interface 4 with itself and 17 through its font
// object, and carries the font object, its subscription and the window's
// script object (property bag). What that needs of the object model comes
// through window_hooks.h.
#pragma once

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/string.h"
#include "platform/mfc/supports.h"
#include "platform/win32/user/user_types.h"

class CWnd : public CCmdTarget, public CSupports {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  // Destruction order: the count goes to 10000 (clean-up may take and drop
  // references), the window leaves the dispatching stack, the font object
  // is unsubscribed and released, then an attached window is destroyed.
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to the window; a temporary stand-in when none is.
  // Null for a null or dead handle.
  static CWnd *FromHandle(HWND hWnd);
  // Only a permanently attached object, else null.
  static CWnd *FromHandlePermanent(HWND hWnd);
  // Deletes the temporary stand-ins (at idle time).
  static void DeleteTempMap();

  // Permanent attachment without subclassing; FALSE when the handle is not a
  // live window or already has an object.
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  // Creates the window with this object attached from its first message on:
  // a window whose class procedure is not AfxWndProc is subclassed as it is
  // made, its procedure kept for DefWindowProc.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  // A child window (WS_CHILD added) with an id, or a top-level one.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                      CWnd *pParentWnd, UINT nID);
  virtual BOOL DestroyWindow();

  // Attaches the object to an existing window and routes its messages
  // through AfxWndProc; the window's procedure stays as the default.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd *pParent);
  // Gives the window its procedure back and detaches.
  HWND UnsubclassWindow();

  // The default handling of the message now being handled.
  LRESULT Default();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  CWnd *GetParent() const;
  CWnd *GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Clears then sets style bits; nFlags, when not 0, goes to SetWindowPos
  // (with no move, size or z-order change) so the frame follows. FALSE
  // when the style was already so.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  void SetWindowText(LPCSTR lpszString);
  void GetWindowText(CString &rString) const;
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  CWnd *SetFocus();
  static CWnd *GetFocus();

  // Translation before dispatch (accelerators, dialog keys); FALSE here.
  virtual BOOL PreTranslateMessage(MSG *pMsg);

  // ---- the run-time object part ----
  // The window's script object; null in CWnd, window classes with a script
  // face override it.
  virtual ISupports *CreateScriptObject();
  // 4: the window itself (as CWnd); 17: the font object's part 17, when there
  // is a font object; else nothing.
  void *GetInterface(int id) override;
  // A font-object notice: bit 1 (changed) with a live window sends
  // WM_SETFONT with the object's font and redraw TRUE; else bit 2 (the object
  // is going) forgets it without releasing.
  virtual void OnFontChanged(ISupports *pSender, int nCode);

  ISupports *GetPropertyBag() const { return m_pPropertyBag; }
  // Attached by whoever makes the window's script object; not counted here
  // and not released by the destructor.
  void SetPropertyBag(ISupports *pBag) { m_pPropertyBag = pBag; }
  // The font object, made of the default font kind on first use (null while
  // the object model has not filled the hooks).
  ISupports *GetFontObject();
  // Replaces the font object: the old one is unsubscribed and released, the
  // new one referenced and subscribed to.
  void SetFontObject(ISupports *pFont);

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The map's handling: commands and notifications (offered to the sending
  // control first), then window message entries. FALSE when nothing handled
  // the message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  // A control's notification offered back to the control; TRUE when its
  // reflection entries handled it (the parent then does not see it).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  // After the last message (WM_NCDESTROY) the object is detached; windows
  // that own themselves delete themselves here.
  virtual void PostNcDestroy();

  // The procedure the window had before AfxWndProc; null for DefWindowProcA.
  WNDPROC m_pfnSuper = nullptr;

  // Until UnhookCreatedWindow, the next window made anywhere gets this
  // object attached before its first message (CreateEx, and dialogs that the
  // window layer makes).
  void HookNextCreatedWindow();
  static void UnhookCreatedWindow();
  // Unhooks after a creation that failed. A window that was made and then
  // refused in WM_NCCREATE or WM_CREATE has had WM_NCDESTROY, whose
  // PostNcDestroy may have deleted its object; an object whose window never
  // came gets PostNcDestroy here. Either way the object has ended as a
  // destroyed window's does, and its creator must not touch it again.
  static void UnhookFailedCreation(CWnd *creating);

 private:
  friend LRESULT AfxCallWndProc(CWnd *pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  friend void AfxAttachCreatingWindow(HWND hWnd);
  void NcDestroyed();

  ISupports *m_pFontObject = nullptr;
  int m_nFontSubscription = 0;
  ISupports *m_pPropertyBag = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The procedure of every window with an object; calls the object's
// WindowProc with the dispatch hooks around it, and hands a CException that
// a handler throws to the thread's ProcessWndProcException.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

LRESULT AfxCallWndProc(CWnd *pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// Adds a reference to the window, then to its property bag.
int32_t AddRefWindowAndBag(CWnd *pWnd);
// Releases the window, then its bag (fetched first); the bag's count when
// there was one, else the window's.
int32_t ReleaseWindowAndBag(CWnd *pWnd);

// Registers (once per combination) a class with these attributes whose
// windows take their objects' message maps, and answers its name.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);
