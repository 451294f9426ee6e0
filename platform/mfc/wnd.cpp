// CWnd: the handle maps, creation and subclassing, the window procedure
// with its dispatch hooks, message-map routing with reflection, and the
// run-time object part.
#include "platform/mfc/wnd.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/mfc/exception.h"
#include "platform/mfc/temporary_objects.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/window_hooks.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_text.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// All windows belong to the window thread, so the maps need no lock.
std::unordered_map<HWND, CWnd *> &PermanentMap() {
  // The pointers do not own their objects: Attach adds an entry, Detach removes it, and the
  // destructor leaves none behind for its own object.
  static std::unordered_map<HWND, CWnd *> map;
  return map;
}

using TemporaryWindows = TemporaryObjects<CWnd, CWnd, HWND, &CWnd::m_hWnd>;

// The object whose window CreateEx is making, until the window's first
// message attaches it.
CWnd *&CreatingWindow() {
  static CWnd *creating = nullptr;
  return creating;
}

// The message being handled (for Default), saved and restored around each
// call so nested sends keep their own.
MSG &LastSentMessage() {
  static MSG last{};
  return last;
}

// The control an owner-draw question is about, or null for other messages.
HWND OwnerDrawnItem(HWND parent, UINT message, LPARAM lParam) {
  // The cases below read a structure through lParam, so a null one is turned away first.
  if (!lParam) return nullptr;
  switch (message) {
    case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)->hwndItem;
    case WM_COMPAREITEM: return reinterpret_cast<const COMPAREITEMSTRUCT *>(lParam)->hwndItem;
    case WM_DELETEITEM: return reinterpret_cast<const DELETEITEMSTRUCT *>(lParam)->hwndItem;
    case WM_MEASUREITEM: {
      auto *measure = reinterpret_cast<const MEASUREITEMSTRUCT *>(lParam);
      // This structure carries no window handle, only the control's id, so the control is looked
      // up among the parent's children. A menu item has no control.
      return measure->CtlType == ODT_MENU ? nullptr : GetDlgItem(parent, static_cast<int>(measure->CtlID));
    }
    default: return nullptr;
  }
}

CWndObjectHooks &Hooks() {
  static CWndObjectHooks hooks;
  return hooks;
}

void SubscribeFont(CWnd *window, ISupports *font, int &subscription) {
  // -1 stands for no subscription, and UnsubscribeFont passes over negative numbers.
  subscription = Hooks().adviseFont ? Hooks().adviseFont(font, window) : -1;
}

void UnsubscribeFont(ISupports *font, int subscription) {
  if (Hooks().unadviseFont && subscription >= 0) Hooks().unadviseFont(font, subscription);
}

}  // namespace

void AfxSetWindowObjectHooks(const CWndObjectHooks &hooks) { Hooks() = hooks; }
const CWndObjectHooks &AfxWindowObjectHooks() { return Hooks(); }

// The creation hook of the window manager: attaches the object CreateEx is
// making to its new window before WM_NCCREATE.
void AfxAttachCreatingWindow(HWND hWnd) {
  CWnd *creating = CreatingWindow();
  // No object is waiting when a window is made by a direct CreateWindowExA call; such a window
  // keeps its own procedure.
  if (!creating) return;
  // Cleared before anything else, so that a further window created while this one is still
  // handling its creation messages is not attached to the same object.
  CreatingWindow() = nullptr;
  creating->Attach(hWnd);
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
  // The class's procedure is kept for DefWindowProc to call. A system BUTTON keeps its control
  // procedure in m_pfnSuper, while a class from AfxRegisterWndClass leaves it null, which means
  // DefWindowProcA.
  if (previous != AfxWndProc) {
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    creating->m_pfnSuper = previous == DefWindowProcA ? nullptr : previous;
  }
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  m_refCount = kCountDuringCleanup;
  if (Hooks().forgetDispatching) Hooks().forgetDispatching(this);
  if (m_pFontObject) {
    // Unsubscribed first: the object may outlive the window and must not
    // notify it afterwards.
    UnsubscribeFont(m_pFontObject, m_nFontSubscription);
    ISupports *font = m_pFontObject;
    m_pFontObject = nullptr;
    font->Release();
  }
  // Only a permanent object destroys its window; a temporary one merely wraps a handle. Virtual
  // calls made from here reach CWnd's versions, since the derived part is already gone: a derived
  // class that needs WM_DESTROY or PostNcDestroy must destroy the window earlier.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    ::DestroyWindow(m_hWnd);
    // Normally WM_NCDESTROY has detached the object by now. This removes the map entry if it has
    // not, so the map never points to a dead object.
    if (m_hWnd) Detach();
  }
}

