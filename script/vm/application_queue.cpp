// The program's queue as the shell named it.
#include "script/vm/application_queue.h"

namespace {
IApplicationQueue *named = nullptr;
}  // namespace

IApplicationQueue *ApplicationQueue() { return named; }

void SetApplicationQueue(IApplicationQueue *queue) { named = queue; }
