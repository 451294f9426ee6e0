// The application object: the program's start-up from its command line, the
// main loop, and the shutdown in the reverse order of what it owns. It is
// also the object scripts see as `_sys`, whose properties lead to the ten
// `_sys` objects it makes at start-up.
//
// The program runs without a display: the main frame is a hidden window that
// serves the frame's private messages and carries the script timers, and the
// main loop runs while there is work: the start-up command or file, the
// script tasks it queued and the timers it left running. The designer's
// windows (the frame's menus and bars, the file navigator, the command
// window) come with the display.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "foundation/startup_argument.h"
#include "objects/application_object.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/user_types.h"
#include "script/vm/interpreter_host.h"

class CMessageQue;

// What the run time asks of the shell: the end of the application ends the
// main loop.
class CShellHost : public CInterpreterHost {
 public:
  [[noreturn]] void ShutdownApplication() override;
};

class CTheApp : public CWinApp, public CSupports, public IAppProps {
 public:
  CTheApp();
  // Saves the recent files and releases what the application owns: the
  // output devices, the message queue, the `_sys` objects, the plug-in
  // libraries, the run time, the low-level files and the resource library.
  ~CTheApp() override;

  // The start-up from the command line (the text after the program's name):
  // switches, settings file, resource library, locale, run time, main
  // frame, `_sys` objects, custom classes; then the start-up argument is
  // posted to the main frame. A start-up that cannot go on ends the process.
  void InitInstance(const char *commandLine);
  // The main loop; answers the exit status: 0 when the start-up work and
  // everything it queued ran to its end, 1 when any of it failed.
  int Run();
  // 1 when any start-up work failed (also when the application ended before
  // its main loop), else 0.
  int ExitStatus() const;

  void *GetInterface(int id) override;

  // ---- IAppProps ----
  ISupports *GetPrinter() override { return nullptr; }  // no printing layer yet
  ISupports *GetSession() override { return nullptr; }  // no database engine yet
  ISupports *GetDatabases() override { return nullptr; }
  ISupports *GetForms() override { return m_sys[kForms]; }
  ISupports *GetProtection() override { return m_sys[kProtection]; }
  ISupports *GetQueries() override { return m_sys[kQueries]; }
  ISupports *GetReports() override { return m_sys[kReports]; }
  ISupports *GetScripts() override { return m_sys[kScripts]; }
  ISupports *GetImages() override { return m_sys[kImages]; }
  ISupports *GetTables() override { return m_sys[kTables]; }
  ISupports *GetEnv() override { return m_sys[kEnv]; }
  ISupports *GetOs() override { return m_sys[kOs]; }
  ISupports *GetScriptOut() override { return m_sys[kScriptOut]; }
  // The property inspector comes with the display: nothing opens.
  int32_t Inspect(CVar *) override { return 0; }

 private:
  // The `_sys` objects in the order start-up makes them.
  enum SysObject {
    kForms,
    kProtection,
    kQueries,
    kReports,
    kScripts,
    kImages,
    kTables,
    kEnv,
    kOs,
    kScriptOut,
    kSysCount
  };

  void CreateMainFrame();
  void CreateSysObjects();
  void PostStartupArgument();
  // Whether a message, a queued key or a running timer is still to come.
  bool HasWork();

  CShellHost m_host;
  std::unique_ptr<CMessageQue> m_queue;
  HWND m_frame = nullptr;
  HWND m_client = nullptr;
  std::array<ISupports *, kSysCount> m_sys{};  // counted
  std::optional<StartupText> m_startup;
  int m_startupFailures = 0;
  bool m_runtimeStarted = false;
};
