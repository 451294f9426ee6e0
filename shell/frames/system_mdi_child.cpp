// The document window base: command routing, activation and context menus.
#include "shell/frames/system_mdi_child.h"

#include <strings.h>

#include "foundation/interface_ids.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_geometry.h"
#include "shell/frames/frame_services.h"
#include "shell/frames/system_edit.h"

namespace {

constexpr UINT kContextMenuCommand = 2330;

// A factor of 1 leaves the length alone, so the common case stays exact.
int ScaledLength(int length, long double factor) {
  // The cast drops the fraction toward zero: 101 at a factor of 1.5 gives 151, and -3 at 0.5 gives
  // -1.
  return factor == 1 ? length : static_cast<int>(length * factor);
}

}  // namespace

IMPLEMENT_DYNCREATE(CSystemMDIChildWnd, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CSystemMDIChildWnd, CMDIChildWnd)
  ON_MESSAGE(WM_MDIACTIVATE, OnSystemMDIActivate)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
  ON_COMMAND(kContextMenuCommand, OnContextMenuCommand)
  ON_COMMAND(2029, OnFilePrint)
  ON_UPDATE_COMMAND_UI_RANGE(2031, 2032, OnUpdateTableCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2151, 2185, OnUpdateTableCommand)
  ON_UPDATE_COMMAND_UI_RANGE(3110, 3136, OnUpdateTableCommand)
  ON_UPDATE_COMMAND_UI_RANGE(30009, 30011, OnUpdateTablePane)
  ON_UPDATE_COMMAND_UI(30003, OnUpdateInsertPane)
END_MESSAGE_MAP()

void *CSystemMDIChildWnd::GetInterface(int id) {
  // The cast must come before the conversion to void*: the painting interface is a second base
  // with its own address inside the object, and the receiver of the untyped pointer can only treat
  // it as IPaintView.
  if (id == IID_IPaintView) return static_cast<IPaintView *>(this);
  return CMDIChildWnd::GetInterface(id);
}

CWnd *CSystemMDIChildWnd::GetSystemMDIFrame() {
  HWND client = ::GetParent(m_hWnd);
  // An MDI child's direct parent is the MDI client window, so the frame is one level further up.
  HWND frame = client ? ::GetParent(client) : nullptr;
  // The permanent lookup finds only frames that already have a window object and creates no
  // temporary wrapper. Without such a frame, the main window is the fallback, and the result is
  // null when there is no application object.
  if (CWnd *parent = frame ? CWnd::FromHandlePermanent(frame) : nullptr; parent && parent->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
    return parent;
  CWinApp *app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

BOOL CSystemMDIChildWnd::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  // A focused edit field or combo box acts on its own text first.
  if (nMessage == WM_COMMAND && RouteToFocusEditCommands(nMessage, nID, nCode, pExtra)) return TRUE;
  return CMDIChildWnd::OnCmdMsg(nMessage, nID, nCode, pExtra);
}

void CSystemMDIChildWnd::OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt) {
  IChildActivation *activation = ChildActivation();
  // The call before the framework's update is made only on deactivation, while the one after it is
  // made in both directions. Both go to the pointer fetched at the top.
  if (activation && !bActive) activation->BeforeMenuUpdate(this, false);
  CMDIChildWnd::OnUpdateFrameMenu(bActive, pActivateWnd, hMenuAlt);
  // When child B takes over from A, A reports inactive and replaced. When no other child follows,
  // pActivateWnd is null and replaced is false.
  if (activation) activation->AfterMenuUpdate(this, bActive != FALSE, pActivateWnd != nullptr && pActivateWnd != this);
}

LRESULT CSystemMDIChildWnd::OnSystemMDIActivate(WPARAM wParam, LPARAM lParam) {
  // The framework finishes its own activation first, so the hook sees the new state.
  const LRESULT result = CMDIChildWnd::OnMDIActivate(wParam, lParam);
  // lParam holds the child being activated. The message goes to both the losing and the gaining
  // child, and the comparison gives false for the first and true for the second.
  if (DesignerActivationHook hook = GetDesignerActivationHook())
    hook(this, reinterpret_cast<HWND>(lParam) == m_hWnd);
  return result;
}

