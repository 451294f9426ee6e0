// The Script Pad's frame, view and separator bar: the frame's placement and
// the settings it leaves for the next start, the two panes built and laid
// out by the pad's geometry, the bar the mouse drags, and the collapse to
// the results pane around a program's run.
#include "shell/script_pad.h"

#include "forms/control_font.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/settings_store.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "shell/command_window.h"
#include "shell/doc_templates.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"
#include "shell/frames/template_classes.h"
#include "shell/script_pad_layout.h"
#include "shell/shell_state.h"

namespace {

// Runs the Script Pad window. OpenScriptPadWindow opens the document template, the frame records
// itself in scriptPadFrame while loading, and the view builds the command window, the results pane
// and the bar in its initial update. The view then holds the ratio, the pane position and the
// collapsed flag, and LayOut turns them into window positions, so a drag of the bar, a resize, a
// collapse and an expansion all pass through it. The bar finds the view as its parent window, the
// frame finds it as the command window's parent. Printing is handed on from the frame to the
// command window.
CDualPaneWnd *scriptPadFrame = nullptr;

constexpr DWORD kScriptPadFrameTitleBit = 0x8000;
constexpr DWORD kScriptPadPaneStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;

// The panes lose their sunken edge: the bar separates them.
void DropPaneClientEdge(HWND window) {
  // SWP_FRAMECHANGED makes Windows work out the non-client area again; without it the old edge
  // would stay until the next frame change. A handle without a permanent CWnd is left alone.
  if (CWnd *wnd = CWnd::FromHandlePermanent(window)) wnd->ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
}

// Gives the restored rectangle even while the frame is maximized or minimized, when its current
// window rectangle would be the wrong one to keep.
RECT PadNormalFrameRect(HWND frame) {
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement fails unless the length is filled in first.
  placement.length = sizeof placement;
  ::GetWindowPlacement(frame, &placement);
  return placement.rcNormalPosition;
}

}  // namespace

CDualPaneWnd *ScriptPadFrame() { return scriptPadFrame; }

CDualPaneView *GetScriptPadView() {
  CCommandWnd *input = CommandWindow();
  if (!input || !input->m_hWnd) return nullptr;
  // The cast also gives null when the command window's parent is some other kind of window.
  return dynamic_cast<CDualPaneView *>(CWnd::FromHandlePermanent(::GetParent(input->m_hWnd)));
}

// ---- the document and the frame -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDualPaneDoc, CDocument)
IMPLEMENT_DYNCREATE(CDualPaneWnd, CSystemMDIChildWnd)

BEGIN_MESSAGE_MAP(CDualPaneWnd, CSystemMDIChildWnd)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_MDIACTIVATE, OnPadActivate)
  ON_COMMAND(2029, OnPrintPad)
  ON_MESSAGE(WM_QUERYENDSESSION, OnPadQueryEndSession)
END_MESSAGE_MAP()

CDualPaneWnd::CDualPaneWnd() = default;

CDualPaneWnd::~CDualPaneWnd() {
  // Clears the pointer only if it still names this frame, so that the end of an older frame cannot
  // unregister a newer one.
  if (scriptPadFrame == this) scriptPadFrame = nullptr;
}

BOOL CDualPaneWnd::LoadFrame(UINT, DWORD dwDefaultStyle, CWnd *pParentWnd, CCreateContext *pContext) {
  SettingRect saved;
  ReadRectSetting(saved, "ScriptPad", "Position");
  RECT rectangle{saved.left, saved.top, saved.right, saved.bottom};
  // An empty or inverted rectangle counts as none saved, so a stored right edge equal to the left
  // one leads to the default placement.
  if (rectangle.right <= rectangle.left || rectangle.bottom <= rectangle.top) {
    RECT client{};
    CWnd *frame = pParentWnd ? pParentWnd : AfxGetMainWnd();
    // The default is measured in the MDI client area, where the child lives; the frame's own
    // client area serves only when there is no MDI client.
    if (auto *mdi = dynamic_cast<CMDIFrameWnd *>(frame); mdi && mdi->m_hWndMDIClient)
      ::GetClientRect(mdi->m_hWndMDIClient, &client);
    else if (frame)
      ::GetClientRect(frame->m_hWnd, &client);
    rectangle = DefaultScriptPadRect(client);
  }
  DWORD style = (dwDefaultStyle | WS_CLIPCHILDREN) & ~(WS_VISIBLE | kScriptPadFrameTitleBit);
  // Maximized is asked first and wins if both settings are on.
  if (ReadIntSetting("ScriptPad", "Maximized", 0))
    style |= WS_MAXIMIZE;
  else if (ReadIntSetting("ScriptPad", "Minimized", 0))
    style |= WS_MINIMIZE;
  m_strTitle = LoadResourceText(31258, 256).c_str();
  // Registered before Create, so that code running during the creation already finds the frame
  // through ScriptPadFrame.
  scriptPadFrame = this;
  // The base class's LoadFrame is not called here, so the menu and accelerators have to be taken
  // from the template by hand.
  if (auto *multi = dynamic_cast<CMultiDocTemplate *>(pContext ? pContext->m_pNewDocTemplate : nullptr)) {
    m_hMenuShared = multi->SharedMenu();
    m_hAccelShared = multi->m_hAccelTable;
  }
  return Create(nullptr, m_strTitle, style, rectangle, dynamic_cast<CMDIFrameWnd *>(pParentWnd), pContext);
}

