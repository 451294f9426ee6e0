// The drop target's bridge from the drag loop to its virtuals, and the drop
// source's decisions.
#include "platform/mfc/ole_drop.h"

#include <algorithm>

#include "platform/mfc/view.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

// Turns the drag loop's raw steps into calls on the drop target's virtuals, and decides for the
// source when a drag starts, continues or ends. A registered window's steps arrive at Sink, which
// converts the point, wraps the data and calls the owner; the default virtuals then forward to the
// window if it is a view. Each over step goes through OnDragScroll first, and the scroll codes it
// keeps in the target also tell Sink whether the view has already been told of a leave. On the
// source side OnBeginDrag must run before QueryContinueDrag, since it picks the drop and cancel
// buttons.
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

// How long a press must last before a drag starts without the pointer moving.
constexpr DWORD kOleDragDelay = 200;
// Set on the window that starts the drag; OnBeginDrag recognises its own WM_TIMER by this id and
// keeps it from the window.
constexpr UINT_PTR kOleDragDelayTimer = 0xD7A6;

CPoint ClientPointOf(HWND hwnd, POINT screen) {
  CPoint point(screen.x, screen.y);
  ScreenToClient(hwnd, &point);
  return point;
}

// Null for a null window and for one that is not a view; the default virtuals then refuse the
// drag.
CView *ViewOf(CWnd *pWnd) { return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CView)) ? static_cast<CView *>(pWnd) : nullptr; }

}  // namespace

// The registration's answers to the drag loop: the point made client-relative
// and the data wrapped as the class library's data object.
class COleDropTarget::Sink : public DropTargetSink {
 public:
  explicit Sink(COleDropTarget &owner) : owner_(owner) {}

  DROPEFFECT DragEnter(HWND hwnd, const DragData &data, DWORD keys, POINT screen, DROPEFFECT) override {
    data_.Attach(&data);
    // Kept for the length of the drag so that OnDragScroll, which is given no data object, can
    // enter the view again when scrolling stops.
    owner_.m_pDragData = &data_;
    owner_.m_nScrollCodeV = owner_.m_nScrollCodeH = -1;
    return owner_.OnDragEnter(CWnd::FromHandle(hwnd), &data_, keys, ClientPointOf(hwnd, screen));
  }
  DROPEFFECT DragOver(HWND hwnd, DWORD keys, POINT screen, DROPEFFECT) override {
    CWnd *pWnd = CWnd::FromHandle(hwnd);
    const CPoint point = ClientPointOf(hwnd, screen);
    // Scrolling has the first say: any effect but none answers the step, and OnDragOver is
    // skipped.
    const DROPEFFECT scrolled = owner_.OnDragScroll(pWnd, keys, point);
    if (scrolled != DROPEFFECT_NONE) return scrolled;
    return owner_.OnDragOver(pWnd, &data_, keys, point);
  }
  void DragLeave(HWND hwnd) override {
    // A view that is scrolling was told it was left already.
    if (owner_.m_nScrollCodeV < 0 && owner_.m_nScrollCodeH < 0) owner_.OnDragLeave(CWnd::FromHandle(hwnd));
    Finish();
  }
  DROPEFFECT Drop(HWND hwnd, const DragData &data, DWORD, POINT screen, DROPEFFECT effect, DROPEFFECT allowed) override {
    data_.Attach(&data);
    owner_.m_nScrollCodeV = owner_.m_nScrollCodeH = -1;
    CWnd *pWnd = CWnd::FromHandle(hwnd);
    const CPoint point = ClientPointOf(hwnd, screen);
    DROPEFFECT answer = owner_.OnDropEx(pWnd, &data_, effect, allowed, point);
    // -1 means OnDropEx left the drop to OnDrop. With effect move, TRUE from OnDrop answers move
    // and FALSE answers none; with effect none OnDrop is not called at all.
    if (answer == DROPEFFECT(-1))
      answer = effect != DROPEFFECT_NONE && owner_.OnDrop(pWnd, &data_, effect, point) ? effect : DROPEFFECT_NONE;
    Finish();
    return answer;
  }

 private:
  // Ends the drag's state after a leave or a drop, so the next drag starts with no data and no
  // scrolling under way.
  void Finish() {
    data_.Release();
    owner_.m_pDragData = nullptr;
    owner_.m_nScrollCodeV = owner_.m_nScrollCodeH = -1;
  }

  COleDropTarget &owner_;
  COleDataObject data_;
};

COleDropTarget::COleDropTarget() : m_sink(std::make_unique<Sink>(*this)) {}

