// The application object's start-up, main loop and shutdown.
#include "shell/application.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

#include "controls/database_logon.h"
#include "controls/engine_prompt.h"
#include "controls/expression_edit.h"
#include "controls/hint_weave.h"
#include "controls/spin_box.h"
#include "controls/tab_control.h"
#include "data/engine/clipboard_formats.h"
#include "ide/dialogs/database_dialogs.h"
#include "ide/editor/editor_host.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_object.h"
#include "forms/control_font.h"
#include "forms/application_menu.h"
#include "foundation/console_output.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "reports/printer_object.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/pipe_layer.h"
#include "foundation/recent_file_settings.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"
#include "foundation/settings_store.h"
#include "foundation/startup_switches.h"
#include "foundation/system_locale.h"
#include "objects/dispatch_bag.h"
#include "objects/sys_objects.h"
#include "platform/mfc/exception.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_error_close.h"
#include "server/form_window_classes.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/color_names.h"
#include "script/vm/command_strings.h"
#include "script/vm/color_table.h"
#include "script/vm/help_topics.h"
#include "script/vm/registers.h"
#include "shell/application_shutdown.h"
#include "server/server_requests.h"
#include "shell/code_editor_services.h"
#include "shell/command_window.h"
#include "shell/display_choice.h"
#include "shell/fatal_error.h"
#include "shell/frame_window.h"
#include "shell/message_pump.h"
#include "shell/message_que.h"
#include "shell/run_trace.h"
#include "shell/shell_state.h"
#include "shell/runtime_initialize.h"
#include "shell/script_pad.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/system_table_path.h"
#include "shell/template_bars.h"
#include "shell/workspace_designer_services.h"
#include "shell/workspace_tools.h"

namespace {

// The program's message queue: 200 entries.
constexpr int kMessageQueueCapacity = 200;

std::string systemTablePath;

void OpenPipeServerNow() { GetHtmlWriter().OpenPipeServer(); }

bool ProfileFlag(const char *section, const char *key, int byDefault) {
  return ReadIntSetting(section, key, byDefault) != 0;
}

// The signals that ask a server agent to close, taken by a thread of their
// own: the main frame is asked to close as when the system ends a session.
// They are blocked before any other thread starts, so that every thread
// inherits the block and none is interrupted by them.
sigset_t CloseSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  return signals;
}

void WatchCloseSignals(HWND frame) {
  std::thread([frame] {
    const sigset_t signals = CloseSignals();
    int signal = 0;
    while (sigwait(&signals, &signal) == 0) PostMessageA(frame, WM_CLOSE, 0, 0);
  }).detach();
}

// The program's own file, for a server agent's replacement.
std::string ProgramFile() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The folder of the settings file the switches chose, with its backslash.
std::string SettingsFolder() {
  const std::string file = GetSettingsFilePath();
  return file.substr(0, file.find_last_of('\\') + 1);
}

}  // namespace

const std::string &SystemTablePath() { return systemTablePath; }

void CShellHost::ShutdownApplication() { ::ShutdownApplication(); }

void CShellHost::RunSuspendedLoop() {
  CMessageQue *queue = GetMessageQue();
  if (!queue) return;
  // The suspended program's pad shows its input again while the user works
  // in it, and shrinks back once the program resumes.
  CCommandWnd *window = CommandWindow();
  const bool executing = window && window->IsExecuting();
  const bool collapsed = window && window->IsCollapsedForRun();
  std::string title;
  if (collapsed && ScriptPadFrame()) {
    char text[30] = {};
    ::GetWindowTextA(ScriptPadFrame()->m_hWnd, text, sizeof text);
    title = text;
  }
  if (collapsed) CCommandWnd::RestoreAfterRun(true);
  ::RunSuspendedLoop(*queue, !IsServerAgent());
  if (executing && CommandWindow() == window) {
    window->SetExecuting(true);
    if (collapsed) CCommandWnd::CollapseForRun(title.c_str());
  }
}

void CShellHost::CollapseCommandWindowForRun(const std::string &title) {
  if (ShellState().State() == kNormalDesktop) CCommandWnd::CollapseForRun(title.c_str());
}

void CShellHost::CloseFormOfThis() { CloseFormOfThisAfterError(); }

void CShellHost::SetStatusPromptText(const std::string &text, bool repaint) {
  ::SetStatusPromptText(text.c_str(), repaint);
}

void CShellHost::ShowProgress(const std::string &text, int32_t total, int32_t current, bool throttle) {
  ShowFrameProgress(text.c_str(), total, current, throttle);
}