void CDualPaneWnd::OnClose() {
  WriteIntSetting("ScriptPad", "Open", 1);
  // Both state flags are written before the view is expanded below, because Expand may minimize
  // the frame and so change the answers.
  WriteIntSetting("ScriptPad", "Maximized", ::IsZoomed(m_hWnd) ? 1 : 0);
  WriteIntSetting("ScriptPad", "Minimized", ::IsIconic(m_hWnd) ? 1 : 0);
  if (CDualPaneView *view = GetScriptPadView()) {
    // The rectangle kept is always the expanded one.
    if (ShellState().State() == kNormalDesktop) {
      // RestoreAfterRun gets the first chance to undo the collapse; the second test calls Expand
      // only if the view is still collapsed. Both must come before the rectangle is read, or the
      // shrunken one would be stored.
      if (view->IsCollapsed()) CCommandWnd::RestoreAfterRun(false);
      if (view->IsCollapsed()) view->Expand();
      const RECT normal = PadNormalFrameRect(m_hWnd);
      WriteRectSetting("ScriptPad", "Position", normal.left, normal.top, normal.right, normal.bottom);
    }
    // Kept as a whole percent, with the fraction cut off: a ratio of 0.25 is written as 25, and
    // StoredPaneRatio turns it back.
    WriteIntSetting("ScriptPad", "PaneRatio", static_cast<int>(view->Ratio() * 100.0f));
    WriteIntSetting("ScriptPad", "PanePosition", view->PanePosition());
  }
  // Comes last, since the code above still needs the frame's handle and its panes. The base
  // class's OnClose is not called.
  DestroyWindow();
}

// Tells the pane that stands for the pad about activation and deactivation alike, after the base
// class has handled the message. That is the results pane while collapsed, otherwise the input
// pane.
LRESULT CDualPaneWnd::OnPadActivate(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CSystemMDIChildWnd::OnMDIActivate(wParam, lParam);
  CDualPaneView *view = GetScriptPadView();
  if (!view) return result;
  // WM_MDIACTIVATE goes to the child losing activation as well as to the one gaining it; lParam
  // names the one gaining it.
  const bool activated = reinterpret_cast<HWND>(lParam) == m_hWnd;
  HWND pane = view->IsCollapsed() && view->ResultsPane() ? view->ResultsPane()->m_hWnd
                                                           : (view->InputPane() ? view->InputPane()->m_hWnd : nullptr);
  if (!pane) return result;
  ::SendMessageA(pane, kCommandWindowActivate, activated ? 1 : 0, 0);
  if (activated && ::IsWindowVisible(m_hWnd)) {
    ::ShowWindow(m_hWnd, SW_SHOW);
    CWnd *main = AfxGetMainWnd();
    // The focus moves only while the main window is the active one, since SetFocus would otherwise
    // activate it over another window of the program.
    if (main && ::GetActiveWindow() == main->m_hWnd) ::SetFocus(pane);
  }
  return result;
}

// Refreshes three fields of one member that serves every printing step, so the other fields keep
// what the command window left in them at the step before. The print dialog stays owned by info.
CPrintInfo &CDualPaneWnd::InputPrintInfo(CKXWPrintInfo *info) {
  inputPrintInfo_.m_pPD = info->printDialog.get();
  inputPrintInfo_.m_nCurPage = info->currentPage;
  inputPrintInfo_.m_bContinuePrinting = info->continuePrinting ? TRUE : FALSE;
  return inputPrintInfo_;
}

