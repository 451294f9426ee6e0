// The application object: the program's start-up from its command line, the
// main loop, and the shutdown in the reverse order of what it owns. It is
// also the object scripts see as `_sys`, whose properties lead to the ten
// `_sys` objects it makes at start-up.
//
// The program runs without a display: the main frame (an MDI frame with its
// status bar) is drawn into its picture only. It serves the frame's private
// messages and its client window carries the script timers. A server agent
// runs its main loop until its frame is closed (SIGTERM or SIGINT ask it to
// close); the designer, which nobody can see, closes its frame itself once
// no work is left: the start-up command or file, the script tasks it queued
// and the timers it left running.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "controls/message_box.h"
#include "foundation/startup_argument.h"
#include "objects/application_object.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/user_types.h"
#include "script/vm/interpreter_host.h"

class CFrameWindow;
class CMessageQue;

// What the run time asks of the shell: the end of the application ends the
// main loop.
class CShellHost : public CInterpreterHost {
 public:
  [[noreturn]] void ShutdownApplication() override;
  void SetStatusPromptText(const std::string &text, bool repaint) override;
  void ShowProgress(const std::string &text, int32_t total, int32_t current, bool throttle) override;
  // The program's queue runs until the suspended program is resumed; a
  // designer resumes it once no work is left.
  void RunSuspendedLoop() override;
  // In the normal desktop only.
  void CollapseCommandWindowForRun(const std::string &title) override;
  // The form that `this` holds, never opened, goes with the ended run.
  void CloseFormOfThis() override;
};

class CTheApp : public CWinApp, public CSupports, public IAppProps, public IApplicationDatabases {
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
  // `displayRefused` (--no-display) keeps the run non-interactive even where
  // a display could show it.
  void InitInstance(const char *commandLine, bool displayRefused = false);
  // The main loop until the frame closes, then the quit path; answers the
  // exit status: 0 when the start-up work and everything it queued ran to
  // its end, 1 when any of it failed.
  int Run();
  // Takes and dispatches one message of the program's queue; FALSE for the
  // quit message.
  BOOL PumpMessage() override;
  // What a window's handler throws goes on to the main loop, which sorts
  // the ends of the application, of a prompt and of a script.
  LRESULT ProcessWndProcException(CException *e, const MSG *msg) override;
  // 1 when any start-up work failed (also when the application ended before
  // its main loop), else 0.
  int ExitStatus() const;

  void *GetInterface(int id) override;

  // Runs one command string typed or chosen in the workspace: through the
  // Script Pad's command window while it is open, so that the pad keeps it
  // in its history, else at once. An empty text does nothing. Each command
  // string is compiled into code of its own and the run keeps the
  // registers, so a program suspended at a prompt finds its code as it was.
  // False when the command, run here, ended before its end.
  static bool ExecuteCommand(const char *text);
  static bool ExecuteCommandString(const std::string &text) { return ExecuteCommand(text.c_str()); }

  // The stock fonts the application keeps for the whole run.
  enum AppFont { kOemFixedFont, kSystemFixedFont, kSystemFont, kAppFontCount };
  // The stock font, attached when first asked for: a run that never asks
  // makes none.
  CFont &StockFont(AppFont which);
  // The application's palette: empty until one is made for it.
  CPalette &Palette() { return m_palette; }

  // ---- IAppProps ----
  int32_t Insert(int32_t value, int set) override;
  // The frame's script object: a property bag made with the frame, in
  // which the application menu is a member.
  ISupports *GetFrameWin() override;
  const char *Caption(const char *text, int set) override;
  const char *DdeServiceName(const char *, int) override { return nullptr; }  // no DDE service
  // No tool bar exists yet, so none shows; a change is kept in the
  // settings ("Toolbars"/"Standard") for the tool bars to come.
  int32_t SpeedBar(int32_t value, int set) override;
  int32_t StatusBar(int32_t value, int set) override;
  ISupports *GetPrinter() override { return m_printer; }
  // The default session's object: scripts log their own session on through it.
  ISupports *GetSession() override { return m_defaultSession; }
  // The database list, with the default session's standard database.
  ISupports *GetDatabases() override { return m_databaseList; }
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

  // ---- What the database layer hands over at its start and takes back at its stop ----
  ISupports *DefaultSession(ISupports *value, int set) override;
  ISupports *DatabaseList(ISupports *value, int set) override;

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
  // The frame minimised for a server agent, else maximised unless
  // "Desktop"/"Maximized" is off.
  void ShowMainWindow();
  void ShowStartupWindows();
  void CreateSysObjects();
  void PostStartupArgument();
  // The passes of the protected loop body until the quit message.
  void RunMessagePasses();
  // The main frame and the document windows go, the keys are put right.
  void QuitPath();

  // First, so that they go last: the fonts, then the palette.
  CPalette m_palette;
  // Where a person sees the windows, the message boxes and error dialogs
  // are shown to them; the presenter in force before comes back at the end.
  MessageBoxPresenter m_windowPresenter;
  IErrorPresenter *m_previousPresenter = nullptr;
  bool m_windowPresenterInstalled = false;
  std::array<CFont, kAppFontCount> m_fonts;
  CShellHost m_host;
  std::unique_ptr<CMessageQue> m_queue;
  CFrameWindow *m_frame = nullptr;  // deletes itself with its window
  ISupports *m_frameObject = nullptr;  // counted; let go of before the frame goes
  HWND m_client = nullptr;
  std::string m_programDirectory;
  std::string m_systemTablePath;
  std::array<ISupports *, kSysCount> m_sys{};  // counted
  ISupports *m_printer = nullptr;  // the `_sys` printer object's face; counted
  // Each holds the reference the database layer handed over.
  ISupports *m_defaultSession = nullptr;
  ISupports *m_databaseList = nullptr;
  std::optional<StartupText> m_startup;
  int m_startupFailures = 0;
  int32_t m_insertMode = 1;
  bool m_runtimeStarted = false;
};

// The full path of the system database, set by start-up.
const std::string &SystemTablePath();