CWnd *CWnd::FromHandlePermanent(HWND hWnd) {
  auto found = PermanentMap().find(hWnd);
  return found == PermanentMap().end() ? nullptr : found->second;
}

// The permanent object wins. Otherwise the answer is a temporary wrapper that lasts only until
// DeleteTempMap runs in idle processing, so callers must not store it.
CWnd *CWnd::FromHandle(HWND hWnd) {
  if (!hWnd || !IsWindow(hWnd)) return nullptr;
  if (CWnd *permanent = FromHandlePermanent(hWnd)) return permanent;
  return TemporaryWindows::Get(hWnd);
}

void CWnd::DeleteTempMap() { TemporaryWindows::DeleteAll(); }

BOOL CWnd::Attach(HWND hWndNew) {
  // Keeps the map one to one: the object must have no window yet, the handle must be alive, and no
  // other permanent object may hold it.
  if (m_hWnd || !IsWindow(hWndNew) || FromHandlePermanent(hWndNew)) return FALSE;
  // Drops any temporary wrapper, so the handle is not represented by two objects.
  TemporaryWindows::Forget(hWndNew);
  m_hWnd = hWndNew;
  PermanentMap()[hWndNew] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd) {
    auto found = PermanentMap().find(hWnd);
    // A temporary object has a handle but no entry here, so the check keeps it from erasing the
    // entry of the permanent object for the same window.
    if (found != PermanentMap().end() && found->second == this) PermanentMap().erase(found);
  }
  m_hWnd = nullptr;
  return hWnd;
}

void CWnd::HookNextCreatedWindow() {
  static bool hooked = false;
  // The window manager's hook is installed once and stays; what changes for each creation is the
  // waiting object. Only one can wait at a time.
  if (!hooked) {
    SetWindowCreationHook(AfxAttachCreatingWindow);
    hooked = true;
  }
  CreatingWindow() = this;
}

void CWnd::UnhookCreatedWindow() { CreatingWindow() = nullptr; }

void CWnd::UnhookFailedCreation(CWnd *creating) {
  // Compared before the pointer is cleared. If the object is still waiting, no window was ever
  // attached and no WM_NCDESTROY can reach it, so PostNcDestroy is called here; an attached object
  // gets that call through NcDestroyed instead.
  const bool neverAttached = CreatingWindow() == creating;
  UnhookCreatedWindow();
  if (neverAttached) creating->PostNcDestroy();
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  HookNextCreatedWindow();
  HWND hWnd = CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                              nIDorHMenu, nullptr, lpParam);
  if (!hWnd) {
    UnhookFailedCreation(this);  // this object may be gone now
    return FALSE;
  }
  UnhookCreatedWindow();
  return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                  UINT nID) {
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  // With a parent, the window is always a child and nID travels in the menu parameter as its
  // control id. The rectangle holds edges, not sizes: {10, 20, 110, 50} makes a window 100 wide
  // and 30 high.
  if (parent) dwStyle |= WS_CHILD;
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND hWnd = m_hWnd;
  bool permanent = FromHandlePermanent(hWnd) == this;
  BOOL destroyed = ::DestroyWindow(hWnd);
  // A permanent object may have been deleted by its PostNcDestroy, so no member may be read in
  // that case; testing the local flag first ensures this. A temporary object is not told of
  // WM_NCDESTROY, so its handle is cleared here.
  if (!permanent && m_hWnd == hWnd) m_hWnd = nullptr;
  return destroyed;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attached before the procedure is swapped, so AfxWndProc finds the object from its first
  // message on.
  if (!Attach(hWnd)) return FALSE;
  auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // AfxWndProc must never become the super procedure: DefWindowProc would call it, it would find
  // this object again, and the message would go round without end.
  m_pfnSuper = previous == AfxWndProc || previous == DefWindowProcA ? nullptr : previous;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd *pParent) {
  HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : nullptr;
  return item && SubclassWindow(item);
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // A null m_pfnSuper stood for DefWindowProcA, so that is what goes back. The window itself lives
  // on, and its handle is returned to the caller.
  WNDPROC original = m_pfnSuper ? m_pfnSuper : DefWindowProcA;
  SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  m_pfnSuper = nullptr;
  return Detach();
}

LRESULT CWnd::Default() {
  // Uses the parameters the message arrived with, not values a handler has changed since.
  // Meaningful only while a message is being handled.
  const MSG &msg = LastSentMessage();
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(m_hWnd, message, wParam, lParam);
}

