// The main frame's menu commands: new and open, the recent files, closing
// windows, the workspace's tools, the dialogs of later parts and help.
#include <set>

#include "data/engine/work_areas.h"
#include "foundation/database_layer_services.h"
#include "foundation/interface_ids.h"
#include "objects/designer_services.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/document.h"
#include "platform/mfc/menu.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/help_topics.h"
#include "shell/about_box.h"
#include "shell/file_action.h"
#include "shell/frame_dialogs.h"
#include "shell/frame_window.h"
#include "shell/open_dialog.h"
#include "shell/recent_file_menu.h"
#include "shell/system_tool_bars.h"
#include "shell/workspace_tools.h"

namespace {

// Carries out the main frame's menu commands and decides which of their items are enabled. Small
// tables turn a command id into a file type and mode or into a help request, and the command
// handler and its update handler search the same table, so an id outside it is both greyed and
// without effect. Further dialogs come from a provider installed through SetFrameDialogs, which
// may be absent. Those that work on a table also need a selected work area that is in use.
constexpr unsigned kFrameNoWindowTemplate = 1124;
constexpr int kFrameParadoxTableDefault = 2;

// Not owned: whoever installs a provider must keep it alive until it is replaced or set to null.
IFrameDialogs *installedFrameDialogsOfShell = nullptr;

struct FrameNewFileCommand {
  UINT id;
  int type;  // -1: the default table type's
  int mode;
};
// 2004 and 2005 make the same type and differ only in the mode.
const FrameNewFileCommand kFrameNewFileCommands[] = {
    {2001, -1, kNewFileMode},  {2002, 3, kNewFileMode}, {2003, 2, kNewFileMode},  {2004, 4, kNewFileMode},
    {2005, 4, kNewFormExpertMode}, {2006, 6, kNewFileMode}, {2007, 10, kNewFileMode}, {2010, 12, kNewFileMode},
};

const FrameNewFileCommand *FindFrameNewFileCommand(UINT id) {
  for (const FrameNewFileCommand &command : kFrameNewFileCommands)
    if (command.id == id) return &command;
  // Null tells OnNewFile to do nothing and OnUpdateNewFile to grey the item.
  return nullptr;
}

// The table dialogs and commands that act on the selected work area's table.
bool IsFrameTableCommand(UINT id) {
  static const std::set<UINT> table{2151, 2152, 2161, 2172, 2173, 2182, 2184, 2185, 2500, 2501};
  return table.count(id) != 0;
}

struct FrameHelpRequest {
  UINT id;
  UINT command;
  ULONG_PTR data;
};
// 2304, 2305 and 2306 send the same help command and differ only in its data.
const FrameHelpRequest kFrameHelpRequests[] = {
    {2302, 11, 1}, {2304, 1, 5}, {2305, 1, 3}, {2306, 1, 2}, {2316, 4, 1},
};

}  // namespace

IFrameDialogs *FrameDialogs() { return installedFrameDialogsOfShell; }
void SetFrameDialogs(IFrameDialogs *dialogs) { installedFrameDialogsOfShell = dialogs; }

// Each link may be missing: no active child, a child without a document, or a document without a
// template. All of them answer 1124, the id for no window.
unsigned CFrameWindow::ActiveTemplateId() {
  CMDIChildWnd *child = MDIGetActive();
  CDocument *document = child ? child->GetActiveDocument() : nullptr;
  CDocTemplate *docTemplate = document ? document->GetDocTemplate() : nullptr;
  return docTemplate ? docTemplate->GetResourceID() : kFrameNoWindowTemplate;
}

void CFrameWindow::OnNewFile(UINT id) {
  const FrameNewFileCommand *command = FindFrameNewFileCommand(id);
  if (!command) return;
  int type = command->type;
  // Only 2001 gets here with -1. A default table type of 2 makes it type 1, and any other default
  // makes it type 0.
  if (type < 0) type = DatabaseLayerServices().DefaultTableType() == kFrameParadoxTableDefault ? 1 : 0;
  OpenFileByType(m_hWnd, type, command->mode, "");
}

