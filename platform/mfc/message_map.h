// The entries of message maps. Each expands inside BEGIN_MESSAGE_MAP, where
// ThisClass names the class whose map it is; the handler is a member of that
// class with the signature shown.
//
// Window messages:
//   ON_WM_CREATE()       int OnCreate(LPCREATESTRUCTA)
//   ON_WM_DESTROY()      void OnDestroy()
//   ON_WM_CLOSE()        void OnClose()
//   ON_WM_PAINT()        void OnPaint()
//   ON_WM_SIZE()         void OnSize(UINT nType, int cx, int cy)
//   ON_WM_MOVE()         void OnMove(int x, int y)
//   ON_WM_TIMER()        void OnTimer(UINT_PTR nIDEvent)
//   ON_WM_SETFOCUS()     void OnSetFocus(CWnd *pOldWnd)
//   ON_WM_KILLFOCUS()    void OnKillFocus(CWnd *pNewWnd)
//   ON_WM_LBUTTONDOWN()  void OnLButtonDown(UINT nFlags, CPoint point) (also UP, DBLCLK,
//   ON_WM_RBUTTONDOWN(), ON_WM_MOUSEMOVE())
//   ON_WM_CHAR()         void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) (also ON_WM_KEYDOWN)
//   ON_MESSAGE(msg, f)   LRESULT f(WPARAM, LPARAM)
// Commands from menus, accelerators and controls (WM_COMMAND):
//   ON_COMMAND(id, f)                 void f()
//   ON_COMMAND_RANGE(id, idLast, f)   void f(UINT nID)
//   ON_CONTROL(code, id, f)           void f()  (ON_BN_CLICKED, ON_LBN_SELCHANGE, ...)
//   ON_CONTROL_RANGE(code, id, idLast, f)  void f(UINT nID)
// Notifications (WM_NOTIFY):
//   ON_NOTIFY(code, id, f)            void f(NMHDR *, LRESULT *)
//   ON_NOTIFY_RANGE(code, id, idLast, f)  void f(UINT nID, NMHDR *, LRESULT *)
// Reflected to the control that sent them, in the control's own map (the
// parent's map then never sees them):
//   ON_CONTROL_REFLECT(code, f)       void f()
//   ON_NOTIFY_REFLECT(code, f)        void f(NMHDR *, LRESULT *)
#pragma once

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/geometry.h"
#include "platform/win32/user/messages.h"

#define AFX_THIS(t) static_cast<ThisClass *>(t)

#define ON_WM_CREATE()                                                                                  \
  {WM_CREATE, 0, 0, 0, [](CCmdTarget *t, WPARAM, LPARAM l) -> LRESULT {                                 \
     return AFX_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCTA>(l));                                \
   }},
#define AFX_ON_VOID(message, handler)                                                                   \
  {message, 0, 0, 0, [](CCmdTarget *t, WPARAM, LPARAM) -> LRESULT {                                     \
     AFX_THIS(t)->handler();                                                                            \
     return 0;                                                                                          \
   }},
#define ON_WM_DESTROY() AFX_ON_VOID(WM_DESTROY, OnDestroy)
#define ON_WM_CLOSE() AFX_ON_VOID(WM_CLOSE, OnClose)
#define ON_WM_PAINT() AFX_ON_VOID(WM_PAINT, OnPaint)
#define ON_WM_SIZE()                                                                                    \
  {WM_SIZE, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {                                 \
     AFX_THIS(t)->OnSize(UINT(w), int(short(l & 0xFFFF)), int(short((l >> 16) & 0xFFFF)));             \
     return 0;                                                                                          \
   }},
#define ON_WM_MOVE()                                                                                    \
  {WM_MOVE, 0, 0, 0, [](CCmdTarget *t, WPARAM, LPARAM l) -> LRESULT {                                   \
     AFX_THIS(t)->OnMove(int(short(l & 0xFFFF)), int(short((l >> 16) & 0xFFFF)));                      \
     return 0;                                                                                          \
   }},
#define ON_WM_TIMER()                                                                                   \
  {WM_TIMER, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM) -> LRESULT {                                  \
     AFX_THIS(t)->OnTimer(UINT_PTR(w));                                                                 \
     return 0;                                                                                          \
   }},
