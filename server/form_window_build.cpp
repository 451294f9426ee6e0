// The form window between open and close: its control windows built with
// the focus given to the first control that takes it, its size fitted to
// the controls and its place centred on request, and the teardown that
// saves the controls' edits and records before the windows go.
#include <algorithm>
#include <string>
#include <vector>

#include "data/engine/work_areas.h"
#include "forms/panel_object.h"
#include "forms/push_button.h"
#include "forms/radio_button.h"
#include "forms/vbx_form_hooks.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_mode.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/message_map.h"
#include "platform/vbx/vbx_host.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_aggregate.h"
#include "server/form_brushes.h"
#include "server/form_pending_error.h"
#include "server/form_window.h"

namespace {

// The windows are built while the form is on page 255, where only that
// page's controls show; the page coming back shows its own.
constexpr int32_t kPageWhileBuilding = 255;
constexpr UINT kComboShowDropDown = 0x014F;  // CB_SHOWDROPDOWN

// HTML texts, lines and shapes, and the kinds that only show a value, never
// hold the focus.
bool BuildTakesFocusKind(const COrvikPanelObject &control) {
  const int32_t kind = control.Kind();
  return kind != 12 && kind != kControlHtml && kind != kControlLine && kind != kControlShape && !control.IsDisplayOnly();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDefWind, CDisplayWindow)
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
  ON_MESSAGE(WM_CTLCOLORMSGBOX, OnControlColorMessage)
  ON_MESSAGE(WM_CTLCOLOREDIT, OnControlColorMessage)
  ON_MESSAGE(WM_CTLCOLORLISTBOX, OnControlColorMessage)
  ON_MESSAGE(WM_CTLCOLORBTN, OnControlColorMessage)
  ON_MESSAGE(WM_CTLCOLORSTATIC, OnControlColorMessage)
  ON_MESSAGE(WM_LBUTTONDOWN, OnFormLeftDown)
  ON_MESSAGE(WM_LBUTTONUP, OnFormLeftUp)
  ON_MESSAGE(WM_MOUSEMOVE, OnFormMouseMove)
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnFormLeftDouble)
  ON_MESSAGE(WM_RBUTTONDOWN, OnFormRightDown)
  ON_MESSAGE(WM_RBUTTONUP, OnFormRightUp)
  ON_MESSAGE(WM_RBUTTONDBLCLK, OnFormRightDouble)
  ON_MESSAGE(WM_MBUTTONDOWN, OnFormMiddleDown)
  ON_MESSAGE(WM_MBUTTONUP, OnFormMiddleUp)
  ON_MESSAGE(WM_MBUTTONDBLCLK, OnFormMiddleDouble)
  ON_MESSAGE(WM_MENUCHAR, OnMenuCharMessage)
  ON_MESSAGE(WM_INITMENU, OnInitMenuMessage)
  ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMessage)
  ON_MESSAGE(WM_ENTERIDLE, OnEnterIdleMessage)
  ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
  ON_MESSAGE(WM_SETFOCUS, OnSetFocusMessage)
  ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSessionMessage)
  ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLeftDownMessage)
  ON_MESSAGE(5044, OnCloseDropDownsMessage)
  ON_MESSAGE(VBX_EVENT_MESSAGE, OnVbxEventReport)
  ON_MESSAGE(3024, OnMayLeaveRecord)
  ON_MESSAGE(3025, OnRecordMoved)
  ON_MESSAGE(3027, OnRecordWritten)
  ON_MESSAGE(3030, OnTableClosing)
  ON_MESSAGE(3035, OnRecordReread)
  ON_MESSAGE(3038, OnCurrentValueChanged)
  ON_MESSAGE(WM_ACTIVATE, OnActivateMessage)
  ON_MESSAGE(WM_MDIACTIVATE, OnMdiActivateMessage)
  ON_MESSAGE(WM_NCACTIVATE, OnNcActivateMessage)
  ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivateMessage)
  ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChangingMessage)
  ON_MESSAGE(WM_ICONERASEBKGND, OnIconEraseBackgroundMessage)
  ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChangeMessage)
  ON_MESSAGE(kRaisePendingFormError, OnRaisePendingErrorMessage)
  ON_MESSAGE(WM_VSCROLL, OnFormVerticalScroll)
  ON_MESSAGE(WM_NCHITTEST, OnHitTestMessage)
  ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDownMessage)
  ON_MESSAGE(WM_HSCROLL, OnFormHorizontalScroll)
  ON_COMMAND(3135, OnFirstRowCommand)
  ON_COMMAND(3136, OnLastRowCommand)
  ON_COMMAND(3132, OnNextRowCommand)
  ON_COMMAND(3134, OnNextRowCommand)
  ON_COMMAND(3131, OnPreviousRowCommand)
  ON_COMMAND(3133, OnPreviousRowCommand)
  ON_COMMAND(3110, OnAddRowCommand)
  ON_COMMAND(3109, OnEditRowCommand)
  ON_COMMAND(2024, OnSaveRowCommand)
  ON_COMMAND(2026, OnAbandonRowCommand)
  ON_COMMAND(3111, OnDeleteRowCommand)
  ON_COMMAND(3112, OnLockRowCommand)
  ON_COMMAND(3140, OnRequeryCommand)
  ON_COMMAND(2155, OnLocateCommand)
  ON_COMMAND(2156, OnFilterCommand)
  ON_COMMAND(2157, OnClearFilterCommand)
  ON_COMMAND_RANGE(2151, 2152, OnTableDialogCommand)
  ON_COMMAND_RANGE(2172, 2172, OnTableDialogCommand)
  ON_COMMAND_RANGE(2182, 2182, OnTableDialogCommand)
  ON_COMMAND_RANGE(2184, 2185, OnTableDialogCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2151, 2152, OnUpdateTableDialogCommand)
  ON_UPDATE_COMMAND_UI(2172, OnUpdateTableDialogCommand)
  ON_UPDATE_COMMAND_UI(2182, OnUpdateTableDialogCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2184, 2185, OnUpdateTableDialogCommand)
  ON_UPDATE_COMMAND_UI_RANGE(3131, 3136, OnUpdateRowMoveCommand)
  ON_UPDATE_COMMAND_UI(3110, OnUpdateAddRowCommand)
  ON_UPDATE_COMMAND_UI(3109, OnUpdateEditRowCommand)
  ON_UPDATE_COMMAND_UI(2024, OnUpdateSaveRowCommand)
  ON_UPDATE_COMMAND_UI(2026, OnUpdateAbandonRowCommand)
  ON_UPDATE_COMMAND_UI(3111, OnUpdateDeleteRowCommand)
  ON_UPDATE_COMMAND_UI(3112, OnUpdateLockRowCommand)
  ON_UPDATE_COMMAND_UI(3140, OnUpdateRequeryCommand)
  ON_UPDATE_COMMAND_UI(2161, OnUpdateTableDriverCommand)
  ON_UPDATE_COMMAND_UI(2174, OnUpdateDisabledCommand)
  ON_UPDATE_COMMAND_UI(57638, OnUpdateDisabledCommand)
  ON_UPDATE_COMMAND_UI(57856, OnUpdateDisabledCommand)
  ON_UPDATE_COMMAND_UI(57857, OnUpdateDisabledCommand)
  ON_UPDATE_COMMAND_UI(2098, OnUpdateDisabledCommand)
  ON_UPDATE_COMMAND_UI(2162, OnUpdateLeftCommand)
  ON_UPDATE_COMMAND_UI(2173, OnUpdateLeftCommand)
  ON_UPDATE_COMMAND_UI(2175, OnUpdateLeftCommand)
  ON_UPDATE_COMMAND_UI(2183, OnUpdateLeftCommand)
  ON_UPDATE_COMMAND_UI(3113, OnUpdateLeftCommand)
  ON_UPDATE_COMMAND_UI(3130, OnUpdateLeftCommand)
  ON_UPDATE_COMMAND_UI(2155, OnUpdateLocateCommand)
  ON_UPDATE_COMMAND_UI(2156, OnUpdateFilterCommand)
  ON_UPDATE_COMMAND_UI(2157, OnUpdateClearFilterCommand)
  ON_UPDATE_COMMAND_UI(30012, OnUpdateRowStatePane)
  ON_MESSAGE(WM_MEASUREITEM, OnMeasureItemMessage)
  ON_MESSAGE(WM_DRAWITEM, OnDrawItemMessage)
  ON_MESSAGE(WM_VKEYTOITEM, OnVKeyToItemMessage)
