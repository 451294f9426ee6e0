// A form window's two modes: the mode commands, running a designed form
// from its saved file, laying the designer's overlay over a window or
// reopening a running form's file in the designer, and what the design
// surface does while the overlay lies over it (the selection shown in the
// inspector, repaints after selection changes, the view's room for the
// rulers).
#include <string>

#include "data/engine/work_area_context.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/current_directory.h"
#include "foundation/dispatch.h"
#include "foundation/file_name_manager.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "foundation/setting_keys.h"
#include "foundation/source_string.h"
#include "objects/class_descriptor.h"
#include "objects/enum_props.h"
#include "objects/procedure_service.h"
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/supports.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/command_strings.h"
#include "script/vm/schedule_koral.h"
#include "server/form_aggregate.h"
#include "server/form_brushes.h"
#include "server/form_design_grid.h"
#include "server/form_design_window.h"

namespace {

constexpr uint32_t kModeCommandRun = 2561;
constexpr uint32_t kModeCommandDesign = 2562;
constexpr uint32_t kModeCommandLeaveOrder = 2563;
constexpr uint32_t kModeCommandEnterOrder = 2564;
constexpr uint32_t kModeCommandDesignInPlace = 2565;
// The command that runs a form file, and the refusal of a file that
// declares no class.
constexpr UINT kRunFormCommandId = 35130;
constexpr UINT kNoFormClassId = 32186;
constexpr int kLongestModeText = 255;
// The view's room for the rulers.
constexpr int32_t kRulerRoom = 20;
// Off-screen windows are parked this far out.
constexpr LONG kParkedOffset = 2000;

// A file that exists and declares no class is not designed.
bool FileDeclaresNoClass(const std::string &fileName) {
  return !fileName.empty() && FileExists(fileName.c_str()) &&
         GetProcedureService().CountFileClasses(fileName.c_str(), nullptr) == 0;
}

// Whether a member of the parent that its source keeps holds the control;
// computed properties that only answer a control (the first, the active
// one) are never written and do not count.
bool MemberOfParentHolds(ISupports *parent, COrvikPanelObject &control) {
  auto *bag = GetInterfaceAs<IBDispatch>(parent, IID_IBDispatch);
  ISupports *enumerator = bag ? bag->NewEnumerator() : nullptr;
  auto *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  bool held = false;
  for (int more = members ? members->GoFirst() : 0; more && !members->AtEnd() && !held; members->Skip(1)) {
    if (members->GetFlags() & kPropNeverStreamed) continue;
    ScopedCell value;
    members->GetValue(*value);
    held = value->tag == TAG_OBJECT &&
           GetInterfaceAs<COrvikPanelObject>(CVar::GetObject(*value), IID_COrvikPanelObject) == &control;
  }
  if (enumerator) enumerator->Release();
  return held;
}

// The script task queue held while a form changes mode, so that no queued
// task runs between the design window's close and the run; released again
// afterwards when it was running.
class FormModeSwitchTaskHold {
 public:
  FormModeSwitchTaskHold() : m_tasks(GetTaskQueue()), m_wasRunning(m_tasks && m_tasks->IsRunning()) {
    if (m_tasks) m_tasks->Pause();
  }
  ~FormModeSwitchTaskHold() {
    if (m_wasRunning) m_tasks->Resume();
  }
  FormModeSwitchTaskHold(const FormModeSwitchTaskHold &) = delete;
  FormModeSwitchTaskHold &operator=(const FormModeSwitchTaskHold &) = delete;

 private:
  IKoralSchedule *m_tasks;
  bool m_wasRunning;
};

}  // namespace

int32_t CDefFormWind::OnModeCommand(uint32_t command) {
  int32_t handled = 0;
  switch (command) {
    case kModeCommandRun: handled = IsRunning() ? 1 : RunForm(); break;
    case kModeCommandDesign:
      if (!IsRunning()) break;
      // A file another window holds (an editor, a designer) is refused.
      if (!m_fileName.empty()) GetFileNameManager()->CheckNotRegistered(m_fileName.c_str());
      handled = DesignForm(false);
      m_modified = false;
      break;
    case kModeCommandLeaveOrder:
    case kModeCommandEnterOrder:
      if (m_overlay && m_overlay->ControlOrderMode() != (command == kModeCommandEnterOrder))
        m_overlay->SetControlOrderMode(command == kModeCommandEnterOrder);
      handled = 1;
      break;
    case kModeCommandDesignInPlace:
      handled = DesignForm(true);
      m_modified = false;
      break;
    default: break;
  }
  if (!handled) UpdateTitle();
  return handled;
}

