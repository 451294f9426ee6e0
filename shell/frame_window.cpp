// The main frame window, its private messages and its orderly close.
#include "shell/frame_window.h"

#include <vector>

#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/settings_store.h"
#include "foundation/startup_switches.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/registry.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/drop_files.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "reports/printer_registry.h"
#include "script/vm/command_strings.h"
#include "script/vm/help_topics.h"
#include "script/vm/schedule_koral.h"
#include "server/form_design_window.h"
#include "server/form_window.h"
#include "shell/application_shutdown.h"
#include "shell/message_que.h"
#include "shell/open_file.h"
#include "shell/shell_state.h"
#include "foundation/window_class_registration.h"
#include "shell/workspace_tools.h"

namespace {
int runFailures = 0;

// The longest caption a read answers.
constexpr int kCaptionLength = 255;
// Titles of the designer's frame and of a server agent's.
constexpr UINT kDesignerTitle = 20070;
constexpr UINT kServerTitle = 20582;
// The help front end's requests from a menu: Shift+F1 the index, F1 the
// topic of the item last selected; a dialog's own help command.
constexpr UINT kHelpRequestIndex = 3;
constexpr UINT kHelpRequestTopic = 1;
constexpr WPARAM kDialogHelpCommand = 9;
// Icons of the frame's class.
constexpr UINT kDesignerIcon = 31234;
constexpr UINT kServerIcon = 140;

// 4028: the four bytes packed when a queued keystroke was posted go back
// into the key state: Shift, Ctrl, Alt, Caps Lock.
void RestoreKeyState(LPARAM packed) {
  BYTE state[256];
  GetKeyboardState(state);
  const int keys[4] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL};
  for (int i = 0; i < 4; ++i) state[keys[i]] = static_cast<BYTE>(static_cast<uint32_t>(packed) >> (8 * i));
  SetKeyboardState(state);
}

void CountOutcome(bool completed) {
  if (!completed) ++runFailures;
}

// 4033: the worker thread waits on the semaphore until the reply is
// written, so it is released on every way out of the request, a request
// that throws included; otherwise the worker would wait for ever.
void ServePipeRequest(HANDLE handled, void *request) {
  struct Release {
    HANDLE semaphore;
    ~Release() {
      if (semaphore) ReleaseSemaphore(semaphore, 1, nullptr);
    }
  } release{handled};
  GetHtmlWriter().ProcessRequest(request);
}

bool IsPrivateMessage(UINT message) {
  switch (message) {
    case kRunNextTaskMessage:
    case kClearTypeAheadHoldMessage:
    case kRestoreKeyStateMessage:
    case kRunCommandMessage:
    case kServePipeRequestMessage:
    case kOpenFileMessage:
    case 4027:
      return true;
    default:
      return false;
  }
}

WNDPROC clientProcedure = nullptr;

LRESULT CALLBACK ClientDropProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) return SendMessageA(GetParent(hwnd), message, wParam, lParam);
  return CallWindowProcA(clientProcedure, hwnd, message, wParam, lParam);
}

}  // namespace

void AcceptDroppedFiles(HWND client) {
  DragAcceptFiles(client, TRUE);
  clientProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ClientDropProcedure)));
}

int FrameRunFailures() { return runFailures; }

void ResetFrameRunFailures() { runFailures = 0; }

LRESULT CALLBACK FrameWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunNextTaskMessage: {
      IKoralSchedule *queue = GetTaskQueue();
      const bool runs = queue->IsRunning() && !queue->IsEmpty();
      const TaskResult result = RunNextTask();
      if (runs) CountOutcome(result != nullptr);
      return 0;
    }
    case kClearTypeAheadHoldMessage:
      if (CMessageQue *queue = GetMessageQue()) queue->ClearHold();
      return 0;
    case kRestoreKeyStateMessage:
      RestoreKeyState(lParam);
      return 0;
    case kRunCommandMessage:
      CountOutcome(RunCommandString(reinterpret_cast<const char *>(lParam)));
      ShellState().UpdateAfterRun(true);
      return 0;
    case kServePipeRequestMessage:
      ServePipeRequest(reinterpret_cast<HANDLE>(wParam), reinterpret_cast<void *>(lParam));
      return 0;
    case kOpenFileMessage:
      // An error raised before any script runs (a start-up name that is no
      // valid file name) leaves by an exception, and still fails the run;
      // quitting leaves the same way and is no failure.
      try {
        CountOutcome(OpenStartupFile(reinterpret_cast<const char *>(lParam)));
      } catch (const CEndApplicationException &) {
        throw;
      } catch (...) {
        CountOutcome(false);
        throw;
      }
      return 0;
    case 4027:  // kept free: nothing happens
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

