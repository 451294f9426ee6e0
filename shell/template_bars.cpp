// The switching of bars, palettes and panes between templates.
#include "shell/template_bars.h"

#include "foundation/frame_window_handles.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "images/viewer/image_viewer_view.h"
#include "reports/engine/report_output_window.h"
#include "server/form_templates.h"
#include "shell/frame_window.h"
#include "shell/frames/frame_services.h"
#include "shell/system_tool_bars.h"

namespace {

constexpr UINT kToolBarControlId = 59392;
constexpr UINT kDockBarOfStyle[] = {59419, 59422, 59420, 59421};  // top, bottom, left, right
constexpr DWORD kAlignmentOfStyle[] = {CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                                       CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT, CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
                                       CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM};

CSystemDocTemplate *previousTemplate = nullptr;
constexpr UINT kChildPopupOffset = 1150;

CFrameWindow *MainFrame() { return dynamic_cast<CFrameWindow *>(CWnd::FromHandlePermanent(GetFrameWindow())); }

// The window a floating bar moves with: its floating frame.
HWND FloatingFrameOf(CControlBar *bar) {
  HWND window = bar->GetSafeHwnd();
  for (HWND parent = ::GetParent(window); parent && parent != GetFrameWindow(); parent = ::GetParent(window))
    window = parent;
  return window;
}

bool SetUpToolBar(CSystemToolBar *bar, CSystemDocTemplate *docTemplate, int i, CFrameWindow *frame) {
  const ToolBarDefinition &definition = docTemplate->m_definitions[i];
  if (!bar->GetSafeHwnd()) {
    const int style = bar->GetDockingStyle();
    if (!bar->Create(frame, WS_CHILD | kAlignmentOfStyle[style] | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, kToolBarControlId))
      return false;
    bar->EnableDocking(CBRS_ALIGN_ANY);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    RECT client{};
    ::GetWindowRect(frame->m_hWndMDIClient, &client);
    if (const std::optional<CRect> place = bar->GetPositionSetting()) {
      if (style == kDockFloating) frame->FloatControlBar(bar, place->TopLeft());
      else frame->DockControlBar(bar, kDockBarOfStyle[style], &*place);
    } else if (style == kDockFloating) {
      frame->FloatControlBar(bar, CPoint(client.left, client.top));
    } else if (CSystemToolBar *standard = GetStandardToolBar();
               i == 1 && standard->GetSafeHwnd() && !standard->IsFloating()) {
      frame->DockNextTo(bar, standard);
    } else {
      frame->DockControlBar(bar);
    }
  }
  bar->SetButtons(definition.buttons, definition.count);
  const char *title = LoadResString(definition.titleId);
  if (bar->IsFloating()) ::SetWindowTextA(FloatingFrameOf(bar), title);
  bar->SetWindowText(title);
  const bool large = LargeToolBarButtons();
  bar->SetSizes(large ? CSize(31, 29) : CSize(23, 21), large ? CSize(24, 23) : CSize(16, 15));
  if (!bar->LoadBitmap(definition.barId + (large ? 30 : 0))) return false;
  const DWORD barStyle = bar->GetBarStyle();
  bar->SetBarStyle(ToolBarTipsShown() ? barStyle | CBRS_TOOLTIPS : barStyle & ~CBRS_TOOLTIPS);
  return true;
}

void ShowControlBarOf(CControlBar *bar, bool show) {
  CFrameWindow *frame = MainFrame();
  if (!frame || !bar) return;
  if (show) frame->ShowControlBar(bar, TRUE, FALSE);
  else if (bar->GetSafeHwnd() && bar->IsWindowVisible()) frame->ShowControlBar(bar, FALSE, FALSE);
}

bool SameDefinition(const ToolBarDefinition &a, const ToolBarDefinition &b) {
  return a.buttons == b.buttons && a.count == b.count && a.barId == b.barId;
}

// The docking style a bar has now.
int DockingStyleOf(CControlBar *bar) {
  if (bar->IsFloating()) return kDockFloating;
  const DWORD style = bar->GetBarStyle();
  if (style & CBRS_ALIGN_BOTTOM) return kDockBottom;
  if (style & CBRS_ALIGN_LEFT) return kDockLeft;
  if (style & CBRS_ALIGN_RIGHT) return kDockRight;
  return kDockTop;
}

class TemplateActivation : public IChildActivation {
 public:
  void BeforeMenuUpdate(CMDIChildWnd *child, bool) override {
    if (CSystemDocTemplate *going = TemplateOf(child)) {
      SaveTemplateBarsVisible(going);
      SaveTemplateBarsPlace(going);
    }
  }
  void AfterMenuUpdate(CMDIChildWnd *child, bool active, bool replaced) override {
    CSystemDocTemplate *docTemplate = TemplateOf(child);
    if (!docTemplate) return;
    if (active) {
      ApplyTemplatePanes(docTemplate);
      ShowTemplateBars(docTemplate, true);
      ShowTemplatePalettes(docTemplate, true);
      previousTemplate = docTemplate;
      return;
    }
    previousTemplate = docTemplate;
    if (replaced) return;
    if (CSystemDocTemplate *generic = GenericDocTemplate()) {
      ApplyTemplatePanes(generic);
      ShowTemplateBars(generic, true);
      ShowTemplatePalettes(generic, true);
      previousTemplate = generic;
    }
  }
  void ShowContextMenu(CMDIChildWnd *child, CPoint point) override {
    CSystemDocTemplate *docTemplate = TemplateOf(child);
    if (docTemplate) TrackTemplatePopup(docTemplate->GetResourceID() + kChildPopupOffset, point, docTemplate);
  }

