// The code-editor frame base: the click that activates an inactive window
// goes through the procedure the frame was made for.
#include "ide/editor/system_frame_wnd.h"

#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {

IMPLEMENT_DYNAMIC(CSystemFrameWnd, CSystemMDIChildWnd)

BEGIN_MESSAGE_MAP(CSystemFrameWnd, CSystemMDIChildWnd)
  ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()

LRESULT CSystemFrameWnd::OnMouseActivate(WPARAM wParam, LPARAM lParam) {
  if (isMdiChild_) return ::DefMDIChildProcA(m_hWnd, WM_MOUSEACTIVATE, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, WM_MOUSEACTIVATE, wParam, lParam);
}

}  // namespace editor