BEGIN_MESSAGE_MAP(CFrameWindow, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
  ON_MESSAGE(WM_ENDSESSION, OnEndSession)
  ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
  ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
  ON_MESSAGE(WM_INITMENU, OnInitMenu)
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
  ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
  ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
  ON_MESSAGE(WM_DROPFILES, OnDropFiles)
  ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
  ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
  ON_MESSAGE(WM_WININICHANGE, OnWinIniChange)
  ON_COMMAND_RANGE(2001, 2013, OnNewFile)
  ON_UPDATE_COMMAND_UI_RANGE(2001, 2013, OnUpdateNewFile)
  ON_COMMAND(2015, OnOpenFile)
  ON_COMMAND(2016, OnNewSubmenu)
  ON_UPDATE_COMMAND_UI(2015, OnUpdateAlwaysEnabled)
  ON_COMMAND(2028, OnCloseActiveWindow)
  ON_COMMAND_RANGE(2036, 2044, OnOpenRecentFile)
  ON_UPDATE_COMMAND_UI(2048, OnUpdateRecentFiles)
  ON_COMMAND(2049, OnExitApplication)
  ON_COMMAND(2101, OnShowNavigator)
  ON_COMMAND(2102, OnShowScriptPad)
  ON_COMMAND_RANGE(2034, 2034, OnFrameDialog)
  ON_UPDATE_COMMAND_UI(2034, OnUpdateFrameDialog)
  ON_COMMAND_RANGE(2100, 2100, OnFrameDialog)
  ON_UPDATE_COMMAND_UI(2100, OnUpdateFrameDialog)
  ON_COMMAND_RANGE(2151, 2185, OnFrameDialog)
  ON_UPDATE_COMMAND_UI_RANGE(2151, 2185, OnUpdateFrameDialog)
  ON_COMMAND_RANGE(2201, 2201, OnFrameDialog)
  ON_UPDATE_COMMAND_UI(2201, OnUpdateFrameDialog)
  ON_COMMAND_RANGE(2500, 2501, OnFrameDialog)
  ON_UPDATE_COMMAND_UI_RANGE(2500, 2501, OnUpdateFrameDialog)
  ON_COMMAND(2255, OnCloseAllWindows)
  ON_COMMAND_RANGE(2301, 2316, OnHelpRequest)
  ON_UPDATE_COMMAND_UI_RANGE(2301, 2316, OnUpdateHelpRequest)
  ON_COMMAND(2317, OnAboutBox)
  ON_UPDATE_COMMAND_UI(2317, OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

BOOL CFrameWindow::PreCreateWindow(CREATESTRUCTA &cs) {
  SettingRect position;
  ReadRectSetting(position, "Desktop", "Position");
  int place[4] = {position.left, position.top, position.right, position.bottom};
  if (place[2] <= place[0] || place[3] <= place[1]) {
    const int width = GetSystemMetrics(SM_CXSCREEN) * 9 / 10;
    const int height = GetSystemMetrics(SM_CYSCREEN) * 8 / 10;
    place[0] = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    place[1] = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    place[2] = place[0] + width;
    place[3] = place[1] + height;
  }
  cs.x = place[0];
  cs.y = place[1];
  cs.cx = place[2] - place[0];
  cs.cy = place[3] - place[1];
  WNDCLASSA main{};
  main.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  main.lpfnWndProc = DefWindowProcA;  // the class library's procedure takes over at creation
  main.hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IsServerAgent() ? kServerIcon : kDesignerIcon));
  main.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  main.lpszClassName = kMainFrameClass;
  if (!RegisterWindowClass(main)) return FALSE;
  cs.lpszClass = kMainFrameClass;
  return TRUE;
}

int CFrameWindow::OnCreate(LPCREATESTRUCTA lpcs) {
  if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
  // The document templates' tool bars come with the templates.
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)) return -1;
  static const UINT messagePane[] = {ID_SEPARATOR};
  m_wndStatusBar.SetIndicators(messagePane, 1);
  SetWindowText(LoadResourceText(IsServerAgent() ? kServerTitle : kDesignerTitle, 255).c_str());
  RecalcLayout();
  return 0;
}

LRESULT CFrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPrivateMessage(message)) return FrameWindowProcedure(m_hWnd, message, wParam, lParam);
  return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CFrameWindow::OnDropFiles(WPARAM wParam, LPARAM) {
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  ::SetActiveWindow(m_hWnd);
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    char name[MAX_PATH];
    DragQueryFileA(drop, index, name, sizeof name);
    LocaleAnsiToNative(name);
    CountOutcome(OpenDroppedFile(name));
  }
  DragFinish(drop);
  return 0;
}

void CFrameWindow::OnClose() {
  SaveDesktop();
  if (CloseAllWindows(this, false)) ShutdownApplication();
}

