// The image control's window "JSImage": the picture painted by the
// control's alignment over the container's background, a designed control
// without a picture framed in black, the form's current image in a hatched
// frame, an animated picture played once on a timer (a click plays it
// again), and a click that stores its place and reaches onImageServerClick.
#include <algorithm>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/image_control.h"
#include "forms/panel_aggregate.h"
#include "images/gif_import.h"
#include "images/image_viewer.h"
#include "images/show_image.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"

namespace {

constexpr char kImageWindowClass[] = "JSImage";
constexpr UINT_PTR kImageAnimationTimer = 1;
constexpr int32_t kImageWindowServerClick = 31;
constexpr int kImageWindowBlur = 3;

// A frame `width` pixels across just inside the rectangle.
void FrameImageRect(HDC dc, const RECT &rect, HBRUSH brush, int width) {
  RECT frame = rect;
  for (int i = 0; i < width && frame.right > frame.left && frame.bottom > frame.top; ++i) {
    FrameRect(dc, &frame, brush);
    InflateRect(&frame, -1, -1);
  }
}

// The form's current control shows a hatched frame round its client area.
void FrameIfCurrentImage(COrvikPanelObject &image, IControlWindowHost *host, HDC dc, const RECT &area) {
  if (host->GetCurrentControl() != &image) return;
  HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
  FrameImageRect(dc, area, hatch, 3);
  DeleteObject(hatch);
}

}  // namespace

const char *COrvikImage::WindowClassName() {
  // As the program registers the class when it starts.
  return RegisterControlWindowClass(kImageWindowClass, CS_CLASSDC | CS_DBLCLKS, &AfxWndProc, IDC_ARROW);
}

void COrvikImage::CreateControlWindow() {
  if (Window()) return;
  FitRectToPicture();
  COrvikPanelObject::CreateControlWindow();
}

void COrvikImage::MoveWindowToRect() {
  if (Window()) FitRectToPicture();
  COrvikPanelObject::MoveWindowToRect();
}

void COrvikImage::FitRectToPicture() {
  int32_t width = 0, height = 0;
  if (m_alignment != 4 || !GetImageSize(width, height)) return;
  const RECT &rect = PixelRect();
  SetRect(rect.left, rect.top, rect.left + width, rect.top + height);
  RecomputeUnits();
}

void COrvikImage::ShowNewPicture() {
  StopAnimation();
  if (!Window()) return;
  if (m_alignment == 4) MoveWindowToRect();
  InvalidateRect(Window(), nullptr, TRUE);
}

LRESULT COrvikImage::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The paint covers the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(Window(), &paint);
      Paint(dc, 0);
      EndPaint(Window(), &paint);
      return 0;
    }
    case WM_TIMER:
      if (wParam != kImageAnimationTimer) break;
      OnAnimationTimer();
      return 0;
    case WM_LBUTTONUP: {
      const LRESULT result = COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
      if (Window()) OnLeftButtonUp(lParam);
      return result;
    }
    case WM_SETFOCUS: {
      // The form hears of it first; the hatched frame follows the focus.
      const LRESULT result = COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
      if (Window()) InvalidateRect(Window(), nullptr, FALSE);
      return result;
    }
    case WM_KILLFOCUS:
      InvalidateRect(Window(), nullptr, FALSE);
      if (ISupports *face = ScriptFace(); face && HasEventHandler(face, kImageWindowBlur)) FireOnBlur(face);
      break;
    case WM_DESTROY: StopAnimation(); break;
    default: break;
  }
  return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
}