END_MESSAGE_MAP()

LRESULT CDefWind::OnHitTestMessage(WPARAM, LPARAM) {
  const LRESULT hit = Default();
  // A running form that may not be moved is not dragged by its caption:
  // the caption counts as the client area.
  if (hit == HTCAPTION && m_runMode && !(m_options & kFormOptionMoveable)) return HTCLIENT;
  return hit;
}

LRESULT CDefWind::OnSysKeyDownMessage(WPARAM, LPARAM) {
  // A system key (a menu's, a window command's) ends a drag the mouse
  // holds first.
  if (::GetCapture()) ::ReleaseCapture();
  return Default();
}

LRESULT CDefWind::OnSetCursorMessage(WPARAM wParam, LPARAM lParam) {
  // The form's pointer over its own client area; the frame keeps its own.
  const auto over = reinterpret_cast<HWND>(wParam);
  if (LOWORD(lParam) != HTCLIENT || (over != m_hWnd && over != SurfaceWindow())) return Default();
  ::SetCursor(m_cursor);
  return TRUE;
}

bool CDefWind::ControlTakesFocus(COrvikPanelObject *control) {
  if (!control || !BuildTakesFocusKind(*control) || !control->HasFlag(kControlEnabled)) return false;
  HWND window = ControlWindowHandle(control);
  return window && ::IsWindowEnabled(window) && ::IsWindowVisible(window);
}