BOOL CDualPaneWnd::OnPreparePrinting(CKXWPrintInfo *info) {
  DWORD &flags = info->printDialog->m_pd.Flags;
  // The flags are changed before the base class receives info at the end. The selection bit is set
  // or cleared explicitly each time, so that no earlier value survives.
  flags |= PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES;
  CCommandWnd *input = CommandWindow();
  if (input && input->IsCursorInBlock())
    flags &= ~static_cast<DWORD>(PD_NOSELECTION);
  else
    flags |= PD_NOSELECTION;
  return CSystemMDIChildWnd::OnPreparePrinting(info);
}

void CDualPaneWnd::OnBeginPrinting(CDC *dc, CKXWPrintInfo *info) {
  if (CCommandWnd *input = CommandWindow()) input->BeginPrinting(dc, &InputPrintInfo(info));
}

void CDualPaneWnd::OnPrepareDC(CDC *dc, CKXWPrintInfo *info) {
  CCommandWnd *input = CommandWindow();
  if (!input) {
    // Without a command window there is nothing to print, and clearing this flag is how the print
    // loop is told to stop.
    info->continuePrinting = false;
    return;
  }
  CPrintInfo &inputInfo = InputPrintInfo(info);
  input->OnPrepareDC(dc, &inputInfo);
  // The command window ends the job in its own copy of the print info, so the answer has to be
  // carried back to the caller's.
  info->continuePrinting = inputInfo.m_bContinuePrinting != FALSE;
}

void CDualPaneWnd::OnPrint(CDC *dc, CKXWPrintInfo *info) {
  if (CCommandWnd *input = CommandWindow()) input->PrintPage(dc, &InputPrintInfo(info));
}

void CDualPaneWnd::OnEndPrinting(CDC *dc, CKXWPrintInfo *info) {
  if (CCommandWnd *input = CommandWindow()) input->EndPrinting(dc, &InputPrintInfo(info));
}

// ---- the separator bar ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSeparatorBarWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CSeparatorBarWnd::CSeparatorBarWnd(int16_t position) : orientation_(position) {
  // The cursor becomes part of the window class, which is why a change between stacked and
  // side-by-side panes needs a new bar and not just a new layout.
  cursor_ = ::LoadCursorA(nullptr, PanesStacked(position) ? IDC_SIZENS : IDC_SIZEWE);
  // CS_DBLCLKS is what lets the double-click message arrive at all, and the two redraw styles
  // repaint the lines over the full length after a resize.
  className_ = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, cursor_, nullptr, nullptr);
}

BOOL CSeparatorBarWnd::CreateBar(CWnd *view, bool visible) {
  // Created with an empty rectangle; the view's LayOut gives it its place and size.
  return Create(className_, "", WS_CHILD | (visible ? WS_VISIBLE : 0), RECT{0, 0, 0, 0}, view, 0);
}

void CSeparatorBarWnd::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // One colour for each pixel across the bar, so the count goes with kSeparatorBarSize: a thicker
  // bar would need more entries and a higher loop limit.
  const COLORREF lines[5] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128), RGB(192, 192, 192), RGB(0, 0, 0)};
  const bool stacked = PanesStacked(orientation_);
  for (int i = 0; i < 5; ++i) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, lines[i]);
    // The previous pen is kept to be selected back, because a pen must not be deleted while it is
    // selected into a device context.
    HGDIOBJ old = ::SelectObject(dc, pen);
    if (stacked) {
      ::MoveToEx(dc, client.left, i, nullptr);
      ::LineTo(dc, client.right, i);
    } else {
      ::MoveToEx(dc, i, client.top, nullptr);
      ::LineTo(dc, i, client.bottom);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
  ::EndPaint(m_hWnd, &paint);
}

// Holds back the panes' painting during a drag. A pane that painted over the inverted line would
// make the second inversion leave a mark instead of removing it.
void CSeparatorBarWnd::SetPanesRedraw(bool on) {
  auto *view = dynamic_cast<CDualPaneView *>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
  if (!view) return;
  if (view->InputPane()) ::SendMessageA(view->InputPane()->m_hWnd, WM_SETREDRAW, on ? 1 : 0, 0);
  if (view->ResultsPane()) ::SendMessageA(view->ResultsPane()->m_hWnd, WM_SETREDRAW, on ? 1 : 0, 0);
}