void COrvikImage::Paint(HDC dc, int flags) {
  // Flags 0: the window's own paint; otherwise a painting at the paint
  // info's rectangle (a page, a print).
  const bool onWindow = flags == 0 && Window();
  RECT area{};
  if (onWindow)
    GetClientRect(Window(), &area);
  else
    GetRect(area);
  IControlWindowHost *host = onWindow ? WindowHost() : nullptr;
  // The container's background lies under the picture and shows where the
  // picture does not reach.
  if (host) {
    if (HBRUSH background = BackgroundBrush()) FillRect(dc, &area, background);
    // So does the part of the form's own picture behind the control.
    if (IControlContainer *container = Container()) container->PaintControlBackground(this, dc);
  }
  if (m_viewer && m_viewer->HasImage()) {
    RECT dest = AlignedImageRect(m_alignment, SIZE{m_viewer->Width(), m_viewer->Height()}, area);
    OffsetRect(&dest, area.left, area.top);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    m_viewer->SetDestRect(dest);
    m_viewer->Draw(dc, nullptr);
    RestoreDC(dc, saved);
    if (onWindow) StartAnimation();
  } else if (onWindow && Container() && !Container()->IsContainerRunning() && Aggregate().BorderStyle(0, 0) == 0) {
    // A designed control without a picture would not be seen at all.
    FrameImageRect(dc, area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1);
  }
  if (host) FrameIfCurrentImage(*this, host, dc, area);
}

void COrvikImage::StartAnimation() {
  if (m_animating || !Window() || !m_viewer) return;
  const int delay = m_viewer->GetFrameDelay();
  if (delay <= 0) return;
  SetTimer(Window(), kImageAnimationTimer, static_cast<UINT>(delay), nullptr);
  m_animating = true;
}

void COrvikImage::StopAnimation() {
  if (!m_animating) return;
  m_animating = false;
  if (Window()) KillTimer(Window(), kImageAnimationTimer);
}

void COrvikImage::OnAnimationTimer() {
  KillTimer(Window(), kImageAnimationTimer);
  m_animating = false;
  if (!m_viewer) return;
  HDC dc = GetDC(Window());
  RECT area{};
  GetClientRect(Window(), &area);
  // A frame with a transparent colour goes over what lies under the
  // control, not over the frame before it.
  HBITMAP beneath = m_viewer->Transparent() ? MakeFrameBackground(dc, area) : nullptr;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  m_viewer->DrawNextFrame(dc, beneath);
  RestoreDC(dc, saved);
  if (beneath) DeleteObject(beneath);
  // The frame may have covered the hatched frame.
  if (IControlWindowHost *host = WindowHost()) FrameIfCurrentImage(*this, host, dc, area);
  ReleaseDC(Window(), dc);
  StartAnimation();
}

HBITMAP COrvikImage::MakeFrameBackground(HDC dc, const RECT &area) {
  const RECT dest = AlignedImageRect(m_alignment, SIZE{m_viewer->Width(), m_viewer->Height()}, area);
  const int width = dest.right - dest.left, height = dest.bottom - dest.top;
  if (width <= 0 || height <= 0) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (!bitmap) return nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The bitmap's corner is the picture's place in the client area.
  SetViewportOrgEx(memory, -dest.left, -dest.top, nullptr);
  IControlWindowHost *host = WindowHost();
  HBRUSH brush = host ? host->GetBackgroundBrush() : nullptr;
  FillRect(memory, &area, brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (IControlContainer *container = Container()) container->PaintControlBackground(this, memory);
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}

void COrvikImage::OnLeftButtonUp(LPARAM position) {
  // A click plays an animation again from its first frame.
  if (auto *gif = dynamic_cast<CGifImport *>(m_viewer.get()); gif && gif->Animated()) {
    StopAnimation();
    gif->SetFrameIndex(0);
    StartAnimation();
  }
  m_clickX = static_cast<int16_t>(LOWORD(position));
  m_clickY = static_cast<int16_t>(HIWORD(position));
  ISupports *face = ScriptFace();
  if (!face || !HasEventHandler(face, kImageWindowServerClick)) return;
  FireEvent(kImageWindowServerClick, face, static_cast<int>(m_clickX), static_cast<int>(m_clickY));
  if (IKoralSchedule *queue = GetTaskQueue()) queue->RunAll();
}
