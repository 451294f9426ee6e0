// What modal user interface may do in this process. In non-interactive mode (a
// server agent, or a test that asks for it) modal dialogs, message boxes,
// popup menus and drag loops must return at once with their cancel answer and
// log their text, because nobody is there to answer them. Each modal loop
// that runs registers itself for its lifetime, so a wait that could never end
// under the test clock can say which loops were open.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// Drivers for modal loops under a test's manual clock. When a modal loop
// would wait with nothing to do, the next queued driver runs (it injects
// input or posts messages, and must not pump); with none queued the wait
// fails as before, naming the open loops. Test sessions clear them.
void QueueModalDriver(std::function<void()> driver);
// Runs the next driver; false when none is queued or no modal loop is open.
bool RunNextModalDriver();
void ClearModalDrivers();