CTheApp::CTheApp() { SetApplicationObject(this); }

CTheApp::~CTheApp() {
  // Each step names itself for the test build that watches the order.
  InstallModalStatusRefresh(false);
  TraceRunStep("recent files");
  SaveRecentFileList();
  TraceRunStep("printer object");
  if (m_printer) m_printer->Release();
  m_printer = nullptr;
  TraceRunStep("_sys objects");
  for (ISupports *&object : m_sys) {
    if (object) object->Release();
    object = nullptr;
  }
  if (m_frame) {
    TraceRunStep("main frame");
    m_frame->DestroyWindow();
  }
  SetFrameClientWindow(nullptr);
  SetFrameWindow(nullptr);
  TraceRunStep("program directory and system table");
  m_programDirectory.clear();
  systemTablePath.clear();
  TraceRunStep("message queue");
  SetMessageQue(nullptr);
  m_queue.reset();
  if (m_runtimeStarted) EndRunTime();
  SetApplicationObject(nullptr);
  TraceRunStep("console");
  EndConsoleOutput();
  if (ResourceModule()) {
    // Let go, not unloaded: the application object goes as the process ends,
    // which unmaps the library with everything else, where unloading it here
    // flushes its pages one by one (a millisecond on a virtual machine).
    TraceRunStep("resource library");
    SetResourceModule(nullptr);
  }
  if (m_windowPresenterInstalled) SetErrorPresenter(m_previousPresenter);
}

ISupports *CTheApp::DefaultSession(ISupports *value, int set) {
  if (set) m_defaultSession = value;
  return m_defaultSession;
}

ISupports *CTheApp::DatabaseList(ISupports *value, int set) {
  if (set) m_databaseList = value;
  return m_databaseList;
}

CFont &CTheApp::StockFont(AppFont which) {
  static constexpr int kStockIndex[kAppFontCount] = {OEM_FIXED_FONT, SYSTEM_FIXED_FONT, SYSTEM_FONT};
  CFont &font = m_fonts[which];
  if (!font.GetSafeHandle()) font.Attach(GetStockObject(kStockIndex[which]));
  return font;
}

void *CTheApp::GetInterface(int id) {
  if (id == IID_IAppProps) return static_cast<IAppProps *>(this);
  if (id == IID_IOrvikPrinter) return m_printer ? m_printer->GetInterface(id) : nullptr;
  return nullptr;
}

void CTheApp::InitInstance(const char *commandLine, bool displayRefused) {
  // Windows are painted when something reads their pixels (a display that
  // shows them, a capture), not each time they change.
  SetPaintOnDemand(true);
  ResolvePipeLayerEntryPoints();
  // -PR opens the request pipe while the switches are read: the handler of
  // its requests must be in place by then.
  InstallServerRequests();
  const char *argument = ParseCommandLineSwitches(commandLine, &OpenPipeServerNow);
  if (IsServerAgent()) {
    const sigset_t signals = CloseSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  }
  if (ChooseInteraction(displayRefused)) {
    m_previousPresenter = SetErrorPresenter(&m_windowPresenter);
    m_windowPresenterInstalled = true;
  }
  LoadResourceLibraryAtStartup(GetSettingsFilePath());
  OpenSystemLocale();
  PrepareFatalErrorTexts();
  InstallFatalErrorHandler(ProgramFile(), SettingsFolder());
  SetProfileFileName(GetSettingsFilePath());
  if (!IsServerAgent() && ProfileFlag("Desktop", "SplashScreen", 1)) WorkspaceTools().ShowSplashScreen();
  InitColorTable();
  BuildColorNameMaps();
  RegisterExprEditClass();
  RegisterSpinBoxClass(GetModuleHandleA(nullptr));
  RegisterTabControlClass(GetModuleHandleA(nullptr));
  InstallHintWeave();
  m_queue = std::make_unique<CMessageQue>(kMessageQueueCapacity);
  SetMessageQue(m_queue.get());
  ResetFrameRunFailures();

  m_startup = RuntimeInitialize(argument, &m_host);
  m_runtimeStarted = true;
  m_programDirectory = ProgramDirectory();
  char dbSystem[261];
  GetProfileText("CommandSettings", "DbSystem", "", dbSystem, sizeof dbSystem);
  systemTablePath = FindSystemTablePath(dbSystem, GetSettingsFilePath(), m_programDirectory);
  SetDbSystemPath(systemTablePath);
  FindProgramHelpFile();
  LoadStartupLayoutSettings();
  InstallCodeEditorServices();
  WorkspaceTools().CreateDocumentTemplates();
  CreateMainFrame();
  // The code editor's host: the key maps, settings and kernel every editor
  // window shares. A host that could not start leaves the editors without
  // key maps; it is no reason to stop the program.
  editor::StartEditorHost();
  editor::SetFontDescriptionSetter(
      [](void *fontInterface, const char *description) { static_cast<IFontProps *>(fontInterface)->SetFontText(description); });
  editor::EditorHost()->SetMainFrame(m_frame->m_hWnd);
  ShowMainWindow();
  // Without a display nobody can answer the check's questions (and a server
  // agent never asks): it logs them instead and lets the start-up go on.
  // A person who cannot log on ends it.
  if (!CheckDatabaseSystem(m_frame->m_hWnd, !IsNonInteractiveMode() && !IsServerAgent())) {
    ++m_startupFailures;
    QuitPath();  // the windows, tool bars and templates made so far go as at a quit
    throw CEndApplicationException(0);
  }
  SetDbfLogonDialog(&AnswerEngineLogonRequest);
  InstallWorkspaceDesignerServices();
  InstallDatabaseDialogs();
  SetEnginePromptDialog(&AnswerEngineInputRequest);
  ShowStartupWindows();
  AcceptDroppedFiles(m_client);
  CreateSysObjects();
  m_startupFailures += LoadCustomClassSettings();
  RegisterClipboardFormats();
  if (!RegisterFormWindowClasses()) std::fputs("The window classes of forms could not all be registered.\n", stderr);
  PostStartupArgument();
  InstallModalStatusRefresh(true);
  TraceRunStep("started");
}