// The registration holds a plain pointer to m_sink, so it must go before the sink does. Called
// from a destructor, this runs this class's Revoke and not an override.
COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd *pWnd) {
  // One object serves one window at a time. m_hWnd is set only after the registration succeeds, so
  // a failed call leaves nothing to revoke.
  if (!pWnd || m_hWnd || !RegisterDropTarget(pWnd->GetSafeHwnd(), m_sink.get())) return FALSE;
  m_hWnd = pWnd->GetSafeHwnd();
  return TRUE;
}

void COleDropTarget::Revoke() {
  // Revokes only if the window's target is still this sink, so a registration made since by
  // another target is left alone. A second call finds m_hWnd null and does nothing.
  if (m_hWnd && FindDropTarget(m_hWnd) == m_sink.get()) RevokeDropTarget(m_hWnd);
  m_hWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) {
  CView *view = ViewOf(pWnd);
  return view ? view->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) {
  CView *view = ViewOf(pWnd);
  return view ? view->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

int COleDropTarget::nScrollInset = 11;
UINT COleDropTarget::nScrollDelay = 50;
UINT COleDropTarget::nScrollInterval = 50;

namespace {

// Whether the window's bar can still move a line in the direction the code
// asks.
bool CanDragScroll(HWND hwnd, int bar, int code) {
  if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &info)) return false;
  // The last position that still fills the page: with nMax 999 and nPage 150 it is 999 - 149 =
  // 850. A page of 0 gives nMax itself.
  const int last = info.nMax - std::max<int>(int(info.nPage) - 1, 0);
  // SB_LINELEFT and SB_LINERIGHT have the same values as SB_LINEUP and SB_LINEDOWN, so this one
  // test serves both bars.
  return code == SB_LINEUP ? info.nPos > info.nMin : info.nPos < last;
}

DROPEFFECT EffectOfDragKeys(DWORD keys) {
  // Both keys must be tested before Ctrl alone, which would otherwise match first and give copy.
  if ((keys & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT)) return DROPEFFECT_LINK;
  if (keys & MK_CONTROL) return DROPEFFECT_COPY;
  return DROPEFFECT_MOVE;
}

}  // namespace

DROPEFFECT COleDropTarget::OnDragScroll(CWnd *pWnd, DWORD dwKeyState, CPoint point) {
  CView *view = ViewOf(pWnd);
  if (!view) return DROPEFFECT_NONE;
  const DROPEFFECT asked = view->OnDragScroll(dwKeyState, point);
  // The view's own answer stands unless it asks for standard scrolling; none sends the caller on
  // to OnDragOver.
  if (asked != DROPEFFECT_SCROLL) return asked;
  const HWND hwnd = pWnd->GetSafeHwnd();
  CRect client;
  ::GetClientRect(hwnd, &client);
  CRect inner = client;
  // A negative inflate shrinks the rectangle. For a client area 150 high and an inset of 11, inner
  // runs from 11 to 139, so y 145 asks for a line down and y 70 for nothing.
  inner.InflateRect(-nScrollInset, -nScrollInset);
  int vertical = -1, horizontal = -1;
  if (client.PtInRect(point) && !inner.PtInRect(point)) {
    if (point.y < inner.top) vertical = SB_LINEUP;
    else if (point.y >= inner.bottom) vertical = SB_LINEDOWN;
    if (point.x < inner.left) horizontal = SB_LINELEFT;
    else if (point.x >= inner.right) horizontal = SB_LINERIGHT;
    // A direction with no room left counts as no scrolling, so on reaching the end of the range
    // the view is entered again even while the pointer stays at the edge.
    if (vertical >= 0 && !CanDragScroll(hwnd, SB_VERT, vertical)) vertical = -1;
    if (horizontal >= 0 && !CanDragScroll(hwnd, SB_HORZ, horizontal)) horizontal = -1;
  }
  const bool wasScrolling = m_nScrollCodeV >= 0 || m_nScrollCodeH >= 0;
  if (vertical < 0 && horizontal < 0) {
    m_nScrollCodeV = m_nScrollCodeH = -1;
    // Back from the edge: the view shows its drop place again.
    if (wasScrolling && m_pDragData) OnDragEnter(pWnd, m_pDragData, dwKeyState, point);
    return DROPEFFECT_NONE;
  }
  const DWORD now = GetTickCount();
  if (!wasScrolling) OnDragLeave(pWnd);
  // Starting, or changing direction, begins the delay afresh; staying in the same edge zone keeps
  // the time already set.
  if (!wasScrolling || vertical != m_nScrollCodeV || horizontal != m_nScrollCodeH) m_dwNextScroll = now + nScrollDelay;
  m_nScrollCodeV = vertical;
  m_nScrollCodeH = horizontal;
  // The signed difference stays right when the tick count wraps: now 5 against a due time of
  // 0xFFFFFFF0 gives 21, so the line is due.
  if (LONG(now - m_dwNextScroll) >= 0) {
    if (vertical >= 0) ::SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(vertical, 0), 0);
    if (horizontal >= 0) ::SendMessageA(hwnd, WM_HSCROLL, MAKEWPARAM(horizontal, 0), 0);
    // Counted from now, not from the time that was due, so a late step scrolls one line and does
    // not catch up on missed ones.
    m_dwNextScroll = now + nScrollInterval;
  }
  return DROPEFFECT_SCROLL | EffectOfDragKeys(dwKeyState);
}

