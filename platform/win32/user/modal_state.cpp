// The non-interactive switch and the stack of open modal loops. Modal loops
// run on the window thread only, so the stack needs no lock; the switch may
// be read from any thread.
#include "platform/win32/user/modal_state.h"

#include <atomic>
#include <cstdio>
#include <deque>

#include "platform/win32/user/window_thread.h"

namespace {

std::atomic<bool> nonInteractive{false};
std::atomic<bool> displayAttached{false};

// Held inside a function so that it is constructed on first use, even if that comes during static
// initialisation elsewhere.
std::function<bool()> &Refusal() {
  static std::function<bool()> refusal;
  return refusal;
}

std::deque<ModalDriver> &Drivers() {
  static std::deque<ModalDriver> drivers;
  return drivers;
}

std::vector<std::string> &ModalLoops() {
  static std::vector<std::string> loops;
  return loops;
}

}  // namespace

void SetDisplayAttached(bool attached) { displayAttached.store(attached); }

bool IsDisplayAttached() { return displayAttached.load(); }

void SetNonInteractiveMode(bool on) { nonInteractive.store(on); }

bool IsNonInteractiveMode() { return nonInteractive.load(); }

ModalLoopScope::ModalLoopScope(std::string description) {
  RequireWindowThread("a modal loop");
  ModalLoops().push_back(std::move(description));
}

// Removes the newest entry without looking at it, so scopes must end in the reverse order of their
// start, as nested local variables do.
ModalLoopScope::~ModalLoopScope() { ModalLoops().pop_back(); }

// Hands out a copy, which later loops do not change.
std::vector<std::string> OpenModalLoops() { return ModalLoops(); }

void LogNonInteractive(const std::string &text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void SetModalRefusal(std::function<bool()> refusal) { Refusal() = std::move(refusal); }

// With none installed nothing is refused; otherwise the function is asked anew at each call.
bool ModalRunRefused() { return Refusal() && Refusal()(); }

namespace {
std::function<void()> &Notice() {
  static std::function<void()> notice;
  return notice;
}
}  // namespace

void SetModalRunNotice(std::function<void()> notice) { Notice() = std::move(notice); }

void NoticeModalRun() {
  if (Notice()) Notice()();
}

void QueueModalDriver(ModalDriver driver) { Drivers().push_back(std::move(driver)); }

// The driver leaves the queue before it runs, so if it opens a modal run of its own, that run
// takes the next driver and not this one again. It may also queue more drivers.
bool RunNextModalDriver(HWND modal) {
  if (Drivers().empty()) return false;
  ModalDriver driver = std::move(Drivers().front());
  Drivers().pop_front();
  driver(modal);
  return true;
}

size_t QueuedModalDrivers() { return Drivers().size(); }

void ClearModalDrivers() { Drivers().clear(); }
