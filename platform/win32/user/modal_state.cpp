// The non-interactive switch and the stack of open modal loops. Modal loops
// run on the window thread only, so the stack needs no lock; the switch may
// be read from any thread.
#include "platform/win32/user/modal_state.h"

#include <atomic>

#include "platform/win32/user/window_thread.h"

namespace {

std::atomic<bool> nonInteractive{false};

std::vector<std::string> &ModalLoops() {
  static std::vector<std::string> loops;
  return loops;
}

}  // namespace

void SetNonInteractiveMode(bool on) { nonInteractive.store(on); }

bool IsNonInteractiveMode() { return nonInteractive.load(); }

ModalLoopScope::ModalLoopScope(std::string description) {
  RequireWindowThread("a modal loop");
  ModalLoops().push_back(std::move(description));
}

ModalLoopScope::~ModalLoopScope() { ModalLoops().pop_back(); }

std::vector<std::string> OpenModalLoops() { return ModalLoops(); }