bool CDefWind::BuildCountsForFocus(COrvikPanelObject *control) {
  if (!ControlTakesFocus(control)) return false;
  // A group without a checked radio gives none of its buttons the focus; a
  // speed-bar button never takes it.
  if (auto *radio = dynamic_cast<COrvikRadioButton *>(control)) return radio->FindCheckedInGroup() >= 0;
  if (auto *button = dynamic_cast<COrvikButton *>(control)) return !button->IsSpeedBar();
  return true;
}

void CDefWind::BuildControlWindows() {
  const int32_t page = m_aggregate->GetPageNo();
  m_aggregate->PageNo(kPageWhileBuilding, 1);
  m_buildingControls = true;
  int32_t focusable = 0;
  // The first error a control's window left for later (a login it waits
  // for): the other windows are built before it is raised.
  uint16_t pendingNumber = 0;
  std::string pendingText;
  HCURSOR cursorBefore = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  const VbxFormBatch vbxBatch(*this, m_hWnd);
  try {
    // No error dialog while the windows are built: an error ends only the
    // control's own creation, before anything of the running script's
    // stack is given up.
    RuntimeModeScope errorsKept;
    uint8_t *flags = errorsKept.flags();
    flags[0] = static_cast<uint8_t>((flags[0] & ~kModeNestedEvaluation) | kModeEndRunOnError);
    flags[1] &= static_cast<uint8_t>(~(kModeToolEvaluation | kModeModalDialogRun));
    for (int32_t i = 0; i < GetControlCount() && !m_closedDuringOpen; ++i) {
      COrvikPanelObject *control = GetControl(i);
      if (!control) continue;
      try {
        control->CreateControlWindow();
      } catch (const CEndIntExecException &end) {
        if (end.m_code != kEndExecNestedError) throw;
        if (pendingNumber == 0) {
          pendingNumber = GetErrorWord();
          pendingText = GetErrorText();
        }
      }
      if (BuildTakesFocusKind(*control)) ++focusable;
    }
  } catch (...) {
    ::SetCursor(cursorBefore);
    m_buildingControls = false;
    m_aggregate->PageNo(page, 1);
    m_ready = true;
    throw;
  }
  ::SetCursor(cursorBefore);
  m_buildingControls = false;
  if (m_runMode && !m_controls.empty() && !m_closedDuringOpen && focusable > 0) {
    // The current control is the first that may take the focus.
    COrvikPanelObject *chosen = nullptr;
    for (COrvikPanelObject *control : m_controls) {
      if (!BuildCountsForFocus(control)) {
        if (m_currentControl == control) m_currentControl = nullptr;
        continue;
      }
      if (!chosen) chosen = control;
    }
    if (chosen && !m_currentControl) m_currentControl = chosen;
    // A radio group is entered at its checked button: the focus checks the
    // radio it reaches, and must not change the group's choice.
    if (auto *radio = dynamic_cast<COrvikRadioButton *>(m_currentControl))
      if (const int32_t checked = radio->FindCheckedInGroup(); checked >= 0) m_currentControl = GetControl(checked);
  } else if (m_runMode && focusable == 0) {
    // Nothing to read: a modal read of this form ends at once.
    m_closedDuringOpen = true;
  }
  m_aggregate->PageNo(page, 1);
  ShowCurrentPage();
  if (m_runMode && m_hWnd) ::UpdateWindow(m_hWnd);
  if (pendingNumber != 0) {
    m_ready = true;
    RaiseErrorText(pendingNumber, pendingText.c_str());
  }
}