LRESULT CFrameWindow::OnQueryEndSession(WPARAM, LPARAM) {
  // A modal form or dialog of the run time keeps the session; there is none
  // before the form windows exist.
  SaveDesktop();
  return CloseAllWindows(this, false);
}

void CFrameWindow::SaveDesktop() {
  SaveDesktopState(WorkspaceTools().ScriptPadOpen(), WorkspaceTools().NavigatorOpen());
}

LRESULT CFrameWindow::OnEndSession(WPARAM wParam, LPARAM) {
  if (wParam) ShutdownApplication();
  return 0;
}

LRESULT CFrameWindow::OnSysCommand(WPARAM wParam, LPARAM) {
  if (IsServerAgent() && !IsServerEchoOn() && (wParam & 0xFFF0) == SC_RESTORE) return 0;
  return Default();
}

LRESULT CFrameWindow::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT flags = HIWORD(wParam);
  const bool real = flags != 0xFFFF && !(flags & (MF_POPUP | MF_SYSMENU));
  m_lastMenuCommand = real && ((id >= 1999 && id <= 4901) || (id >= 57600 && id <= 59393)) ? int32_t(id) : -1;
  // The bar may be an MDI form's menu, whose help asks for the item and
  // whose items have status messages of their own, not the workspace's.
  if (flags != 0xFFFF) RememberSelectedMenuItem(id);
  if (auto *form = dynamic_cast<CDefWind *>(MDIGetActive()); real && form && form->ShowsMenuOnFrame()) {
    m_lastMenuCommand = -1;
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(form->MenuItemStatusText(id)));
    return 0;
  }
  return CMDIFrameWnd::OnMenuSelect(wParam, lParam);
}

namespace {

// Whether the first document window answers for its menus (interface 60)
// and vetoes the frame's own handling of a menu about to open.
bool FirstChildVetoesMenuInit(HWND client) {
  CWnd *first = CWnd::FromHandlePermanent(::GetWindow(client, GW_CHILD));
  auto *menus = first ? static_cast<IMDIMenu *>(first->GetInterface(IID_IMDIMenu)) : nullptr;
  return menus && !menus->MenuInitAllowed();
}

}  // namespace

LRESULT CFrameWindow::OnInitMenu(WPARAM wParam, LPARAM lParam) {
  if (auto *form = dynamic_cast<CDefWind *>(MDIGetActive())) form->SendMessage(WM_INITMENU, wParam, lParam);
  if (FirstChildVetoesMenuInit(m_hWndMDIClient)) return 0;
  return Default();
}

LRESULT CFrameWindow::OnInitMenuPopup(WPARAM wParam, LPARAM lParam) {
  // The frame's handling would set the items' states from the workspace's
  // commands; a vetoing form's items take theirs from its menu tree.
  if (FirstChildVetoesMenuInit(m_hWndMDIClient)) return 0;
  return CMDIFrameWnd::OnInitMenuPopup(wParam, lParam);
}

LRESULT CFrameWindow::OnNcLButtonDblClk(WPARAM hit, LPARAM point) {
  BOOL maximized = FALSE;
  CMDIChildWnd *child = hit == HTMENU ? MDIGetActive(&maximized) : nullptr;
  if (child && maximized) {
    // A maximised document window's system-menu icon sits at the start of
    // the frame's menu bar; a double click there closes that window, as a
    // double click on its own icon would.
    CRect frame;
    GetWindowRect(&frame);
    const int left = frame.left + GetSystemMetrics(SM_CXFRAME);
    const int top = frame.top + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) -
                    GetSystemMetrics(SM_CXBORDER);
    const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    if (x >= left && x < left + GetSystemMetrics(SM_CXSIZE) && y >= top && y < top + GetSystemMetrics(SM_CYMENU)) {
      child->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    }
  }
  return Default();
}

LRESULT CFrameWindow::OnEnterIdle(WPARAM kind, LPARAM window) {
  CMDIFrameWnd::OnEnterIdle(kind, window);
  const bool helpKey = GetKeyState(VK_F1) < 0;
  // An MDI form's menu on the bar gives help on its own items.
  if (kind == MSGF_MENU && helpKey && GetKeyState(VK_SHIFT) >= 0 && ActiveFormMenuHelp()) return 0;
  if (kind == MSGF_MENU && helpKey) {
    if (GetKeyState(VK_SHIFT) < 0) {
      ShowHelp(kHelpRequestIndex, 0);
    } else if (m_lastMenuCommand != -1) {
      ShowHelp(kHelpRequestTopic, static_cast<ULONG_PTR>(m_lastMenuCommand));
      m_lastMenuCommand = -1;
    }
    return 0;
  }
  if (kind == MSGF_DIALOGBOX && helpKey && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    ::SendMessageA(reinterpret_cast<HWND>(window), WM_COMMAND, kDialogHelpCommand, 0);
    return 0;
  }
  // While a menu or a dialog runs its own loop, what the program queued
  // (KEYBOARD, type-ahead) still reaches it, one message per idle turn.
  if (CMessageQue *queue = GetMessageQue()) queue->PostQueuedMessageTo(kind == MSGF_MENU ? ::GetCapture() : ::GetFocus());
  return 0;
}

