// The form's menu while it is open: the Edit items of the menu bar enabled
// as the current control allows, the bar's OnInitMenu, the item last
// selected (program-wide, for its status text and for help) and help on
// that item with F1: its OnHelp handler, else its help file. Help runs at
// most once in 250 ms, as a held F1 repeats while the menu idles.
#include <cstdlib>
#include <string>

#include "forms/application_menu.h"
#include "forms/control_clip_edit.h"
#include "forms/menu.h"
#include "forms/menu_bar.h"
#include "forms/panel_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"
#include "server/form_pending_error.h"
#include "server/form_window.h"

namespace {

constexpr int kMenuHelpEvent = 28;
constexpr DWORD kMenuHelpInterval = 250;
// The workspace command an MDI child form without a menu bar keeps enabled.
constexpr UINT kMenuCommandKeptForMdiForms = 2029;

// Program-wide: the item the last WM_MENUSELECT named, and when menu help
// last ran.
int32_t lastSelectedMenuItem = 0;
DWORD lastMenuHelpTime = 0;
bool menuHelpEverRan = false;

IMenuBarProps *MenuBarOf(COrvikWinMenu *root) { return root ? GetInterfaceAs<IMenuBarProps>(root, IID_IMenuBarProps) : nullptr; }

// The native item a bar reference names; null for none.
COrvikWinMenu *MenuBarItem(ISupports *reference) {
  return reference ? GetInterfaceAs<COrvikWinMenu>(reference, IID_COrvikWinMenu) : nullptr;
}

IControlClipEdit *ClipEditOf(COrvikPanelObject *control) {
  return control ? GetInterfaceAs<IControlClipEdit>(control, IID_IControlClipEdit) : nullptr;
}

}  // namespace

void OpenHelpTopic(HWND window, const std::string &file, const std::string &id) {
  if (file.empty()) return;
  if (id.empty())
    WinHelpA(window, file.c_str(), HELP_CONTENTS, 0);
  else if (id[0] == '#')
    WinHelpA(window, file.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(std::strtoul(id.c_str() + 1, nullptr, 10)));
  else
    WinHelpA(window, file.c_str(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(id.c_str()));
}

void RememberSelectedMenuItem(int32_t id) { lastSelectedMenuItem = id; }

int32_t ActiveFormMenuHelp() {
  auto *frame = dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(GetFrameWindow()));
  auto *form = frame ? dynamic_cast<CDefWind *>(frame->MDIGetActive()) : nullptr;
  return form ? form->MenuHelp() : 0;
}