// A 2-pixel line across the view, drawn by inverting: drawn twice it is gone.
void CSeparatorBarWnd::DrawTrackingLine(POINT screen) {
  // The line belongs to the view, not the bar, so the point arrives in screen coordinates and is
  // converted to the view's here.
  HWND view = ::GetParent(m_hWnd);
  POINT point = screen;
  ::ScreenToClient(view, &point);
  RECT client{};
  ::GetClientRect(view, &client);
  HDC dc = ::GetDC(view);
  if (PanesStacked(orientation_))
    ::PatBlt(dc, 0, point.y, client.right, 2, DSTINVERT);
  else
    ::PatBlt(dc, point.x, 0, 2, client.bottom, DSTINVERT);
  ::ReleaseDC(view, dc);
}

// The capture keeps mouse messages coming after the pointer leaves the narrow bar. From here until
// the button is released one line is on the screen, and lastDragPoint_ says where.
void CSeparatorBarWnd::OnLButtonDown(UINT, CPoint point) {
  ::SetCapture(m_hWnd);
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  lastDragPoint_ = screen;
  dragging_ = true;
  SetPanesRedraw(false);
  DrawTrackingLine(screen);
}

void CSeparatorBarWnd::OnMouseMove(UINT, CPoint point) {
  if (!dragging_) return;
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  // Inverting at the old point erases the line before the new one is drawn; lastDragPoint_ must
  // then follow, or the next move would erase in the wrong place.
  DrawTrackingLine(lastDragPoint_);
  DrawTrackingLine(screen);
  lastDragPoint_ = screen;
}

void CSeparatorBarWnd::OnLButtonUp(UINT, CPoint point) {
  // The second release of a double-click ends here, because OnLButtonDblClk starts no drag.
  if (!dragging_) return;
  ::ReleaseCapture();
  dragging_ = false;
  // The line is erased before the panes may paint again.
  DrawTrackingLine(lastDragPoint_);
  SetPanesRedraw(true);
  auto *view = dynamic_cast<CDualPaneView *>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
  if (!view) return;
  const bool stacked = PanesStacked(orientation_);
  // The bar itself stays put during the drag, so the point in its own coordinates is the distance
  // to move: released 40 pixels above the bar's top edge, y is -40.
  const int offset = stacked ? point.y : point.x;
  if (offset == 0) return;
  RECT client{};
  ::GetClientRect(view->m_hWnd, &client);
  view->SetRatio(RatioAfterBarDrag(offset, stacked ? client.bottom : client.right, view->Ratio()));
  view->LayOut();
}

void CSeparatorBarWnd::OnLButtonDblClk(UINT, CPoint) {
  auto *view = dynamic_cast<CDualPaneView *>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
  if (!view) return;
  view->SetRatio(0.5f);
  view->LayOut();
}

// ---- the view --------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDualPaneView, CView)

BEGIN_MESSAGE_MAP(CDualPaneView, CView)
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CDualPaneView::CDualPaneView() : ratio_(StoredPaneRatio()), panePosition_(StoredPanePosition()) {}

// The view owns the bar object. Its window may already be gone with the view's, so the handle is
// tested before it is destroyed.
CDualPaneView::~CDualPaneView() {
  if (bar_) {
    if (bar_->m_hWnd) bar_->DestroyWindow();
    delete bar_;
  }
}

// Defined here and not in the header, where CAugmentedDisplayWindow is only declared and cannot be
// converted to its base class.
CDisplayWindow *CDualPaneView::ResultsPane() const { return results_; }

