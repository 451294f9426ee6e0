// What modal user interface may do in this process. In non-interactive mode (a
// server agent, or a test that asks for it) modal dialogs, message boxes,
// popup menus and drag loops must return at once with their cancel answer and
// log their text, because nobody is there to answer them. Each modal loop
// that runs registers itself for its lifetime, so a wait that could never end
// under the test clock can say which loops were open.
#pragma once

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
