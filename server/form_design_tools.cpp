// The designer's dialogs and tools a designed form opens: custom component
// setup, an ActiveX control's properties, the forms inspector, the
// arrangement of the design workspace, and the procedure commands, which
// the form's procedure manager carries out.
#include <vector>

#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "objects/object_path.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_design_window.h"

namespace {

constexpr UINT kDesignActiveXPropertiesCommand = 2200, kDesignFormsInspectorCommand = 2212,
               kDesignArrangeCommand = 2260, kDesignFormsInspectorAgainCommand = 2331,
               kDesignComponentSetupCommand = 2553, kDesignNewProcedureCommand = 4350,
               kDesignLinkProcedureCommand = 4353, kDesignUnlinkEventsCommand = 4355;
// The window names no procedure of its own: the dialogs choose, starting
// from the manager's first.
constexpr int32_t kFirstProcedureIndex = 0;

void RestoreDesignToolWindow(HWND window) {
  if (::IsIconic(window) || ::IsZoomed(window)) ::ShowWindow(window, SW_RESTORE);
}

}  // namespace

void CDefFormWind::AttachProcedureManager(ISupports *manager) {
  if (manager) manager->AddRef();
  ISupports *old = m_procedureManager;
  m_procedureManager = manager;
  if (old) old->Release();
}

void CDefFormWind::OnDesignToolCommand(UINT id) {
  if (IsRunning()) return;
  auto *procedures = GetInterfaceAs<IProcedureManager>(m_procedureManager, IID_IProcedureManager);
  switch (id) {
    case kDesignActiveXPropertiesCommand:
      if (COrvikPanelObject *control = SingleSelectedControl(); control && control->Kind() == kControlActiveX)
        FormDesignerServices().ShowActiveXProperties(*control);
      break;
    case kDesignFormsInspectorCommand:
    case kDesignFormsInspectorAgainCommand: FormDesignerServices().ShowFormsInspector(*this); break;
    case kDesignArrangeCommand: ArrangeDesignWorkspace(); break;
    case kDesignComponentSetupCommand: FormDesignerServices().SetupCustomComponents(*this); break;
    // Without a procedure manager these do nothing.
    case kDesignNewProcedureCommand:
      if (procedures) procedures->NewProcedure();
      break;
    case kDesignLinkProcedureCommand:
      if (procedures) procedures->LinkProcedureToEvent(kFirstProcedureIndex);
      break;
    case kDesignUnlinkEventsCommand:
      if (procedures) procedures->UnlinkProcedure(kFirstProcedureIndex);
      break;
    default: break;
  }
}

void CDefFormWind::OnUpdateProcedureCommand(CCmdUI *pCmdUI) {
  // In both modes: a new procedure and linking are always offered;
  // unlinking is reached from the procedure editor instead.
  pCmdUI->Enable(pCmdUI->m_nID != kDesignUnlinkEventsCommand);
}

HWND CDefFormWind::PlaceDesignTool(FormDesignTool tool) {
  RECT proposed{};
  HWND window = FormDesignerServices().ToolWindowShowing(tool, ScriptObject(), proposed);
  if (!window) return nullptr;
  RestoreDesignToolWindow(window);
  ::MoveWindow(window, proposed.left, proposed.top, proposed.right - proposed.left, proposed.bottom - proposed.top,
               TRUE);
  return window;
}

void CDefFormWind::ArrangeDesignWorkspace() {
  if (!m_hWnd) return;
  RestoreDesignToolWindow(m_hWnd);
  // The restored window takes the form's own size again.
  Width(Width(0, 0), 1);
  Height(Height(0, 0), 1);
  HWND inspector = PlaceDesignTool(FormDesignTool::Inspector);
  HWND editor = PlaceDesignTool(FormDesignTool::CodeEditor);
  if (editor) ::InvalidateRect(editor, nullptr, TRUE);
  // The other windows of the workspace make room: each activated in turn
  // and minimised. The list is taken first, as activating reorders them.
  if (HWND client = GetFrameClientWindow()) {
    std::vector<HWND> others;
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      if (child != m_hWnd && child != inspector && child != editor && ::IsWindowVisible(child))
        others.push_back(child);
    for (HWND child : others) {
      if (!::IsWindow(child)) continue;
      ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
      ::ShowWindow(child, SW_MINIMIZE);
    }
  }
  Activate();
}