CWnd *CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd *CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
DWORD CWnd::GetStyle() const { return DWORD(GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return DWORD(GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }

static BOOL ModifyWndStyleBits(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD old = DWORD(GetWindowLongPtrA(hwnd, index));
  // Bits in both masks end up set, because adding comes last. For example, old 0x6 with remove 0x2
  // and add 0x1 gives 0x5.
  const DWORD now = (old & ~remove) | add;
  if (now == old) return FALSE;
  SetWindowLongPtrA(hwnd, index, LONG_PTR(now));
  // Moves, resizes and reorders nothing; it only applies the caller's flags, such as
  // SWP_FRAMECHANGED to have a new border style take effect.
  if (flags) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyWndStyleBits(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyWndStyleBits(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
void CWnd::SetWindowText(LPCSTR lpszString) { SetWindowTextA(m_hWnd, lpszString); }

void CWnd::GetWindowText(CString &rString) const {
  int length = GetWindowTextLengthA(m_hWnd);
  // The length leaves out the terminating null, hence the + 1. ReleaseBuffer then sets the
  // string's length from the text actually copied, which may be shorter than announced.
  GetWindowTextA(m_hWnd, rString.GetBuffer(length), length + 1);
  rString.ReleaseBuffer();
}

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::MapWindowPoints(m_hWnd, nullptr, lpPoint, 1); }
// A RECT has the layout of two POINTs, so both corners are converted in one call with count 2.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::MapWindowPoints(nullptr, m_hWnd, lpPoint, 1); }
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

CWnd *CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd *CWnd::GetFocus() { return FromHandle(::GetFocus()); }

BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // FALSE from OnWndMsg means nobody took the message, and only then does the default procedure
  // run. A handler that wants both calls Default itself.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  if (message == WM_COMMAND) {
    // An untaken command goes on to the default procedure. A taken one answers 1 whatever the
    // handler did, as command handlers give no result.
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, pResult);
  // The colour questions of controls go to the control's reflection entries
  // first.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // For these messages lParam is the control's handle. Only permanent objects are asked: a
    // temporary one is a plain CWnd, whose message map is empty.
    CWnd *child = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
    if (child && child->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
  }
  // So do the owner-draw questions.
  if (HWND item = OwnerDrawnItem(m_hWnd, message, lParam)) {
    CWnd *child = FromHandlePermanent(item);
    if (child && child->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
  }
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(message, 0, 0);
  if (!entry) return FALSE;
  *pResult = entry->pfn(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the id and the high word the code: 0x030003E9 is code 0x300 from control 1001.
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  if (control) {
    CWnd *child = FromHandlePermanent(control);
    LRESULT ignored = 0;
    // The control's own object gets the first chance; the parent's map is searched only when it
    // declines.
    if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
  }
  // Menus send code 0 and accelerators code 1: both are commands.
  if (!control && nCode == 1) nCode = 0;
  return OnCmdMsg(WM_COMMAND, nID, nCode, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT *pResult) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (!header) return FALSE;
  CWnd *child = FromHandlePermanent(header->hwndFrom);
  if (child && child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, header};
  // Notification codes are mostly negative numbers kept in an unsigned field; the cast brings
  // NM_CLICK back to -2. The handler writes its answer through pResult, carried in notify.
  return OnCmdMsg(WM_NOTIFY, UINT(header->idFrom), int(header->code), &notify);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  // The added base keeps entries for a control's own notifications apart from those for messages
  // of its children. The id is 0 because the control is handling itself, so its id does not
  // matter.
  if (message == WM_COMMAND) return OnCmdMsg(WM_REFLECT_BASE + WM_COMMAND, 0, HIWORD(wParam), nullptr);
  if (message == WM_NOTIFY) {
    auto *header = reinterpret_cast<NMHDR *>(lParam);
    AFX_NOTIFY notify{pResult, header};
    return OnCmdMsg(WM_REFLECT_BASE + WM_NOTIFY, 0, int(header->code), &notify);
  }
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(WM_REFLECT_BASE + message, 0, 0);
  if (!entry) return FALSE;
  *pResult = entry->pfn(this, wParam, lParam);
  return TRUE;
}

void CWnd::PostNcDestroy() {}

void CWnd::NcDestroyed() {
  // PostNcDestroy comes last because an override may delete the object, so no member may be
  // touched after it. Detaching first means the destructor finds no window left to destroy.
  m_pfnSuper = nullptr;
  Detach();
  PostNcDestroy();
}

ISupports *CWnd::CreateScriptObject() { return nullptr; }

void *CWnd::GetInterface(int id) {
  // Cast to CWnd before it becomes a void pointer, so that a caller casting back to CWnd gets the
  // right address. Id 17 is answered by the font object, but unlike GetFontObject this does not
  // create one.
  if (id == 4) return static_cast<CWnd *>(this);
  if (id == 17) return m_pFontObject ? m_pFontObject->GetInterface(17) : nullptr;
  return CSupports::GetInterface(id);
}

void CWnd::OnFontChanged(ISupports *, int nCode) {
  if ((nCode & 1) && IsWindow(m_hWnd)) {
    // Stays null without a font object or the hook, and WM_SETFONT takes null as the system font.
    HFONT font = m_pFontObject && Hooks().fontHandle ? Hooks().fontHandle(m_pFontObject) : nullptr;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  } else if (nCode & 2) {
    m_pFontObject = nullptr;
    m_nFontSubscription = 0;
  }
}

ISupports *CWnd::GetFontObject() {
  if (!m_pFontObject && Hooks().newDefaultFont) {
    // The new object arrives with the creator's reference, which the window keeps, so there is no
    // AddRef here. Without the hook the answer stays null and a later call tries again.
    m_pFontObject = Hooks().newDefaultFont();
    if (m_pFontObject) SubscribeFont(this, m_pFontObject, m_nFontSubscription);
  }
  return m_pFontObject;
}

void CWnd::SetFontObject(ISupports *pFont) {
  if (m_pFontObject) {
    UnsubscribeFont(m_pFontObject, m_nFontSubscription);
    ISupports *old = m_pFontObject;
    // Cleared before Release, so a call back into the window from there does not find the old
    // object.
    m_pFontObject = nullptr;
    m_nFontSubscription = 0;
    old->Release();
  }
  m_pFontObject = pFont;
  if (pFont) {
    // The window takes a reference of its own; the caller keeps theirs.
    pFont->AddRef();
    SubscribeFont(this, pFont, m_nFontSubscription);
  }
}

int32_t AddRefWindowAndBag(CWnd *pWnd) {
  int32_t count = pWnd->AddRef();
  // With a property bag the answer is the bag's count, otherwise the window's.
  if (ISupports *bag = pWnd->GetPropertyBag()) count = bag->AddRef();
  return count;
}

int32_t ReleaseWindowAndBag(CWnd *pWnd) {
  // Fetched before the window is released, since that may delete the window and leave nothing to
  // ask.
  ISupports *bag = pWnd->GetPropertyBag();
  int32_t count = pWnd->Release();
  return bag ? bag->Release() : count;
}

namespace {

// Restores the message and pops the dispatch hook however the handler ends,
// also when it throws something that is not a CException.
class DispatchScope {
 public:
  DispatchScope(CWnd *window, const MSG &message) : window_(window), saved_(LastSentMessage()) {
    LastSentMessage() = message;
    // Remembered because the hook may decline the window; popping without a push would disturb the
    // stack for an outer message.
    pushed_ = Hooks().pushDispatching && Hooks().pushDispatching(window);
  }
  ~DispatchScope() {
    if (pushed_ && Hooks().popDispatching) Hooks().popDispatching(window_);
    LastSentMessage() = saved_;
  }
  DispatchScope(const DispatchScope &) = delete;
  DispatchScope &operator=(const DispatchScope &) = delete;

 private:
  CWnd *window_;
  MSG saved_;
  bool pushed_ = false;
};

}  // namespace

LRESULT AfxCallWndProc(CWnd *pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  {
    // The inner block ends the scope before NcDestroyed runs, so the stack is popped and the
    // previous message restored while the window object still exists.
    DispatchScope scope(pWnd, MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}});
    try {
      result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException &e) {
      CWinThread *thread = AfxGetThread();
      // Without a thread object there is nobody to turn the exception into a result, so it travels
      // on to the caller.
      if (!thread) throw;
      // Scopes of nested messages have restored their entries while unwinding, so this is again
      // the message whose handler threw.
      result = thread->ProcessWndProcException(&e, &LastSentMessage());
    }
  }
  // The last message: the object lets go of the window (and may delete
  // itself) once its own handling is over.
  if (nMsg == WM_NCDESTROY) pWnd->NcDestroyed();
  return result;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd *pWnd = CWnd::FromHandlePermanent(hWnd);
  // Windows without a permanent object, for instance after Detach, still get default handling.
  if (!pWnd) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  char name[96];
  // The name spells out all four arguments, so equal arguments share one class: style 0 with null
  // handles gives "Afx:0:0:0:0". The longest name is 63 characters, which fits the buffer.
  std::snprintf(name, sizeof name, "Afx:%x:%llx:%llx:%llx", nClassStyle,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hCursor)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hbrBackground)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hIcon)));
  // Elements of a std::set do not move when others are added, so the returned name stays valid for
  // as long as it is registered here.
  static std::set<std::string> registered;
  auto [at, added] = registered.insert(name);
  if (added) {
    WNDCLASSA wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = DefWindowProcA;  // CreateEx puts AfxWndProc in front
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = at->c_str();
    if (!RegisterClassA(&wc)) {
      // Forgotten again, so a later call with the same arguments retries the registration instead
      // of returning the name of a class that does not exist.
      registered.erase(at);
      return nullptr;
    }
  }
  return at->c_str();
}
