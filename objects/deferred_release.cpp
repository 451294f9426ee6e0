// One program-wide queue of objects waiting for a release and the busy mark
// that keeps a release from inside a destructor from draining it again.
#include "objects/deferred_release.h"

#include <deque>

namespace {
std::deque<ISupports *> &Queue() {
  static std::deque<ISupports *> queue;
  return queue;
}
bool draining = false;
}  // namespace

void DeferredRelease(ISupports *object) {
  Queue().push_back(object);
  if (draining) return;
  draining = true;
  while (!Queue().empty()) {
    ISupports *next = Queue().front();
    Queue().pop_front();
    next->Release();
  }
  draining = false;
}