 private:
  static CSystemDocTemplate *TemplateOf(CMDIChildWnd *child) {
    CDocument *document = child ? child->GetActiveDocument() : nullptr;
    return document ? dynamic_cast<CSystemDocTemplate *>(document->GetDocTemplate()) : nullptr;
  }
};

TemplateActivation templateActivation;

}  // namespace

CSystemDocTemplate *PreviousDocTemplate() { return previousTemplate; }
void SetPreviousDocTemplate(CSystemDocTemplate *docTemplate) { previousTemplate = docTemplate; }

bool ShowTemplateToolBar(CSystemToolBar *bar, bool show, CSystemDocTemplate *docTemplate, int i) {
  CFrameWindow *frame = MainFrame();
  if (!bar || !frame) return false;
  if (!show) {
    ShowControlBarOf(bar, false);
    return true;
  }
  if (!SetUpToolBar(bar, docTemplate, i, frame)) return false;
  ::InvalidateRect(bar->GetSafeHwnd(), nullptr, TRUE);
  ShowControlBarOf(bar, true);
  return true;
}

void ShowTemplateBars(CSystemDocTemplate *docTemplate, bool onActivation) {
  for (int i = 0; i < 2; ++i) {
    CSystemToolBar *coming = i < docTemplate->m_definitionCount ? docTemplate->m_bars[i] : nullptr;
    if (!onActivation) {
      if (coming) ShowTemplateToolBar(coming, coming->GetVisibleSetting(), docTemplate, i);
      continue;
    }
    CSystemDocTemplate *previous = previousTemplate;
    CSystemToolBar *going = previous && i < previous->m_definitionCount ? previous->m_bars[i] : nullptr;
    if (coming && coming == going) {
      // The same bar: only new buttons or a new picture set it up again.
      if (!SameDefinition(docTemplate->m_definitions[i], previous->m_definitions[i]) && coming->GetVisibleSetting())
        ShowTemplateToolBar(coming, true, docTemplate, i);
      continue;
    }
    if (going) ShowTemplateToolBar(going, false, previous, i);
    if (coming && coming->GetVisibleSetting()) ShowTemplateToolBar(coming, true, docTemplate, i);
  }
}

void ShowTemplatePalettes(CSystemDocTemplate *docTemplate, bool onActivation) {
  for (int i = 0; i < 2; ++i) {
    CControlBar *coming = docTemplate->m_palettes[i];
    CControlBar *going = onActivation && previousTemplate ? previousTemplate->m_palettes[i] : nullptr;
    if (onActivation && coming == going) continue;
    if (going) ShowControlBarOf(going, false);
    if (coming) ShowControlBarOf(coming, true);
  }
}

void ApplyTemplatePanes(CSystemDocTemplate *docTemplate) {
  CFrameWindow *frame = MainFrame();
  if (!frame || !frame->m_wndStatusBar.GetSafeHwnd()) return;
  frame->m_wndStatusBar.SetIndicators(docTemplate->m_panes, docTemplate->m_paneCount);
  for (int i = 0; i < docTemplate->m_paneCount; ++i) frame->m_wndStatusBar.SetPaneText(i, "");
}

void ApplyActiveTemplatePanes() {
  if (CSystemDocTemplate *active = GetActiveDocTemplate()) ApplyTemplatePanes(active);
}

void SaveTemplateBarsVisible(CSystemDocTemplate *docTemplate) {
  for (int i = 0; i < docTemplate->m_definitionCount; ++i)
    if (CSystemToolBar *bar = docTemplate->m_bars[i]; bar && bar->GetSafeHwnd())
      bar->SetVisibleSetting(bar->IsWindowVisible());
}

void SaveTemplateBarsPlace(CSystemDocTemplate *docTemplate) {
  for (int i = 0; i < docTemplate->m_definitionCount; ++i) {
    CSystemToolBar *bar = docTemplate->m_bars[i];
    if (!bar || !bar->GetSafeHwnd()) continue;
    const int style = DockingStyleOf(bar);
    RECT place;
    ::GetWindowRect(style == kDockFloating ? FloatingFrameOf(bar) : bar->GetSafeHwnd(), &place);
    bar->SetDockingStyle(style);
    bar->SetPositionSetting(CRect(place));
  }
}

bool TrackTemplatePopup(UINT menuId, CPoint point, CSystemDocTemplate *docTemplate) {
  HMENU menu = ::LoadMenuA(ResourceModule(), MAKEINTRESOURCEA(menuId));
  if (!menu) return false;
  if (docTemplate) docTemplate->AdjustMenu(menu);
  if (HMENU popup = ::GetSubMenu(menu, 0))
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, GetFrameWindow(), nullptr);
  ::DestroyMenu(menu);
  return true;
}

void InstallTemplateActivation() { SetChildActivation(&templateActivation); }

void DestroyToolBars() {
  SetChildActivation(nullptr);
  previousTemplate = nullptr;
  DestroySystemToolBars();
  SetReportOutputTemplate(nullptr);
  SetImageViewerTemplate(nullptr);
  for (FormTemplateRole role :
       {FormTemplateRole::Designer, FormTemplateRole::TableRun, FormTemplateRole::QuickRun, FormTemplateRole::PlainRun})
    SetFormDocumentTemplate(role, nullptr);
  DeleteDocTemplates();
}