LRESULT CSystemMDIChildWnd::OnContextMenu(WPARAM, LPARAM lParam) {
  // The words are widened as signed because screen coordinates can be negative on a monitor left
  // of or above the primary one: 0xFFF6 must become -10, not 65526.
  if (IChildActivation *activation = ChildActivation())
    activation->ShowContextMenu(this, CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
  return 0;
}

void CSystemMDIChildWnd::OnContextMenuCommand() {
  // A command carries no mouse position, so the menu opens at the centre of the focus window.
  // Without a focus window nothing opens.
  HWND focus = ::GetFocus();
  if (!focus) return;
  RECT box;
  ::GetWindowRect(focus, &box);
  const CPoint centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  char className[16] = "";
  ::GetClassNameA(focus, className, sizeof className);
  // An edit field shows its own menu at that point.
  if (strcasecmp(className, "Edit") == 0) {
    ::SendMessageA(focus, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(focus), MAKELPARAM(centre.x, centre.y));
    // Stopping here keeps the child's own menu from opening after the field's.
    return;
  }
  if (IChildActivation *activation = ChildActivation()) activation->ShowContextMenu(this, centre);
}

// ---- Painting ----

CRect CSystemMDIChildWnd::PaintRect() {
  // The window rectangle comes in screen coordinates and is turned into the parent's client
  // coordinates corner by corner. A window without a parent keeps screen coordinates.
  RECT box;
  ::GetWindowRect(m_hWnd, &box);
  if (HWND parent = ::GetParent(m_hWnd)) {
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    ::ScreenToClient(parent, &corners[0]);
    ::ScreenToClient(parent, &corners[1]);
    box = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  // Each edge is scaled and truncated by itself, so a size can differ from its own scaled value:
  // edges 1 and 4 at a factor of 0.5 become 0 and 2, a width of 2 where 3 scaled alone gives 1.
  return CRect(ScaledLength(box.left, m_horizontalFactor), ScaledLength(box.top, m_verticalFactor),
               ScaledLength(box.right, m_horizontalFactor), ScaledLength(box.bottom, m_verticalFactor));
}

CRect CSystemMDIChildWnd::ClientPaintRect() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // The client rectangle in the painting's units: x in fifteenths and y in
  // sixths of a point of 72 to the inch.
  const auto x = [this](int v) { return ScaledLength(static_cast<int>(v * 15.0L / 72.0L), m_horizontalFactor); };
  // Truncation happens twice, before and after the factor: a height of 150 gives 12.5, cut to 12,
  // and a factor of 2 then makes 24 rather than 25.
  const auto y = [this](int v) { return ScaledLength(static_cast<int>(v * 6.0L / 72.0L), m_verticalFactor); };
  return CRect(x(client.left), y(client.top), x(client.right), y(client.bottom));
}

// The stored rectangle is returned as it was given, without the factors; only the client rectangle
// is scaled.
CRect CSystemMDIChildWnd::PrintRect() { return m_useClientRect ? ClientPaintRect() : m_storedRect; }

void CSystemMDIChildWnd::SetPaintScaling(const RECT *rectangle, long double horizontal, long double vertical,
                                         int16_t extra, int32_t extraLong) {
  if (rectangle) {
    // The rectangle is copied, so the caller's need not outlive the call. A later null leaves this
    // copy in place but unused.
    m_storedRect = *rectangle;
    m_useClientRect = false;
  } else {
    m_useClientRect = true;
  }
  m_horizontalFactor = horizontal;
  m_verticalFactor = vertical;
  m_scalingExtra = extra;
  m_scalingExtraLong = extraLong;
  m_scalingSet = true;
}

// Only the flag is reset. The factors and the rectangle choice stay, and the rectangle methods go
// on using them until the next SetPaintScaling.
void CSystemMDIChildWnd::ClearPaintScaling() { m_scalingSet = false; }

void CSystemMDIChildWnd::PaintInto(CDC *, const RECT *, UINT) {}

void CSystemMDIChildWnd::DrawFrame(CDC *dc) {
  const CRect box = PaintRect();
  // The brush is created for this call and must be deleted after the frame is drawn, or each call
  // would leak a GDI handle.
  HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOWFRAME));
  ::FrameRect(dc->GetSafeHdc(), &box, brush);
  ::DeleteObject(brush);
}