void CTheApp::CreateMainFrame() {
  m_frame = new CFrameWindow;
  // Without FWS_ADDTOTITLE: the frame's title names no document.
  if (!m_frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW)) {
    m_frame = nullptr;  // a frame whose window failed has deleted itself
    FatalStartupError(LoadResourceText(10265, 255).c_str(), true);
  }
  m_pMainWnd = m_frame;
  // Scripts give the application its menu with this object as the parent.
  m_frameObject = new CBDispatchBag;
  SetMainFrameObject(m_frameObject);
  m_client = m_frame->m_hWndMDIClient;
  SetFrameWindow(m_frame->m_hWnd);
  SetFrameClientWindow(m_client);
  WorkspaceTools().CreateToolBars(m_frame->m_hWnd);
  if (IsServerAgent()) WatchCloseSignals(m_frame->m_hWnd);
}

void CTheApp::ShowMainWindow() {
  const int show = IsServerAgent() ? SW_MINIMIZE : ProfileFlag("Desktop", "Maximized", 1) ? SW_MAXIMIZE : SW_SHOW;
  m_frame->ShowWindow(show);
  ::UpdateWindow(m_frame->m_hWnd);
  if (IsServerAgent()) m_frame->TrimSystemMenu();
  StatusBar(ProfileFlag("Desktop", "StatusBar", 1), 1);
}

void CTheApp::ShowStartupWindows() {
  const bool navigator = ProfileFlag("VelmoraExplorer", "Open", 1) && !IsServerAgent();
  if (navigator) WorkspaceTools().OpenNavigator();
  if (ProfileFlag("ScriptPad", "Open", 0)) WorkspaceTools().OpenScriptPad();
}

void CTheApp::CreateSysObjects() {
  m_printer = CreatePrinterObject(true);
  m_sys[kForms] = NewSysForms();
  m_sys[kProtection] = NewSysProtection();
  m_sys[kQueries] = NewSysQueries();
  m_sys[kReports] = NewSysReports();
  m_sys[kScripts] = NewSysScripts();
  m_sys[kImages] = NewSysImages();
  m_sys[kTables] = NewSysTables();
  m_sys[kEnv] = NewSysEnv();
  m_sys[kOs] = NewSysOS();
  m_sys[kScriptOut] = NewSysScriptOutput();
}

bool CTheApp::ExecuteCommand(const char *text) {
  if (!text || !*text) return true;
  bool ranToEnd = true;
  if (WorkspaceTools().CommandWindow())
    WorkspaceTools().RunInCommandWindow(text);
  else
    ranToEnd = RunCommandString(text);
  Registers().stop = 0;
  ShellState().UpdateAfterRun(false);
  return ranToEnd;
}