int32_t CDefFormWind::RunForm() {
  CWaitCursor wait;
  FormModeSwitchTaskHold tasksHeld;
  if (!FormDesignerServices().Save(*this)) return 0;
  if (m_untitled) {
    SetRunMode(false);
    return 1;
  }
  const std::string fileName = m_fileName;
  const std::string format = LoadResourceText(kRunFormCommandId, kLongestModeText);
  std::string command(format.size() + fileName.size() * 2 + 8, '\0');
  command.resize(static_cast<size_t>(std::snprintf(command.data(), command.size(), format.c_str(),
                                                   EscapeSourceString(fileName).c_str())));
  const int32_t session = Session();
  CloseDesignWindow();
  const int32_t previous = SwitchSession(session);
  RunCommandString(command.c_str());
  VisitSession(previous, false);
  return 1;
}

int32_t CDefFormWind::DesignForm(bool inPlace) {
  CWaitCursor wait;
  if (!m_untitled && FileDeclaresNoClass(m_fileName)) {
    ShowErrorBox(LoadResourceText(kNoFormClassId, kLongestModeText), m_hWnd);
    return 1;
  }
  if (inPlace) {
    if (!m_overlay) {
      m_overlay = FormDesignerServices().NewOverlay(*this);
      SetRunMode(false);
    }
    m_overlay->RepaintSelection();
    RefreshInspector();
    m_modified = false;
    return 0;
  }
  const bool wasUntitled = m_untitled;
  if (wasUntitled) {
    // The source the save writes holds the controls its members hold: a
    // control made at the prompt and held by no property of its parent
    // would be lost.
    for (int32_t index = 0; index < GetControlCount(); ++index) {
      COrvikPanelObject *control = GetControl(index);
      IControlContainer *parent = control ? control->Container() : nullptr;
      if (parent && !MemberOfParentHolds(parent->GetObjectOfView(), *control)) control->RegisterInForm();
    }
    if (!FormDesignerServices().Save(*this)) return 1;
  }
  if (m_untitled) return 1;
  const std::string fileName = m_fileName;
  if (wasUntitled) GetFileNameManager()->Release(fileName.c_str());
  const int32_t session = Session();
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
  CloseWindow(0, false);
  const int32_t previous = SwitchSession(session);
  FormDesignerServices().OpenFormDesigner(fileName, 0);
  VisitSession(previous, false);
  return 1;
}

void CDefFormWind::ShowSelectionInInspector(bool wholeForm) {
  if (IsRunning()) return;
  ISupports *shown = m_overlay && m_overlay->HasSelection() ? m_overlay->SelectionObject()
                                                          : (wholeForm ? ScriptObject() : nullptr);
  FormDesignerServices().ShowInInspector(shown);
  if (m_notify) m_notify->Notify(0);
}

void CDefFormWind::EnsureDesigner() {
  if (IsRunning()) return;
  if (!m_overlay) {
    m_overlay = FormDesignerServices().NewOverlay(*this);
    return;
  }
  RECT client{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  RepaintDesignRect(client, client, true);
}

void CDefFormWind::RepaintDesignRect(const RECT &before, const RECT &after, bool force) {
  if (IsRunning() || !m_overlay) return;
  if (!force && EqualRect(&before, &after)) return;
  for (int32_t index = 0; index < GetControlCount(); ++index) {
    COrvikPanelObject *control = GetControl(index);
    if (!control) continue;
    HWND window = control->Window();
    if (window && ::IsWindowVisible(window)) {
      RECT area{};
      ::GetWindowRect(window, &area);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT *>(&area), 2);
      RECT touched{};
      if (!IntersectRect(&touched, &area, &before)) continue;
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      m_overlay->InvalidateArea(area);
    } else if (!window && (control->Kind() == kControlLine || control->Kind() == kControlShape) && m_hWnd) {
      // Drawn by the form itself.
      RECT area{};
      control->GetRect(area);
      ::InvalidateRect(SurfaceWindow(), &area, TRUE);
    }
  }
  m_overlay->InvalidateArea(after);
  m_overlay->UpdateNow();
}

