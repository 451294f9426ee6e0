// What the ground floor of the run time (the foundation's helpers and the
// run-time error reporting) asks of the layers above it: the interpreter (try
// blocks, call frames, the running program, the position of the failing
// statement, the command level, the error-handler command), the compile
// driver, the output devices, the shell's status line and shutdown, the file
// navigator and the table layer. Each operation is named after the one those
// layers offer.
//
// The default host answers for a program in which none of them runs yet: no
// try block, no program, not compiling, the console as the only output
// device, no status line or navigator, and an application without a main
// frame, whose shutdown ends the process. The interpreter and the shell
// install their own host when they start; tests install one that records
// what happens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

class ISupports;
struct CVar;

// Where a statement failed: source file (at most 259 characters), procedure
// (at most 79), line, and the kind of dialog that showed it.
struct ErrorPosition {
  std::string source;
  std::string procedure;
  int32_t line = 0;
  int32_t kind = 0;
};

// The output echoes that a write may hold off, so that it reaches only the
// other output devices.
constexpr unsigned kHoldConsoleEcho = 0x1;
constexpr unsigned kHoldLogEcho = 0x2;
// The output flags of a text that ends its line (both bits).
constexpr int kOutputEndsLine = 0x03;

class IRuntimeHost {
 public:
  virtual ~IRuntimeHost() = default;

  // ---- The interpreter ----
  // Whether a script try block is active.
  virtual bool IsTryActive() = 0;
  // Hands an Exception object to the throw step of the try statement, which
  // takes over the cell's reference and makes the matching handler current;
  // it throws instead when the exception must unwind native activations
  // first (CEndIntExecException code 14) or no handler takes it
  // (CUnCaughtException).
  virtual void ThrowIntoScript(CVar &exception) = 0;
  // Pops and releases value-stack cells down to the current call frame.
  virtual void DropValuesToFrame() = 0;
  // Whether the running program was compiled in memory (its program flags
  // have bit 0x40).
  virtual bool IsRunningInMemoryProgram() = 0;
  // The failing statement of the run: the source and procedure names of the
  // nearest frame that runs a named procedure and the line of the statement;
  // false when nothing runs.
  virtual bool GetRunPosition(ErrorPosition *position) = 0;
  // True when no program file is running (commands typed at the prompt).
  virtual bool IsAtCommandLevel() = 0;
  // Whether a script call is active: a call frame lies deeper than the
  // outermost one.
  virtual bool IsCallActive() = 0;
  // A new script Exception object (code 0, empty message) with a reference
  // for the caller; null where no interpreter runs to make one.
  virtual ISupports *CreateExceptionObject() = 0;
  // Whether the error-handler command slot holds a command.
  virtual bool IsErrorHandlerInstalled() = 0;
  // Clears the flag that a WITH block's start sets.
  virtual void ClearWithBlockFlag() = 0;
  // Clears the current `with` object.
  virtual void ClearWithObject() = 0;
  // Clears the queue of posted script tasks.
  virtual void ClearTaskQueue() = 0;

  // ---- The compile driver ----
  // Whether a COMPILE command's status display collects the messages itself.
  virtual bool CompileStatusCollectsMessages() = 0;
  // The COMPILE command's status window while one is open, else null.
  virtual HWND CompileStatusWindow() = 0;
  // The compiler's current source file, procedure and line.
  virtual ErrorPosition GetCompilePosition() = 0;
  // Before a program file is compiled again: its loaded programs are let go
  // (or kept apart while they run), so that the new object file does not
  // mix with their code.
  virtual void UnloadProgramFile(const char *fileName) = 0;

  // ---- The output devices ----
  // Writes the text to every active output device; flags 0 plain text, 3 an
  // error-like message, 0x13 one that ends the line. `held` holds echoes off.
  virtual void OutputText(const std::string &text, int flags, unsigned held) = 0;
  // Ends the current output line.
  virtual void EndOutputLine() = 0;
  // Closes the temporary output devices of the failing statement (the
  // listing outputs of a TO PRINTER or TO FILE clause).
  virtual void EndStatementOutputs() = 0;
  // Shows the console's caret when it is marked hidden.
  virtual void ShowHiddenCaret() = 0;