void CDefWind::FocusFirstControl() {
  if (m_controls.empty()) return;
  const int32_t start = std::max(FindControlIndex(m_currentControl), 0);
  for (int32_t i = start; i < GetControlCount(); ++i) {
    COrvikPanelObject *control = GetControl(i);
    if (!ControlTakesFocus(control)) continue;
    m_currentControl = control;
    ::SetFocus(ControlWindowHandle(control));
    return;
  }
  if (m_currentControl && !ControlTakesFocus(m_currentControl)) m_currentControl = nullptr;
}

void CDefWind::FitToControls() {
  const RECT extent = GetControlsBounds();
  // Two cells beyond the extent, in the form's own unit.
  Width(PixelsToUnitsX(extent.right + 2 * std::max(GetCharWidth(), 1)), 1);
  Height(PixelsToUnitsY(extent.bottom + 2 * std::max(GetRowHeight(), 1)), 1);
  if (!m_hWnd) return;
  const RECT frameRect = AdjustRectForFrame(m_rect);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, frameRect.right - frameRect.left, frameRect.bottom - frameRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDefWind::CenterOnScreen() {
  if (!m_hWnd) return;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left)) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top)) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CDefWind::RemoveSystemMenuItems() {
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_TASKLIST})
    ::DeleteMenu(menu, command, MF_BYCOMMAND);
  for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i)
    if (::GetMenuItemID(menu, i) == 0 && (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR))
      ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
}

void CDefWind::FlushControlEdits(bool destroying) {
  for (int32_t i = 0; i < GetControlCount(); ++i) {
    COrvikPanelObject *control = GetControl(i);
    if (!control || !ControlWindowHandle(control)) continue;
    if (control->HasFlag(kControlValueChanged) || destroying) control->CommitValue();
  }
}

void CDefWind::SaveControlAreas() {
  std::vector<uint16_t> areas;
  CollectControlAreas(areas);
  for (uint16_t area : areas)
    if (IsAreaInUse(area)) PostAreaChanges(area);
}

void CDefWind::CloseWindow(int32_t value, bool hide) {
  FlushControlEdits(false);
  if (!m_closingThroughMessage) SaveControlAreas();
  for (COrvikPanelObject *control : m_controls)
    if (control->Kind() == kControlSelect)
      if (HWND window = ControlWindowHandle(control)) ::SendMessageA(window, kComboShowDropDown, FALSE, 0);
  if (m_modalActive) {
    m_modalActive = false;
    throw CEndReadException(value, m_listIndex);
  }
  if (ModalFormIndex() == m_listIndex) SetModalFormIndex(-1);
  if (hide && m_hWnd && (!m_mdiChild || !::IsZoomed(m_hWnd))) ShowWindow(SW_HIDE);
  FireCloseEvents();
  DestroyFormWindow();
  NotifyAfterFormRun(true);
  RuntimeHost().SetStatusPromptText("", false);
}

void CDefWind::DestroyControlWindows() {
  for (int32_t i = 0; i < GetControlCount(); ++i) {
    if (TearDownVbxControl(GetControl(i))) continue;
    HWND window = ControlWindowHandle(GetControl(i));
    if (!window) continue;
    MSG queued{};
    while (::PeekMessageA(&queued, window, 0, 0, PM_REMOVE)) {
    }
    ::DestroyWindow(window);
  }
}

void CDefWind::DestroyFormWindow() {
  if (!m_hWnd) return;
  ShowWindow(SW_HIDE);
  FlushControlEdits(true);
  MSG queued{};
  while (::PeekMessageA(&queued, m_hWnd, 0, 0, PM_REMOVE)) {
  }
  DestroyControlWindows();
  m_currentControl = nullptr;
  // The object outlives its window (PostNcDestroy keeps it); the hold the
  // open took goes with the window, and may be the form's last reference.
  DestroyWindow();
  UpdateFrameKeys();
  if (m_runMode) DropOpenHold();
}

void CDefWind::CloseOnEscape() {
  if (m_escExitCleared || !CanCloseForm()) return;
  m_closingThroughMessage = true;
  struct ClearMark {
    bool &mark;
    ~ClearMark() { mark = false; }
  } clear{m_closingThroughMessage};
  if (m_modalActive) {
    CloseWindow(0, true);
    return;
  }
  SendMessage(WM_CLOSE);
}

void CDefWind::OnClose() {
  FlushControlEdits(false);
  if (!CanCloseForm()) return;
  // The window's own close keeps the form alive for its events.
  AddRef();
  struct Drop {
    CDefWind *form;
    ~Drop() { form->Release(); }
  } drop{this};
  if (m_openCount > 0) --m_openCount;
  CloseWindow(0, true);
}
