// The form view's window: made in the form window for the form's document,
// placed at the view origin, painting the form's surface when its
// background is erased (into a memory bitmap first, then the windowless
// controls over it), and handing on to the form window what the control
// windows tell their parent, the keys, and the mouse over the surface.
#include "platform/mfc/frame_wnd.h"
#include "platform/vbx/vbx_host.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_view.h"
#include "server/form_window.h"

namespace {

// WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER.
constexpr DWORD kFormViewStyle = 0x54800000;
// A tab control's changed selection reaches the control as this message.
constexpr UINT kTabSelectionChangedMessage = 2024;

}  // namespace

bool CKoralFormView::CreateViewWindow(CDocument *document, CWnd &formWindow, POINT origin) {
  RECT client{};
  ::GetClientRect(formWindow.m_hWnd, &client);
  const RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  CCreateContext context{};
  context.m_pCurrentDoc = document;
  context.m_pNewDocTemplate = document ? document->GetDocTemplate() : nullptr;
  const char *className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
  if (!Create(className, "", kFormViewStyle, area, &formWindow, AFX_IDW_PANE_FIRST, &context) || !m_hWnd) return false;
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
  return true;
}

void CKoralFormView::PlaceInFrame(POINT origin, int width, int height) {
  if (!m_hWnd) return;
  ::SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, width - origin.x, height - origin.y,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT CKoralFormView::EraseBackground(HDC dc) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (!m_form || client.bottom <= 0) return 1;
  RECT region{};
  if (::GetClipBox(dc, &region) == NULLREGION || ::IsRectEmpty(&region)) region = client;
  // Drawn aside first, so that the grid never flickers over the colour.
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right + 1, client.bottom + 1);
  HGDIOBJ before = ::SelectObject(memory, bitmap);
  m_form->PaintFormSurface(memory, region);
  ::BitBlt(dc, region.left, region.top, region.right - region.left, region.bottom - region.top, memory, region.left,
           region.top, SRCCOPY);
  ::SelectObject(memory, before);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  m_form->PaintContainer(dc);
  return 1;
}

LRESULT CKoralFormView::PassToForm(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_form || !m_form->m_hWnd) return CScrollView::WindowProc(message, wParam, lParam);
  return ::SendMessageA(m_form->m_hWnd, message, wParam, lParam);
}

LRESULT CKoralFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return EraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_KEYDOWN:
      ::ReleaseCapture();
      return PassToForm(message, wParam, lParam);
    case WM_SETFOCUS: {
      const LRESULT answer = CScrollView::WindowProc(message, wParam, lParam);
      if (m_form && m_form->IsRunning()) m_form->FocusCurrentControl();
      return answer;
    }
    case WM_NOTIFY:
      if (const auto *header = reinterpret_cast<const NMHDR *>(lParam); header && header->code == TCN_SELCHANGE) {
        ::PostMessageA(header->hwndFrom, kTabSelectionChangedMessage, 0, 0);
        return 0;
      }
      return PassToForm(message, wParam, lParam);
    case WM_DESTROY: {
      const LRESULT answer = CScrollView::WindowProc(message, wParam, lParam);
      // The object outlives its window: the document, which holds only
      // the view, goes with the window.
      if (m_pDocument) {
        CDocument *document = m_pDocument;
        m_pDocument = nullptr;
        document->RemoveView(this);
      }
      return answer;
    }
    // The form window does the scrolling; the view keeps no sizes.
    case WM_SIZE: return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_COMMAND:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_ENTERIDLE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case VBX_EVENT_MESSAGE:
      return PassToForm(message, wParam, lParam);
    default: return CScrollView::WindowProc(message, wParam, lParam);
  }
}