  // ---- The shell, the file navigator and the form windows ----
  // Shows the text as the status-bar prompt; with repaint at once.
  virtual void SetStatusPromptText(const std::string &text, bool repaint) = 0;
  // Shows the main frame's progress bar for `total` units after the text and
  // moves it to `current`; reaching the total removes it. With `throttle`
  // only the first, the last and every progress step are drawn.
  virtual void ShowProgress(const std::string &text, int32_t total, int32_t current, bool throttle) = 0;
  // Tells the file navigator that a file appeared, changed or went away.
  virtual void NotifyNavigatorOfFile(const std::string &name) = 0;
  // Marks the file navigator's list stale; a visible navigator that
  // refreshes itself rescans at once.
  virtual void RefreshNavigator() = 0;
  // Closes the windows and ends the application; never returns.
  [[noreturn]] virtual void ShutdownApplication() = 0;
  // The IDE's run-time window state and its switch.
  virtual int32_t GetRunWindowState() = 0;
  virtual void SetRunWindowState(int32_t state) = 0;
  // Ends the run of the form window that `this` refers to, if any.
  virtual void CloseFormOfThis() = 0;
  // The nested loop of the SUSPEND state: runs the program's messages until
  // an exception ends the state (CEndSuspendException, thrown past this
  // call) or the prompt resumes the program or the application quits
  // (returns).
  virtual void RunSuspendedLoop() = 0;
  // A program begins while no run from native code is active: the shell
  // shows only the results of its command window while it runs, titled so.
  virtual void CollapseCommandWindowForRun(const std::string &title) = 0;
  // Evaluates the text as one script expression quietly: false with the
  // error left pending (word and text) when it does not compile or run.
  // `namesField` tells whether the text is a table field's name alone
  // (with or without an alias), whose value the result is.
  virtual bool EvaluateExpression(const char *text, CVar &result, bool &namesField) = 0;
  // Opens the program's help file for the request (a help command and its
  // data, as WinHelp takes them).
  virtual void ShowHelp(UINT command, ULONG_PTR data) = 0;

  // ---- The table layer ----
  // Asks the table driver of the work area to retry the lock it waits for;
  // true when the lock is now held.
  virtual bool RetryAreaLock(uint16_t workArea) = 0;
};

// The default host; a host that differs in a few operations derives from it.
class DefaultRuntimeHost : public IRuntimeHost {
 public:
  bool IsTryActive() override;
  // With no try block anywhere, the throw step ends the run with the
  // exception's message (CUnCaughtException).
  void ThrowIntoScript(CVar &exception) override;
  void DropValuesToFrame() override;
  bool IsRunningInMemoryProgram() override;
  bool GetRunPosition(ErrorPosition *position) override;
  bool IsAtCommandLevel() override;
  bool IsCallActive() override;
  // No interpreter, no Exception class: the raise ends the run instead.
  ISupports *CreateExceptionObject() override;
  bool IsErrorHandlerInstalled() override;
  void ClearWithBlockFlag() override;
  void ClearWithObject() override;
  void ClearTaskQueue() override;
  bool CompileStatusCollectsMessages() override;
  HWND CompileStatusWindow() override;
  ErrorPosition GetCompilePosition() override;
  // No interpreter, so no program is loaded.
  void UnloadProgramFile(const char *fileName) override;
  // Standard output, in UTF-8, a line per text; nothing while the console
  // echo is held off.
  void OutputText(const std::string &text, int flags, unsigned held) override;
  void EndOutputLine() override;
  void EndStatementOutputs() override;
  void ShowHiddenCaret() override;
  void SetStatusPromptText(const std::string &text, bool repaint) override;
  // No main frame, so no progress bar.
  void ShowProgress(const std::string &text, int32_t total, int32_t current, bool throttle) override;
  void NotifyNavigatorOfFile(const std::string &name) override;
  void RefreshNavigator() override;
  // Ends the process with a failure status: there is no main frame.
  [[noreturn]] void ShutdownApplication() override;
  int32_t GetRunWindowState() override;
  void SetRunWindowState(int32_t state) override;
  void CloseFormOfThis() override;
  // No message loop runs, so nothing could resume or cancel the program:
  // it resumes at once.
  void RunSuspendedLoop() override;
  // No shell, so no command window.
  void CollapseCommandWindowForRun(const std::string &title) override;
  // No interpreter: error 16 is left pending.
  bool EvaluateExpression(const char *text, CVar &result, bool &namesField) override;
  // No interpreter, so no help file is known: nothing opens.
  void ShowHelp(UINT command, ULONG_PTR data) override;
  bool RetryAreaLock(uint16_t workArea) override;
};

// The host in force: the one installed, else the default host.
IRuntimeHost &RuntimeHost();
// Installs a host until it is replaced; null restores the default. The caller
// keeps the host alive while it is installed. Returns the host installed
// before (null for the default).
IRuntimeHost *SetRuntimeHost(IRuntimeHost *host);
