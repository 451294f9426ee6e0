// The non-interactive switch and the stack of open modal loops. Modal loops
// run on the window thread only, so the stack needs no lock; the switch may
// be read from any thread.
#include "platform/win32/user/modal_state.h"

#include <atomic>
#include <deque>

#include "platform/win32/user/window_thread.h"

namespace {

std::atomic<bool> nonInteractive{false};

std::vector<std::string> &ModalLoops() {
  static std::vector<std::string> loops;
  return loops;
}

std::deque<std::function<void()>> &Drivers() {
  static std::deque<std::function<void()>> drivers;
  return drivers;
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

void QueueModalDriver(std::function<void()> driver) { Drivers().push_back(std::move(driver)); }

bool RunNextModalDriver() {
  if (ModalLoops().empty() || Drivers().empty()) return false;
  std::function<void()> driver = std::move(Drivers().front());
  Drivers().pop_front();
  driver();
  return true;
}

void ClearModalDrivers() { Drivers().clear(); }