void CTheApp::PostStartupArgument() {
  if (!m_startup) return;
  if (m_startup->isFile) {
    PostMessageA(m_frame->m_hWnd, kOpenFileMessage, 0, reinterpret_cast<LPARAM>(m_startup->text.c_str()));
  } else if (WorkspaceTools().CommandWindow()) {
    WorkspaceTools().PasteInCommandWindow(m_startup->text.c_str());
  } else {
    PostMessageA(m_frame->m_hWnd, kRunCommandMessage, 0, reinterpret_cast<LPARAM>(m_startup->text.c_str()));
  }
}

int32_t CTheApp::Insert(int32_t value, int set) {
  if (set) m_insertMode = value != 0;
  return m_insertMode;
}

ISupports *CTheApp::GetFrameWin() { return m_frame ? m_frameObject : nullptr; }

const char *CTheApp::Caption(const char *text, int set) { return m_frame ? m_frame->Caption(text, set) : nullptr; }

int32_t CTheApp::SpeedBar(int32_t value, int set) {
  const int32_t shown = 0;  // no tool bar window exists
  if (set && (value != 0) != (shown != 0)) WriteIntSetting("Toolbars", "Standard", value != 0);
  return shown;
}

int32_t CTheApp::StatusBar(int32_t value, int set) {
  if (!m_frame) return 0;
  CWnd &bar = m_frame->m_wndStatusBar;
  const bool shown = bar.IsWindowVisible();
  if (set && (value != 0) != shown) {
    bar.ShowWindow(value ? SW_SHOW : SW_HIDE);
    m_frame->RecalcLayout();
  }
  return bar.IsWindowVisible();
}

BOOL CTheApp::PumpMessage() { return PumpQueueMessage(*m_queue, &m_msgCur); }

LRESULT CTheApp::ProcessWndProcException(CException *, const MSG *) { throw; }

void CTheApp::RunMessagePasses() {
  bool idle = true;
  LONG idleCount = 0;
  for (;;) {
    MSG msg;
    while (idle && !m_queue->PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(idleCount++)) idle = false;
    // Nobody can close a frame that no display shows: the designer closes
    // it once its work is done. A server agent waits for its requests, and
    // a frame a display shows waits for the person in front of it.
    if (!IsServerAgent() && !IsDisplayAttached() && !HasPendingWork(*m_queue))
      PostMessageA(m_frame->m_hWnd, WM_CLOSE, 0, 0);
    do {
      if (!PumpMessage()) return;
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (m_queue->PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

int CTheApp::Run() {
  WorkspaceTools().RemoveSplashScreen();
  TraceRunStep("main loop");
  for (bool running = true; running;) {
    try {
      RunMessagePasses();
      running = false;  // the quit message
    } catch (const CEndApplicationException &end) {
      if (end.m_code == 0) running = false;
    } catch (const CEndPromptException &) {
      // Back at the prompt: the loop goes on with what is left.
      CCommandWnd::RestoreAfterFailedRun();
    } catch (const CException &failure) {
      ++m_startupFailures;
      ReportUnhandledException(failure);
      CCommandWnd::RestoreAfterFailedRun();
    }
  }
  try {
    QuitPath();
  } catch (const CException &) {
    // The frame goes all the same.
  }
  ExitInstance();
  return ExitStatus();
}

void CTheApp::QuitPath() {
  TraceRunStep("quit");
  if (!HelpFilePath().empty()) WinHelpA(m_client, HelpFilePath().c_str(), HELP_QUIT, 0);
  m_frame->ShowWindow(SW_HIDE);
  // Document windows without an owner go one at a time: closing one may
  // take others with it.
  for (;;) {
    HWND orphan = nullptr;
    for (HWND child = GetWindow(m_client, GW_CHILD); child && !orphan; child = GetWindow(child, GW_HWNDNEXT))
      if (!GetWindow(child, GW_OWNER)) orphan = child;
    if (!orphan) break;
    DestroyWindow(orphan);
  }
  TraceRunStep("main frame");
  // The application menu goes with the frame's object, before the frame.
  SetMainFrameObject(nullptr);
  if (m_frameObject) m_frameObject->Release();
  m_frameObject = nullptr;
  m_frame->DestroyWindow();  // the frame deletes itself
  DestroyToolBars();         // their windows went with the frame
  m_frame = nullptr;
  UninstallCodeEditorServices();
  editor::StopEditorHost();
  m_pMainWnd = nullptr;
  SetFrameClientWindow(nullptr);
  SetFrameWindow(nullptr);
  m_client = nullptr;
  if (m_queue->KeyCount() > 0) FlushKeyboardState();
}

int CTheApp::ExitStatus() const { return m_startupFailures + FrameRunFailures() > 0 ? 1 : 0; }