// Builds the two panes, then the bar, and lays them out once they exist. A pane whose window could
// not be made is deleted and its pointer stays null, which the view's other methods allow for.
void CDualPaneView::OnInitialUpdate() {
  const std::string title = LoadResourceText(31258, 256);
  auto *input = new CCommandWnd(kScriptPadPaneStyle, this, GetDocument(), title.c_str(), 0);
  if (input->m_hWnd) {
    input_ = input;
    DropPaneClientEdge(input->m_hWnd);
    input->InitCommandWindow();
    ::ShowWindow(input->m_hWnd, SW_SHOW);
  } else {
    delete input;
  }
  const std::string resultsTitle = LoadResourceText(31259, 256);
  const HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
  const HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kScriptPadTemplate));
  auto *results = new CAugmentedDisplayWindow(0, kScriptPadPaneStyle, this, resultsTitle.c_str(), false, -11, -22, -1,
                                              -2, 14, 58, ' ', DefaultDisplayColors(), nullptr, true, arrow, icon);
  if (results->m_hWnd) {
    results_ = results;
    SetConsoleOutputWindow(results);
    DropPaneClientEdge(results->m_hWnd);
    char font[151] = {};
    GetProfileText("ScriptPad", "ResultsPaneFont", "", font, sizeof font);
    // The font is looked up only when a font text was read; otherwise the pane keeps its own.
    ISupports *fontObject = font[0] ? results->GetFontObject() : nullptr;
    if (auto *props = fontObject ? static_cast<IFontProps *>(fontObject->GetInterface(IID_IFontProps)) : nullptr)
      props->SetFontText(font);
  } else {
    delete results;
  }
  MakeBar(false);
  ::ShowWindow(m_hWnd, SW_SHOW);
  LayOut();
  if (ReadIntSetting("ScriptPad", "Minimized", 0))
    if (CWnd *frame = GetParentFrame()) ::ShowWindow(frame->m_hWnd, SW_MINIMIZE);
  CView::OnInitialUpdate();
}

// Replaces the bar. The old one goes first, so if the new window cannot be made bar_ stays null
// and the pad runs without a bar.
void CDualPaneView::MakeBar(bool topOfZOrder) {
  if (bar_) {
    if (bar_->m_hWnd) bar_->DestroyWindow();
    delete bar_;
    bar_ = nullptr;
  }
  auto *bar = new CSeparatorBarWnd(panePosition_);
  if (!bar->CreateBar(this, true)) {
    delete bar;
    return;
  }
  bar_ = bar;
  if (topOfZOrder) ::SetWindowPos(bar->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CDualPaneView::SetPanePosition(int16_t position) {
  const int16_t old = panePosition_;
  panePosition_ = position;
  // Going from 0 to 1 only swaps the panes and keeps the bar; going from 0 to 2 turns the split,
  // and the bar's cursor and line direction are fixed when it is constructed. MakeBar reads
  // panePosition_, so that is set beforehand.
  if (PanesStacked(old) != PanesStacked(position)) MakeBar(true);
  LayOut();
}

void CDualPaneView::LayOut() {
  if (!m_hWnd) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const ScriptPadPanes panes = LayOutScriptPad(client.right, client.bottom, panePosition_, ratio_, collapsed_);
  // For a position without a layout the windows stay where they are.
  if (!panes.placed) return;
  HDWP batch = ::BeginDeferWindowPos(3);
  // DeferWindowPos may return a different handle, so batch is replaced each time. After a failure
  // it is null, the remaining windows are skipped and EndDeferWindowPos is not called.
  auto place = [&batch](HWND window, const RECT &r) {
    if (window && batch)
      batch = ::DeferWindowPos(batch, window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               SWP_NOZORDER | SWP_SHOWWINDOW);
  };
  if (results_) place(results_->m_hWnd, panes.results);
  // While collapsed the input pane and the bar must be left out, because SWP_SHOWWINDOW would
  // bring them back into view.
  if (panes.split) {
    if (input_) place(input_->m_hWnd, panes.input);
    if (bar_) place(bar_->m_hWnd, panes.bar);
  }
  if (batch) ::EndDeferWindowPos(batch);
}

void CDualPaneView::OnSize(UINT type, int, int) {
  // A minimized frame offers no useful client area, so the layout waits until it is restored.
  if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) LayOut();
}

HWND CDualPaneView::FocusPane() const {
  if (collapsed_) return results_ ? results_->m_hWnd : nullptr;
  return input_ ? input_->m_hWnd : nullptr;
}

void CDualPaneView::OnSetFocus(CWnd *) {
  if (HWND pane = FocusPane()) ::SetFocus(pane);
}

// The view's own routing comes first, then only the pane whose window has the focus; if neither
// pane has it, the command is reported as unhandled.
BOOL CDualPaneView::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  if (CView::OnCmdMsg(nMessage, nID, nCode, pExtra)) return TRUE;
  HWND focus = ::GetFocus();
  if (input_ && focus == input_->m_hWnd) return input_->OnCmdMsg(nMessage, nID, nCode, pExtra);
  if (results_ && focus == results_->m_hWnd) return results_->OnCmdMsg(nMessage, nID, nCode, pExtra);
  return FALSE;
}