#define AFX_ON_FOCUS(message, handler)                                                                  \
  {message, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM) -> LRESULT {                                   \
     AFX_THIS(t)->handler(CWnd::FromHandle(reinterpret_cast<HWND>(w)));                                 \
     return 0;                                                                                          \
   }},
#define ON_WM_SETFOCUS() AFX_ON_FOCUS(WM_SETFOCUS, OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ON_FOCUS(WM_KILLFOCUS, OnKillFocus)
#define AFX_ON_MOUSE(message, handler)                                                                  \
  {message, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {                                 \
     AFX_THIS(t)->handler(UINT(w), CPoint(l));                                                          \
     return 0;                                                                                          \
   }},
#define ON_WM_LBUTTONDOWN() AFX_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define AFX_ON_KEY(message, handler)                                                                    \
  {message, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {                                 \
     AFX_THIS(t)->handler(UINT(w), UINT(l & 0xFFFF), UINT((l >> 16) & 0xFFFF));                         \
     return 0;                                                                                          \
   }},
#define ON_WM_CHAR() AFX_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_KEYDOWN() AFX_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_MESSAGE(message, handler)                                                                    \
  {UINT(message), 0, 0, 0,                                                                              \
   [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT { return AFX_THIS(t)->handler(w, l); }},

#define ON_CONTROL_RANGE(code, id, idLast, handler)                                                     \
  {WM_COMMAND, UINT(code), UINT(id), UINT(idLast), [](CCmdTarget *t, WPARAM w, LPARAM) -> LRESULT {     \
     AFX_THIS(t)->handler(UINT(w));                                                                     \
     return 0;                                                                                          \
   }},
#define ON_CONTROL(code, id, handler)                                                                   \
  {WM_COMMAND, UINT(code), UINT(id), UINT(id), [](CCmdTarget *t, WPARAM, LPARAM) -> LRESULT {           \
     AFX_THIS(t)->handler();                                                                            \
     return 0;                                                                                          \
   }},
// Menu and accelerator commands carry code 0.
#define ON_COMMAND(id, handler) ON_CONTROL(0, id, handler)
#define ON_COMMAND_RANGE(id, idLast, handler) ON_CONTROL_RANGE(0, id, idLast, handler)
// Button and list box notification codes (BN_CLICKED 0, LBN_SELCHANGE 1,
// LBN_DBLCLK 2).
#define ON_BN_CLICKED(id, handler) ON_CONTROL(0, id, handler)
#define ON_LBN_SELCHANGE(id, handler) ON_CONTROL(1, id, handler)
#define ON_LBN_DBLCLK(id, handler) ON_CONTROL(2, id, handler)

#define ON_NOTIFY_RANGE(code, id, idLast, handler)                                                      \
  {WM_NOTIFY, UINT(code), UINT(id), UINT(idLast), [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {    \
     auto *n = reinterpret_cast<AFX_NOTIFY *>(l);                                                       \
     AFX_THIS(t)->handler(UINT(w), n->pNMHDR, n->pResult);                                              \
     return 0;                                                                                          \
   }},
#define ON_NOTIFY(code, id, handler)                                                                    \
  {WM_NOTIFY, UINT(code), UINT(id), UINT(id), [](CCmdTarget *t, WPARAM, LPARAM l) -> LRESULT {          \
     auto *n = reinterpret_cast<AFX_NOTIFY *>(l);                                                       \
     AFX_THIS(t)->handler(n->pNMHDR, n->pResult);                                                       \
     return 0;                                                                                          \
   }},

#define ON_CONTROL_REFLECT(code, handler)                                                               \
  {WM_REFLECT_BASE + WM_COMMAND, UINT(code), 0, 0, [](CCmdTarget *t, WPARAM, LPARAM) -> LRESULT {       \
     AFX_THIS(t)->handler();                                                                            \
     return 0;                                                                                          \
   }},
#define ON_NOTIFY_REFLECT(code, handler)                                                                \
  {WM_REFLECT_BASE + WM_NOTIFY, UINT(code), 0, 0, [](CCmdTarget *t, WPARAM, LPARAM l) -> LRESULT {      \
     auto *n = reinterpret_cast<AFX_NOTIFY *>(l);                                                       \
     AFX_THIS(t)->handler(n->pNMHDR, n->pResult);                                                       \
     return 0;                                                                                          \
   }},