void COleDropTarget::OnDragLeave(CWnd *pWnd) {
  if (CView *view = ViewOf(pWnd)) view->OnDragLeave();
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropDefault,
                                    DROPEFFECT dropList, CPoint point) {
  CView *view = ViewOf(pWnd);
  // Answering -1 for a window that is not a view lets a derived target override OnDrop alone and
  // still get the drop.
  return view ? view->OnDropEx(pDataObject, dropDefault, dropList, point) : DROPEFFECT(-1);
}

BOOL COleDropTarget::OnDrop(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point) {
  CView *view = ViewOf(pWnd);
  return view ? view->OnDrop(pDataObject, dropEffect, point) : FALSE;
}

SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  // Cancelling is tested first, so Esc wins even when the drop button is released in the same
  // step.
  if (bEscapePressed || (dwKeyState & m_dwButtonCancel)) return DRAGDROP_S_CANCEL;
  if (!(dwKeyState & m_dwButtonDrop)) return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  return DRAG_LOOP_CONTINUE;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

BOOL COleDropSource::OnBeginDrag(CWnd *pWnd) {
  // The right button is the dragging one only when it is down and the left is not; both down, or
  // neither, counts as a left drag.
  m_dwButtonDrop = GetKeyState(VK_RBUTTON) < 0 && GetKeyState(VK_LBUTTON) >= 0 ? MK_RBUTTON : MK_LBUTTON;
  m_dwButtonCancel = m_dwButtonDrop == MK_LBUTTON ? MK_RBUTTON : MK_LBUTTON;
  // An empty start rectangle means no waiting: the drag starts at once.
  if (m_rectStartDrag.IsRectNull()) return m_bDragStarted = TRUE;
  m_bDragStarted = FALSE;
  HWND hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (!hwnd) return FALSE;
  ModalLoopScope scope("drag start");
  SetCapture(hwnd);
  const DWORD started = GetTickCount();
  SetTimer(hwnd, kOleDragDelayTimer, kOleDragDelay, nullptr);  // wakes the wait below when the delay is up
  // Under a manual clock time does not pass while the loop blocks, so queued drivers have to
  // supply the next input or advance.
  const bool manualClock = dynamic_cast<const ManualClock *>(&CurrentClock()) != nullptr;
  // A button pressed or released or Esc ends the wait without a drag; the
  // pointer leaving the rectangle starts it.
  auto decides = [&](const MSG &msg) {
    switch (msg.message) {
      case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        return true;
      case WM_KEYDOWN:
        return msg.wParam == VK_ESCAPE;
      case WM_MOUSEMOVE:
        // The message's point is in screen coordinates, so m_rectStartDrag must be too.
        if (m_rectStartDrag.PtInRect(msg.pt)) return false;
        m_bDragStarted = TRUE;
        return true;
      default:
        return false;
    }
  };
  for (;;) {
    MSG msg;
    // Waiting input is judged before the elapsed time, so a release already queued makes a click
    // even if the delay has run out meanwhile.
    if (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
        PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      if (decides(msg)) break;
      continue;
    }
    if (GetTickCount() - started >= kOleDragDelay) {
      m_bDragStarted = TRUE;
      break;
    }
    // A driver runs only when the queue is empty, so the effects of one step are handled before
    // the next is injected.
    if (manualClock && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && RunNextModalDriver(hwnd)) continue;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // WM_QUIT is posted again for the outer message loop, which would otherwise never see it.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    // Input can arrive after the two peeks and be fetched here, so it is judged the same way.
    // Mouse and key messages are consumed by the wait; others are dispatched so that windows keep
    // working.
    const bool input = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                       (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST);
    if (input ? decides(msg) : false) break;
    if (!input && !(msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == kOleDragDelayTimer))
      DispatchMessageA(&msg);
  }
  KillTimer(hwnd, kOleDragDelayTimer);
  // Released only if this window still has the capture, since a dispatched message may have moved
  // it.
  if (GetCapture() == hwnd) ReleaseCapture();
  return m_bDragStarted;
}
