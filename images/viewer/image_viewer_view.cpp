// The image viewer's view and the template the workspace gives the viewer.
#include "images/viewer/image_viewer_view.h"

#include "images/viewer/image_wnd.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "shell/frames/system_mdi_child.h"
#include "shell/frames/template_classes.h"

// Gives the workspace's frame a view that passes focus and dropped files up to its parent window,
// and keeps the document template from which viewers get their documents. The template pointer is
// shared state: CImageWnd reads it as a viewer is created, and makes no view while it is null.
IMPLEMENT_DYNCREATE(CImageViewerView, CView)
// Made by the viewer's opening, never by its template.
IMPLEMENT_DYNAMIC(CImageWnd, CSystemMDIChildWnd)

namespace {

CDocTemplate *imageViewerTemplate = nullptr;

}  // namespace

LRESULT CImageViewerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Claims the background as erased, so nothing is painted under the picture that covers this
    // view.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
      if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
      return 0;
    case WM_DROPFILES:
      // The drop handle goes on unopened; the parent's handler reads and releases it.
      if (HWND parent = ::GetParent(m_hWnd)) return ::SendMessageA(parent, WM_DROPFILES, wParam, lParam);
      return 0;
    default:
      return CView::WindowProc(message, wParam, lParam);
  }
}

void RegisterImageViewerClasses() {
  RegisterTemplateClass("CImageWnd", RUNTIME_CLASS(CImageWnd));
  RegisterTemplateClass("CImageViewerView", RUNTIME_CLASS(CImageViewerView));
}

void SetImageViewerTemplate(CDocTemplate *docTemplate) { imageViewerTemplate = docTemplate; }

CDocTemplate *ImageViewerTemplate() { return imageViewerTemplate; }
