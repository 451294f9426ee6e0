// The main frame: the workspace's MDI frame, the one main window of the
// designer and, minimised with a trimmed system menu, of a server agent. It
// owns the status bar, closes the application in order, and receives the
// system's private messages: run the next queued script task (4024), end
// the type-ahead hold (4026), put back the key state after a queued
// keystroke went to a modal window (4028), run a command string (4029),
// serve a pipe request for the worker thread (4033) and open the file named
// at start-up (5054); files dropped on it or on its MDI client are opened
// the same way. Without a display it is drawn into its picture only.
#pragma once

#include <string>

#include "foundation/frame_window_handles.h"
#include "foundation/window_props.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/user_types.h"
#include "shell/status_bar.h"

constexpr UINT kRestoreKeyStateMessage = 4028;
// lParam: the command text or the file name, which must live until the
// message is handled.
constexpr UINT kRunCommandMessage = 4029;
// wParam: a semaphore the worker waits on (or 0); lParam: the request.
constexpr UINT kServePipeRequestMessage = 4033;
constexpr UINT kOpenFileMessage = 5054;
// The frame's resource id and its window class.
constexpr UINT kMainFrameResource = 1100;
constexpr const char *kMainFrameClass = "JSMain";

// How many of the runs the frame's messages started (commands, files, queued
// tasks) ended before their end: an error, an interrupt, a file that could
// not be opened.
int FrameRunFailures();
void ResetFrameRunFailures();

// Step 17 of the start-up: the MDI client takes dropped files and hands
// them to the main frame (its parent), everything else to its own procedure.
void AcceptDroppedFiles(HWND client);

// The private messages above, for any window that serves them (the main
// frame, or a test's stand-in); everything else goes to DefWindowProcA.
LRESULT CALLBACK FrameWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class CFrameWindow : public CMDIFrameWnd, public ICWndProps {
 public:
  // The document-template id of the active document window; 1124 without one.
  unsigned ActiveTemplateId();
  CSystemStatusBar m_wndStatusBar;

  // Interface 22 is the frame's ICWndProps.
  void *GetInterface(int id) override;
  HWND WindowHandle() override { return m_hWnd; }
  const char *Caption(const char *text, int set) override;
  int32_t Visible(int32_t value, int set) override;
  int32_t WindowState(int32_t value, int set) override;
  // The command id last selected in a menu, or -1.
  int32_t m_lastMenuCommand = -1;

  // "JSMain" and the rectangle of "Desktop"/"Position", else 90% by 80% of
  // the screen, centred.
  BOOL PreCreateWindow(CREATESTRUCTA &cs) override;
  // A server agent's system menu loses its sizing, moving, minimising,
  // maximising, restoring and task-list items, unless the registry's
  // "serverEcho" value asks to see the agent.
  void TrimSystemMenu();
  // Closes every document window (each may refuse) and ends the
  // application.
  void OnClose();
  // The frame's placement and the open tools, for the next start.
  void SaveDesktop();
  // Docks the bar on the other bar's side, in its row just after it.
  void DockNextTo(CControlBar *bar, CControlBar *other);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTA lpcs);
  LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
  LRESULT OnEndSession(WPARAM wParam, LPARAM lParam);
  LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
  // The active MDI form sets the states of its menu on the bar; a form
  // that keeps its menus itself vetoes the frame's own handling.
  LRESULT OnInitMenu(WPARAM wParam, LPARAM lParam);
  LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
  // A double click on a maximised document window's icon in the menu bar
  // closes that window.
  LRESULT OnNcLButtonDblClk(WPARAM hit, LPARAM point);
  // While a menu or dialog runs: F1 asks for help on it, else one queued
  // message is handed to it.
  LRESULT OnEnterIdle(WPARAM kind, LPARAM window);
  // wParam: the drop block. The frame becomes active and each file is opened
  // as its type says, in the order dropped; the block is freed.
  LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
  // Palette changes are the document windows' business: each is told.
  LRESULT OnPaletteChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryNewPalette(WPARAM wParam, LPARAM lParam);
  // The settings changed: the printers may have, too.
  LRESULT OnWinIniChange(WPARAM wParam, LPARAM lParam);

  // The menu commands (frame_commands.cpp).
  // 2001-2010: a new file of the command's type; enabled while design is on.
  void OnNewFile(UINT id);
  void OnUpdateNewFile(CCmdUI *pCmdUI);
  // 2015: the open dialog, starting from the active window's kind.
  void OnOpenFile();
  void OnNewSubmenu();
  // 2028: closes the active document window.
  void OnCloseActiveWindow();
  // 2036-2044: opens that recent file; 2048 rebuilds their items.
  void OnOpenRecentFile(UINT id);
  void OnUpdateRecentFiles(CCmdUI *pCmdUI);
  // 2049: closes the application; 2255 closes every document window.
  void OnExitApplication();
  void OnCloseAllWindows();
  // 2101, 2102: the file navigator and the Script Pad.
  void OnShowNavigator();
  void OnShowScriptPad();
  // The dialogs of later parts (shell/frame_dialogs.h) and the table
  // commands that run only on an open table.
  void OnFrameDialog(UINT id);
  void OnUpdateFrameDialog(CCmdUI *pCmdUI);
  // 2302-2316: help requests, enabled while there is a help file.
  void OnHelpRequest(UINT id);
  void OnAboutBox();
  void OnUpdateHelpRequest(CCmdUI *pCmdUI);
  void OnUpdateAlwaysEnabled(CCmdUI *pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  std::string m_caption;  // the text the last read answered
};

// Sends WM_QUERYENDSESSION (unless `noQuery`) to the MDI client's windows,
// stopping at the first refusal; when none refused, closes them all
// (WM_CLOSE with wParam 1). TRUE when none refused.
BOOL CloseAllWindows(CFrameWindow *frame, bool noQuery);
// The run time's command that ends the application closes the main frame.
void CloseMainFrame();
// Whether the registry asks to see a server agent's window ("serverEcho").
bool IsServerEchoOn();
