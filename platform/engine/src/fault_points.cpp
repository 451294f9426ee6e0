// The fault hook: a plain function pointer, null outside tests.
#include "platform/engine/src/fault_points.h"

namespace {
FaultHook g_hook = nullptr;
}

void SetFaultHook(FaultHook hook) { g_hook = hook; }

void FaultPoint(const char *step) {
  if (g_hook) g_hook(step);
}