void CDefWind::UpdateEditMenuItems() {
  IMenuBarProps *bar = MenuBarOf(m_rootMenu);
  if (!bar) return;
  IControlClipEdit *edit = ClipEditOf(m_currentControl);
  struct EditItem {
    ISupports *reference;
    int32_t (IControlClipEdit::*allowed)();
  } const items[] = {{bar->EditCutMenu(nullptr, 0), &IControlClipEdit::CanCut},
                     {bar->EditCopyMenu(nullptr, 0), &IControlClipEdit::CanCopy},
                     {bar->EditPasteMenu(nullptr, 0), &IControlClipEdit::CanPaste},
                     {bar->EditUndoMenu(nullptr, 0), &IControlClipEdit::CanUndo}};
  for (const EditItem &entry : items) {
    COrvikWinMenu *item = MenuBarItem(entry.reference);
    if (!item) continue;
    const bool enabled = edit && (edit->*entry.allowed)() != 0;
    // The built menu changes in place: the menu is about to open.
    item->StoreEnabled(enabled);
    if (WindowsMenuAlive() && item->CommandId() > 0)
      EnableMenuItem(m_windowsMenu, static_cast<UINT>(item->CommandId()), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

void CDefWind::RunEditMenuCommand(int32_t id) {
  IMenuBarProps *bar = MenuBarOf(m_rootMenu);
  HWND window = m_currentControl ? ControlWindowHandle(m_currentControl) : nullptr;
  if (!bar || !window || !ClipEditOf(m_currentControl)) return;
  struct EditItem {
    ISupports *reference;
    uint32_t command;
  } const items[] = {{bar->EditCutMenu(nullptr, 0), kEditCommandCut},
                     {bar->EditCopyMenu(nullptr, 0), kEditCommandCopy},
                     {bar->EditPasteMenu(nullptr, 0), kEditCommandPaste},
                     {bar->EditUndoMenu(nullptr, 0), kEditCommandUndo}};
  for (const EditItem &entry : items) {
    COrvikWinMenu *item = MenuBarItem(entry.reference);
    if (!item || item->CommandId() != id) continue;
    // As the control's own Cut, Copy, Paste and Undo methods do it.
    ::SendMessageA(window, WM_COMMAND, entry.command, 0);
    ::InvalidateRect(window, nullptr, TRUE);
  }
}

void CDefWind::RunMenuBarInitEvent() {
  ISupports *face = m_rootMenu ? m_rootMenu->GetScriptObject() : nullptr;
  if (!face) return;
  // A script error of the handler never leaves the menu that is opening:
  // it ends the handler alone (the calling script's stack values kept) and
  // is raised once the menu is done with, when message 1125 comes.
  RuntimeModeScope errorsKept;
  uint8_t *flags = errorsKept.flags();
  flags[0] = static_cast<uint8_t>((flags[0] & ~kModeNestedEvaluation) | kModeEndRunOnError);
  flags[1] &= static_cast<uint8_t>(~(kModeToolEvaluation | kModeModalDialogRun));
  // The queue ends a task at its error and leaves the error's number.
  SetErrorWord(0);
  try {
    FireOnInitMenu(face);
    GetTaskQueue()->RunAll();
  } catch (const CEndApplicationException &) {
    throw;
  } catch (const CEndIntExecException &end) {
    if (end.m_code != kEndExecNestedError) SetErrorWord(0);
  } catch (const CException &) {
    // Anything else the handler left is dropped with it.
    SetErrorWord(0);
  }
  if (const uint16_t number = GetErrorWord()) {
    SetPendingFormError(number, GetErrorText());
    SetErrorWord(0);
    if (HasWindow()) ::PostMessageA(m_hWnd, kRaisePendingFormError, 0, 0);
  }
}

int32_t CDefWind::MenuHelp() {
  // The form's menu, or the application's, which shows without one.
  COrvikWinMenu *menu = m_rootMenu ? m_rootMenu : ApplicationMenu();
  if (!menu) return 0;
  // A form with a menu answers for help in it, also while help waits.
  const DWORD now = GetTickCount();
  if (menuHelpEverRan && now - lastMenuHelpTime < kMenuHelpInterval) return 1;
  menuHelpEverRan = true;
  lastMenuHelpTime = now;
  COrvikWinMenu *item = COrvikWinMenu::FindByCommand(*menu, lastSelectedMenuItem);
  if (!item) return 1;
  if (ISupports *face = item->GetScriptObject(); face && HasEventHandler(face, kMenuHelpEvent)) {
    CWnd *cancelled = m_mdiChild ? static_cast<CWnd *>(GetMDIFrame()) : this;
    if (cancelled && cancelled->m_hWnd) ::SendMessageA(cancelled->m_hWnd, WM_CANCELMODE, 0, 0);
    FireOnHelp(face);
    return 1;
  }
  OpenHelpTopic(m_hWnd, item->HelpFile(nullptr, 0), item->HelpId(nullptr, 0));
  return 1;
}

const char *CDefWind::MenuItemStatusText(int32_t id) {
  // The form's menu, or the application's, which shows without one.
  COrvikWinMenu *menu = m_rootMenu ? m_rootMenu : ApplicationMenu();
  COrvikWinMenu *item = menu ? COrvikWinMenu::FindByCommand(*menu, id) : nullptr;
  return item ? item->StatusText() : "";
}

LRESULT CDefWind::OnInitMenuMessage(WPARAM wParam, LPARAM) {
  HMENU menu = reinterpret_cast<HMENU>(wParam);
  UpdateEditMenuItems();
  if (m_runMode && m_rootMenu && !m_mdiChild) RunMenuBarInitEvent();
  CloseDropDownLists();
  if (m_mdiChild && !m_rootMenu) EnableMenuItem(menu, kMenuCommandKeptForMdiForms, MF_BYCOMMAND | MF_ENABLED);
  if (HMENU system = HasWindow() ? ::GetSystemMenu(m_hWnd, FALSE) : nullptr)
    EnableMenuItem(system, SC_MOVE, MF_BYCOMMAND | (m_runMode && !Moveable(0, 0) ? MF_GRAYED : MF_ENABLED));
  // An entry field's text decides the workspace's own edit commands.
  if (m_currentControl && m_currentControl->Kind() == kControlEntry)
    if (IControlClipEdit *edit = ClipEditOf(m_currentControl)) {
      const UINT cut = edit->CanCut() ? MF_ENABLED : MF_GRAYED;
      EnableMenuItem(menu, kEditCommandCut, MF_BYCOMMAND | cut);
      EnableMenuItem(menu, kEditCommandClear, MF_BYCOMMAND | cut);
      EnableMenuItem(menu, kEditCommandCopy, MF_BYCOMMAND | (edit->CanCopy() ? MF_ENABLED : MF_GRAYED));
    }
  return Default();
}

LRESULT CDefWind::OnMenuSelectMessage(WPARAM wParam, LPARAM lParam) {
  const UINT flags = HIWORD(wParam);
  if (flags != 0xFFFF) RememberSelectedMenuItem(LOWORD(wParam));
  // An item of the form's menu shows its own status message.
  const char *status = flags != 0xFFFF && !(flags & MF_SYSMENU) ? MenuItemStatusText(LOWORD(wParam)) : "";
  if (*status) {
    ShowStatusLine(status);
    return 0;
  }
  return CDisplayWindow::OnMenuSelect(wParam, lParam);
}

LRESULT CDefWind::OnEnterIdleMessage(WPARAM wParam, LPARAM) {
  if (wParam == MSGF_MENU && GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0) MenuHelp();
  return Default();
}
