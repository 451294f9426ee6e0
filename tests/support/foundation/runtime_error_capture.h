// Runs code that may raise run-time errors the way native code runs script
// code that must survive one: the run time marked ready and a run-time mode
// pushed whose byte 0 bit 0x40 makes an error end the run at once. A raise
// then ends the action with CEndIntExecException code 10 and leaves its
// number in the error word and its argument in the error text. A fatal error
// ends the application instead: the shutdown throws the end-of-application
// exception, as the shell's does with a main frame, and the error box goes
// to a presenter that keeps its text.
#pragma once

#include <string>

#include "foundation/runtime_mode.h"
#include "foundation/error_dialog.h"
#include "foundation/error_presenter.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/interpreter_exceptions.h"

// Marks the run time ready for the life of a scope.
class RuntimeReadyScope {
 public:
  RuntimeReadyScope() : m_wasReady(IsRuntimeReady()) { SetRuntimeReady(true); }
  ~RuntimeReadyScope() { SetRuntimeReady(m_wasReady); }
  RuntimeReadyScope(const RuntimeReadyScope &) = delete;
  RuntimeReadyScope &operator=(const RuntimeReadyScope &) = delete;

 private:
  bool m_wasReady;
};

// The default host, except that ending the application throws.
class ShutdownThrowsHost : public DefaultRuntimeHost {
 public:
  [[noreturn]] void ShutdownApplication() override { throw CEndApplicationException(0); }
};

// Keeps the last message box's text and the last dialog's message; answers
// every box with IDCANCEL and every dialog with `answer`.
class RecordingPresenter : public IErrorPresenter {
 public:
  int MessageBox(HWND, const std::string &text, const std::string &caption, UINT style,
                 const std::string &helpFile, DWORD helpContext) override {
    boxText = text;
    boxCaption = caption;
    boxStyle = style;
    boxHelpFile = helpFile;
    boxHelpContext = helpContext;
    ++boxes;
    return boxAnswer;
  }
  int RunExitPanel(CExitPanel &panel) override {
    dialogMessage = panel.m_message;
    dialogCaption = panel.m_caption;
    dialogSource = panel.m_source;
    dialogProcedure = panel.m_procedure;
    dialogLine = panel.m_line;
    dialogControls = panel.InitialControls();
    ++dialogs;
    return answer;
  }
  int RunRetryDialog(CRetryLoc &dialog) override {
    retryPrompt = dialog.Prompt();
    return IDCANCEL;
  }

  // Before each case of a table: the next dialog gets `reply`, and no
  // earlier dialog's place is mistaken for the case's own.
  void AwaitDialog(int reply) {
    answer = reply;
    dialogProcedure.clear();
    dialogLine = 0;
  }

  std::string boxText, boxCaption, boxHelpFile, retryPrompt;
  std::string dialogMessage, dialogCaption, dialogSource, dialogProcedure;
  int32_t dialogLine = 0;
  CExitPanel::Controls dialogControls{};
  UINT boxStyle = 0;
  DWORD boxHelpContext = 0;
  int boxes = 0;
  int dialogs = 0;
  int boxAnswer = IDCANCEL;
  int answer = IDCANCEL;
};

// Installs a host and a presenter for the life of a scope.
template <typename Host = ShutdownThrowsHost>
class ErrorHostScope {
 public:
  ErrorHostScope() : m_previousHost(SetRuntimeHost(&host)), m_previousPresenter(SetErrorPresenter(&presenter)) {}
  ~ErrorHostScope() {
    SetRuntimeHost(m_previousHost);
    SetErrorPresenter(m_previousPresenter);
  }
  ErrorHostScope(const ErrorHostScope &) = delete;
  ErrorHostScope &operator=(const ErrorHostScope &) = delete;

  Host host;
  RecordingPresenter presenter;

 private:
  IRuntimeHost *m_previousHost;
  IErrorPresenter *m_previousPresenter;
};

// The number of the error that `action` raised, 0 when it raised none.
template <typename Action>
int RaisedError(Action action) {
  RuntimeReadyScope ready;
  ErrorHostScope<> hosts;
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeEndRunOnError;
  SetErrorWord(0);
  try {
    action();
  } catch (const CEndIntExecException &e) {
    if (e.m_code == kEndExecNestedError) return GetErrorWord();
    throw;
  }
  return 0;
}

// Whether `action` raised a fatal error, which ends the application.
template <typename Action>
bool EndsApplication(Action action) {
  RuntimeReadyScope ready;
  ErrorHostScope<> hosts;
  try {
    action();
  } catch (const CEndApplicationException &) {
    return true;
  }
  return false;
}