// Hides the input pane and the bar and shrinks the frame around the results. The frame's state and
// rectangle, and the input pane's size, are taken before anything changes, since Expand and the
// shrinking depend on them.
void CDualPaneView::Collapse() {
  if (collapsed_) return;
  CWnd *frame = GetParentFrame();
  HWND frameWindow = frame ? frame->m_hWnd : nullptr;
  frameWasMinimized_ = frameWindow && ::IsIconic(frameWindow);
  if (frameWindow) savedFrameRect_ = PadNormalFrameRect(frameWindow);
  RECT input{};
  if (input_) {
    ::GetWindowRect(input_->m_hWnd, &input);
    ::ShowWindow(input_->m_hWnd, SW_HIDE);
  }
  if (bar_ && bar_->m_hWnd) ::ShowWindow(bar_->m_hWnd, SW_HIDE);
  // Set before the frame is resized: the resize reaches OnSize, and a split layout there would
  // show the hidden windows again.
  collapsed_ = true;
  // A maximized frame keeps its size, and the results pane fills it.
  if (frameWindow && !::IsZoomed(frameWindow)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(frameWindow, &placement);
    placement.rcNormalPosition = CollapsedScriptPadRect(placement.rcNormalPosition, input.right - input.left,
                                                        input.bottom - input.top, panePosition_);
    ::SetWindowPlacement(frameWindow, &placement);
  }
  // Needed even if the frame was not resized, as when it is maximized and no size message comes.
  LayOut();
}

void CDualPaneView::Expand() {
  if (!collapsed_) return;
  CWnd *frame = GetParentFrame();
  HWND frameWindow = frame ? frame->m_hWnd : nullptr;
  // A frame that was minimized at the collapse and restored since goes back to minimized; the test
  // below then sees it as iconic.
  if (frameWindow && frameWasMinimized_ && !::IsIconic(frameWindow)) ::ShowWindow(frameWindow, SW_MINIMIZE);
  if (input_) ::ShowWindow(input_->m_hWnd, SW_SHOW);
  if (bar_ && bar_->m_hWnd) ::ShowWindow(bar_->m_hWnd, SW_SHOW);
  // Cleared before the frame grows, so that a layout caused by the resize already places both
  // panes and the bar.
  collapsed_ = false;
  if (frameWindow) {
    // For a maximized or minimized frame only the normal rectangle is put back, which keeps its
    // state; SetWindowPos would act on the window as it now stands.
    if (::IsZoomed(frameWindow) || ::IsIconic(frameWindow)) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      ::GetWindowPlacement(frameWindow, &placement);
      placement.rcNormalPosition = savedFrameRect_;
      ::SetWindowPlacement(frameWindow, &placement);
    } else {
      ::SetWindowPos(frameWindow, nullptr, savedFrameRect_.left, savedFrameRect_.top,
                     savedFrameRect_.right - savedFrameRect_.left, savedFrameRect_.bottom - savedFrameRect_.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
  }
  LayOut();
  if (input_) ::SendMessageA(input_->m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  if (results_) ::SendMessageA(results_->m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

// ---- opening ---------------------------------------------------------------------------------------------

void RegisterScriptPadClasses() {
  // The names are plain strings, so renaming a class does not change them; they must match the
  // names the document templates ask for.
  RegisterTemplateClass("CDualPaneDoc", RUNTIME_CLASS(CDualPaneDoc));
  RegisterTemplateClass("CDualPaneWnd", RUNTIME_CLASS(CDualPaneWnd));
  RegisterTemplateClass("CDualPaneView", RUNTIME_CLASS(CDualPaneView));
}

bool OpenScriptPadWindow() {
  // One pad at a time: an open one is brought forward instead of a second being made.
  if (CDualPaneWnd *frame = ScriptPadFrame()) {
    frame->MDIActivate();
    return true;
  }
  CSystemDocTemplate *docTemplate = FindDocTemplate(kScriptPadTemplate);
  if (!docTemplate) return false;
  // Success takes both a document and a registered frame, which LoadFrame provides.
  return docTemplate->OpenDocumentFile(nullptr) != nullptr && ScriptPadFrame() != nullptr;
}