// The icon that shows a data object on the form; null for none.
COrvikPanelObject *CDefFormWind::CompanionOf(ISupports *object) {
  for (int32_t index = 0; index < GetControlCount(); ++index) {
    COrvikPanelObject *control = GetControl(index);
    if (control && control->Kind() == kControlCompanion && control->ScriptFace() == object) return control;
  }
  return nullptr;
}

void CDefFormWind::SelectObjectControl(ISupports *object) {
  if (!object || IsRunning() || !m_overlay) return;
  auto *control = GetInterfaceAs<COrvikPanelObject>(object, IID_COrvikPanelObject);
  // A data object is selected through the icon that shows it.
  if (!control && GetInterfaceAs<void>(object, IID_CCompanionPositionObject)) control = CompanionOf(object);
  const bool isThisForm = GetInterfaceAs<CDefWind>(object, IID_CDefWind) == this;
  if (!isThisForm && (!control || FindControlIndex(control) < 0)) return;
  m_overlay->ClearSelection();
  if (control) {
    if (control->PageNo() > 0) Aggregate().PageNo(control->PageNo(), 1);
    control->SetFlag(kControlSelected, true);
    m_overlay->Select(*control);
    if (HWND window = control->Window()) InvalidateRect(window, nullptr, TRUE);
  }
  EnsureDesigner();
  RefreshInspector();
}

void CDefFormWind::RefreshDesignSelection() {
  if (!m_overlay) return;
  m_overlay->RedrawSelectionFrames();
  m_overlay->RepaintSelection();
}

void CDefFormWind::ReleaseObjectControl(ISupports *object) {
  for (int32_t index = 0; index < GetControlCount(); ++index) {
    COrvikPanelObject *control = GetControl(index);
    if (!control || control->ScriptFace() != object) continue;
    control->Aggregate().ReleaseControl();
    return;
  }
}

POINT CDefFormWind::GetViewOrigin() const {
  return !IsRunning() && GetFormDesignerShowRuler() ? POINT{kRulerRoom, kRulerRoom} : POINT{0, 0};
}

int32_t CDefFormWind::PostCommand(WPARAM wParam, LPARAM lParam) {
  if (m_hWnd) PostMessageA(m_hWnd, WM_COMMAND, wParam, lParam);
  return 0;
}

int32_t CDefFormWind::MenuCommand(uint32_t command) {
  if (MenuInitAllowed()) return 1;
  RunMenuCommand(static_cast<int32_t>(command));
  return 0;
}

BOOL CDefFormWind::MenuInitAllowed() { return !IsRunning() || !RootMenu(); }

void CDefFormWind::Activate() {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (parent && IsMdi()) SendMessageA(parent, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CDefFormWind::ScreenRectangle(RECT &rectangle) {
  rectangle = RECT{};
  if (m_hWnd) ::GetWindowRect(m_hWnd, &rectangle);
  if (rectangle.left >= kParkedOffset || rectangle.top >= kParkedOffset || rectangle.right >= kParkedOffset ||
      rectangle.bottom >= kParkedOffset)
    OffsetRect(&rectangle, -kParkedOffset, -kParkedOffset);
}

void CDefFormWind::PaintCells(CDC *dc, HFONT font, const RECT &client, const RECT &update, int32_t horizontalOffset,
                              int32_t verticalOffset) {
  // The view paints the surface; only a form without one paints it here.
  if (m_view && m_view->m_hWnd) return;
  CDefWind::PaintCells(dc, font, client, IsRectEmpty(&update) ? client : update, horizontalOffset, verticalOffset);
}

void CDefFormWind::PaintFormSurface(HDC dc, const RECT &region) {
  CDefWind::PaintFormSurface(dc, region);
  if (IsRunning() || !m_overlay || !GetFormDesignerShowGrid()) return;
  DrawDesignGrid(dc, region, m_overlay->GridSteps(), GetScrollX() != 0, GetScrollY() != 0, BackgroundColor());
}