LRESULT CFrameWindow::OnPaletteChanged(WPARAM changer, LPARAM) {
  // The frame's own realisation changed nothing its children must redo.
  if (reinterpret_cast<HWND>(changer) == m_hWnd) return 0;
  for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageA(child, WM_PALETTECHANGED, changer, 0);
  return 0;
}

LRESULT CFrameWindow::OnWinIniChange(WPARAM, LPARAM) {
  RefreshPrinterRegistry();
  return 0;
}

LRESULT CFrameWindow::OnQueryNewPalette(WPARAM, LPARAM) {
  BOOL realised = FALSE;
  for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (::SendMessageA(child, WM_QUERYNEWPALETTE, 0, 0)) realised = TRUE;  // every child is asked
  return realised;
}

void CFrameWindow::TrimSystemMenu() {
  if (IsServerEchoOn()) return;
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  for (UINT command : {SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_TASKLIST})
    ::RemoveMenu(menu, command, MF_BYCOMMAND);
  ::RemoveMenu(menu, 0, MF_BYPOSITION);
}

bool IsServerEchoOn() {
  HKEY software = nullptr, product = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tessaly\\", 0, KEY_READ, &software) != ERROR_SUCCESS) return false;
  bool echo = false;
  if (RegOpenKeyExA(software, "Velmora", 0, KEY_READ, &product) == ERROR_SUCCESS) {
    echo = RegQueryValueExA(product, "serverEcho", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(product);
  }
  RegCloseKey(software);
  return echo;
}

void *CFrameWindow::GetInterface(int id) {
  if (id == IID_ICWndProps) return static_cast<ICWndProps *>(this);
  return CMDIFrameWnd::GetInterface(id);
}

const char *CFrameWindow::Caption(const char *text, int set) {
  if (set) {
    SetWindowText(text ? text : "");
    return text;
  }
  char caption[kCaptionLength + 1] = {};
  ::GetWindowTextA(m_hWnd, caption, sizeof caption);
  m_caption = caption;
  return m_caption.c_str();
}

int32_t CFrameWindow::Visible(int32_t value, int set) {
  if (set) ShowWindow(value ? SW_SHOW : SW_HIDE);
  return IsWindowVisible();
}

int32_t CFrameWindow::WindowState(int32_t value, int set) {
  if (set) {
    const int show[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
    if (value >= kWindowStateNormal && value <= kWindowStateMaximized) ShowWindow(show[value]);
  }
  if (::IsZoomed(m_hWnd)) return kWindowStateMaximized;
  if (::IsIconic(m_hWnd)) return kWindowStateMinimized;
  return kWindowStateNormal;
}

BOOL CloseAllWindows(CFrameWindow *frame, bool noQuery) {
  std::vector<HWND> windows;
  for (HWND child = ::GetWindow(frame->m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!noQuery && !::SendMessageA(child, WM_QUERYENDSESSION, 0, 0)) return FALSE;
    windows.push_back(child);
  }
  for (HWND window : windows)
    if (::IsWindow(window)) ::SendMessageA(window, WM_CLOSE, 1, 0);
  return TRUE;
}

void CloseMainFrame() {
  if (auto *frame = dynamic_cast<CFrameWindow *>(CWnd::FromHandlePermanent(GetFrameWindow()))) frame->OnClose();
}

void CFrameWindow::DockNextTo(CControlBar *bar, CControlBar *other) {
  // The dock bars of the four sides: top, bottom, left, right.
  constexpr UINT kTopDockBar = 59419, kBottomDockBar = 59422, kLeftDockBar = 59420, kRightDockBar = 59421;
  RecalcLayout(TRUE);
  CRect place;
  other->GetWindowRect(&place);
  place.OffsetRect(1, 0);
  const DWORD style = other->GetBarStyle();
  UINT dockBar = kTopDockBar;
  if (style & CBRS_ALIGN_TOP) dockBar = kTopDockBar;
  else if (style & CBRS_ALIGN_BOTTOM) dockBar = kBottomDockBar;
  else if (style & CBRS_ALIGN_LEFT) dockBar = kLeftDockBar;
  else if (style & CBRS_ALIGN_RIGHT) dockBar = kRightDockBar;
  DockControlBar(bar, dockBar, &place);
}
