// The application object's start-up, main loop and shutdown.
#include "shell/application.h"

#include "foundation/html_writer.h"
#include "foundation/pipe_layer.h"
#include "foundation/recent_file_settings.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "shell/runtime_initialize.h"
#include "foundation/settings_store.h"
#include "foundation/startup_switches.h"
#include "foundation/system_locale.h"
#include "foundation/interface_ids.h"
#include "objects/sys_objects.h"
#include "platform/mfc/exception.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_procedure.h"
#include "foundation/console_output.h"
#include "reports/print_driver.h"
#include "foundation/error_presenter.h"
#include "foundation/runtime_error.h"
#include "script/vm/color_names.h"
#include "script/vm/color_table.h"
#include "script/vm/help_topics.h"
#include "foundation/interpreter_exceptions.h"
#include "shell/frame_window.h"
#include "shell/message_que.h"
#include "shell/startup.h"

namespace {

// The program's message queue: 200 entries.
constexpr int kMessageQueueCapacity = 200;
// The class library's idle-kick message, which the loop does not dispatch.
constexpr UINT kIdleKickMessage = 0x36A;
constexpr const char *kFrameClass = "JSMain";
constexpr const char *kClientClass = "JSClient";

void OpenPipeServerNow() { GetHtmlWriter().OpenPipeServer(); }

// Registers a window class of the program, unless it is already there.
void RegisterProgramClass(const char *name, WNDPROC procedure) {
  WNDCLASSA existing;
  if (GetClassInfoA(nullptr, name, &existing)) return;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
}

}  // namespace

void CShellHost::ShutdownApplication() { throw CEndApplicationException(0); }

CTheApp::CTheApp() { SetApplicationObject(this); }

CTheApp::~CTheApp() {
  SaveRecentFileList();
  for (ISupports *&object : m_sys) {
    if (object) object->Release();
    object = nullptr;
  }
  if (m_frame) DestroyWindow(m_frame);
  SetFrameClientWindow(nullptr);
  SetFrameWindow(nullptr);
  SetMessageQue(nullptr);
  m_queue.reset();
  if (m_runtimeStarted) EndRunTime();
  SetApplicationObject(nullptr);
  EndConsoleOutput();
  if (HMODULE resources = ResourceModule()) {
    SetResourceModule(nullptr);
    FreeLibrary(resources);
  }
}

void *CTheApp::GetInterface(int id) { return id == IID_IAppProps ? static_cast<IAppProps *>(this) : nullptr; }

void CTheApp::InitInstance(const char *commandLine) {
  ResolvePipeLayerEntryPoints();
  const char *argument = ParseCommandLineSwitches(commandLine, &OpenPipeServerNow);
  LoadResourceLibraryAtStartup(GetSettingsFilePath());
  OpenSystemLocale();
  SetProfileFileName(GetSettingsFilePath());
  InitColorTable();
  BuildColorNameMaps();
  m_queue = std::make_unique<CMessageQue>(kMessageQueueCapacity);
  SetMessageQue(m_queue.get());
  ResetFrameRunFailures();

  m_startup = RuntimeInitialize(argument, &m_host);
  m_runtimeStarted = true;
  LoadStartupLayoutSettings();
  CreateMainFrame();
  FindProgramHelpFile();
  CreateSysObjects();
  m_startupFailures += LoadCustomClassSettings();
  PostStartupArgument();
}

void CTheApp::CreateMainFrame() {
  RegisterProgramClass(kFrameClass, FrameWindowProcedure);
  RegisterProgramClass(kClientClass, DefWindowProcA);
  // Without a display the frame stays hidden; it serves its messages and
  // its client window carries the script timers.
  m_frame = CreateWindowA(kFrameClass, LoadResourceText(20070, 255).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  if (!m_frame) FatalStartupError(LoadResourceText(10265, 255).c_str(), true);
  m_client = CreateWindowA(kClientClass, "", WS_CHILD, 0, 0, 0, 0, m_frame, nullptr, nullptr, nullptr);
  SetFrameWindow(m_frame);
  SetFrameClientWindow(m_client);
}

void CTheApp::CreateSysObjects() {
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

void CTheApp::PostStartupArgument() {
  if (!m_startup) return;
  PostMessageA(m_frame, m_startup->isFile ? kOpenFileMessage : kRunCommandMessage, 0,
               reinterpret_cast<LPARAM>(m_startup->text.c_str()));
}

bool CTheApp::HasWork() {
  MSG msg;
  return m_queue->Count() > 0 || ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) || NextTimerDue().has_value();
}

int CTheApp::Run() {
  for (bool running = true; running;) {
    try {
      while (running && HasWork()) {
        MSG msg;
        if (!m_queue->GetMessage(&msg)) {
          running = false;  // the quit message
        } else if (msg.message != kIdleKickMessage) {
          m_queue->DispatchMessage(&msg);
        }
      }
      running = false;
    } catch (const CEndApplicationException &end) {
      if (end.m_code == 0) running = false;
    } catch (const CEndPromptException &) {
      // Back at the prompt: the loop goes on with what is left.
    } catch (const CException &failure) {
      ++m_startupFailures;
      ReportUnhandledException(failure);
    }
  }
  return ExitStatus();
}

int CTheApp::ExitStatus() const { return m_startupFailures + FrameRunFailures() > 0 ? 1 : 0; }
