// What modal user interface may do in this process. In non-interactive mode (a
// server agent, or a test that asks for it) modal dialogs, message boxes,
// popup menus and drag loops must return at once with their cancel answer and
// log their text, because nobody is there to answer them. Each modal loop
// that runs registers itself for its lifetime, so a wait that could never end
// under the test clock can say which loops were open.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/user/user_types.h"
#include <vector>

// Whether a display shows the program's windows, so that a person can see
// and answer a modal run. The headless window manager has none; a display
// back end says so when it attaches (a test may stand in for one). Callers
// that would otherwise wait for a person nobody shows a dialog to answer
// Cancel while none is attached.
void SetDisplayAttached(bool attached);
bool IsDisplayAttached();

// Switches non-interactive mode on or off for the whole process.
void SetNonInteractiveMode(bool on);
bool IsNonInteractiveMode();

// Registers a modal loop for the lifetime of the scope; the description names
// it (kind and caption) for reports.
class ModalLoopScope {
 public:
  explicit ModalLoopScope(std::string description);
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope &) = delete;
  ModalLoopScope &operator=(const ModalLoopScope &) = delete;
};

// The open modal loops, outermost first.
std::vector<std::string> OpenModalLoops();

// Writes a line about a modal run that did not wait (non-interactive mode)
// to standard error, the log of a process without a display.
void LogNonInteractive(const std::string &text);

// The refusal in force: while it answers true a modal dialog or message box
// asked for ends at once with -1 (a server agent serving a request). The
// program installs it at start-up; none is installed by default.
void SetModalRefusal(std::function<bool()> refusal);
bool ModalRunRefused();

// The notice in force is called before a modal dialog shows and after it
// ends (the program refreshes its status bar there). None by default.
void SetModalRunNotice(std::function<void()> notice);
void NoticeModalRun();

// Modal drivers answer modal runs for tests: when a modal run under a test's
// manual clock has nothing to do, the next queued driver is taken and called
// with the modal window; it typically injects input. With none queued the
// wait ends the process with a report of the open modal loops.
using ModalDriver = std::function<void(HWND modal)>;
void QueueModalDriver(ModalDriver driver);
// Takes and runs the next driver; false when none is queued.
bool RunNextModalDriver(HWND modal);
size_t QueuedModalDrivers();
void ClearModalDrivers();