// New (2016): the File menu's first submenu drops down under the standard
// tool bar's first button. A maximised child's system menu, where the bar
// shows it first, is passed over.
void CFrameWindow::OnNewSubmenu() {
  HMENU bar = ::GetMenu(m_hWnd);
  CMDIChildWnd *child = MDIGetActive();
  // FALSE asks for the child's present system menu without resetting it, so its handle can be
  // compared with the bar's first entry.
  HMENU childMenu = child ? ::GetSystemMenu(child->m_hWnd, FALSE) : nullptr;
  int position = 0;
  if (bar && childMenu && ::GetSubMenu(bar, 0) == childMenu) position = 1;
  HMENU file = bar ? ::GetSubMenu(bar, position) : nullptr;
  HMENU newMenu = file ? ::GetSubMenu(file, 0) : nullptr;
  if (!newMenu) return;
  // Without a standard tool bar the menu drops from the top left corner of the frame's client
  // area.
  POINT at{0, 0};
  CSystemToolBar *standard = GetStandardToolBar();
  if (standard && standard->m_hWnd) {
    RECT button{};
    standard->GetItemRect(0, &button);
    // The button's lower left corner, still relative to the tool bar, hence the conversion to
    // screen coordinates that follows.
    at = POINT{button.left, button.bottom};
    ::ClientToScreen(standard->m_hWnd, &at);
  } else {
    ::ClientToScreen(m_hWnd, &at);
  }
  ::TrackPopupMenu(newMenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
}

void CFrameWindow::OnUpdateNewFile(CCmdUI *pCmdUI) {
  pCmdUI->Enable(FindFrameNewFileCommand(pCmdUI->m_nID) && DesignerServices().DesignModeAvailable());
}

void CFrameWindow::OnOpenFile() { RunOpenCommand(m_hWnd, ActiveTemplateId()); }

void CFrameWindow::OnUpdateAlwaysEnabled(CCmdUI *pCmdUI) { pCmdUI->Enable(TRUE); }

void CFrameWindow::OnCloseActiveWindow() {
  // WM_CLOSE rather than destroying the window, so the child's own close handling runs.
  if (CMDIChildWnd *child = MDIGetActive()) child->SendMessage(WM_CLOSE);
}

// Command ids run on from the first entry's, so the difference is the entry's index from 0.
void CFrameWindow::OnOpenRecentFile(UINT id) { OpenRecentFile(m_hWnd, static_cast<int>(id - kFirstRecentFileCommand)); }

void CFrameWindow::OnUpdateRecentFiles(CCmdUI *pCmdUI) {
  // No menu means the update is not for a menu item, and there is nothing to rebuild.
  if (!pCmdUI->m_pMenu) return;
  // The walk over the menu's items goes on after the ones put in.
  const int added = RebuildRecentFileItems(pCmdUI->m_pMenu->GetSafeHmenu());
  // Index and limit move by the same amount, so the walk neither repeats the new items nor stops
  // short of the last one. The sums are made in int so that a negative change would work too.
  pCmdUI->m_nIndex = static_cast<UINT>(static_cast<int>(pCmdUI->m_nIndex) + added);
  pCmdUI->m_nIndexMax = static_cast<UINT>(static_cast<int>(pCmdUI->m_nIndexMax) + added);
}

void CFrameWindow::OnExitApplication() { OnClose(); }

void CFrameWindow::OnCloseAllWindows() { CloseAllWindows(this, false); }

void CFrameWindow::OnShowNavigator() { WorkspaceTools().OpenNavigator(); }

void CFrameWindow::OnShowScriptPad() { WorkspaceTools().OpenScriptPad(); }

void CFrameWindow::OnFrameDialog(UINT id) {
  IFrameDialogs *dialogs = FrameDialogs();
  if (!dialogs || !dialogs->Provides(id)) return;
  if (!IsFrameTableCommand(id)) {
    HWND focus = ::GetFocus();
    dialogs->Run(id, m_hWnd);
    // The dialog may have destroyed the window that had the focus, so it is checked before the
    // focus goes back.
    if (id == 2201 && focus && ::IsWindow(focus)) ::SetFocus(focus);
    return;
  }
  // The item is enabled whenever the dialog is provided, so the check for an open table is made
  // here.
  if (!IsAreaInUse(CurrentWorkArea())) return;
  // A form window's own work area is selected again after the dialog.
  CMDIChildWnd *child = MDIGetActive();
  const bool formWindow = child && child->GetInterface(IID_CDefFormWind);
  // Noted before the dialog runs, since the dialog may select another area.
  const uint16_t area = CurrentWorkArea();
  // The area is selected again when the dialog throws too, and the exception then goes on to the
  // caller.
  try {
    dialogs->Run(id, m_hWnd);
  } catch (...) {
    if (formWindow) SelectWorkArea(area);
    throw;
  }
  if (formWindow) SelectWorkArea(area);
}

void CFrameWindow::OnUpdateFrameDialog(CCmdUI *pCmdUI) {
  IFrameDialogs *dialogs = FrameDialogs();
  pCmdUI->Enable(dialogs && dialogs->Provides(pCmdUI->m_nID));
}

void CFrameWindow::OnHelpRequest(UINT id) {
  for (const FrameHelpRequest &request : kFrameHelpRequests)
    if (request.id == id) ShowHelp(request.command, request.data);
}

void CFrameWindow::OnAboutBox() { ShowAboutBox(this); }

void CFrameWindow::OnUpdateHelpRequest(CCmdUI *pCmdUI) {
  bool known = false;
  for (const FrameHelpRequest &request : kFrameHelpRequests) known = known || request.id == pCmdUI->m_nID;
  // Without a help file even the known requests are greyed.
  pCmdUI->Enable(known && !HelpFilePath().empty());
}
