// The chain of run-time mode records. Only the pointer to the current record
// is global; main thread only, like the rest of the run time.
#include "foundation/runtime_mode.h"

namespace {
RuntimeModeRecord defaultRecord{{kModeCommandLevel, 0, 0}, nullptr};
}  // namespace

RuntimeModeRecord *theRuntimeMode = &defaultRecord;

void PushRuntimeMode(RuntimeModeRecord &record) {
  for (int i = 0; i < 3; ++i) record.flags[i] = theRuntimeMode->flags[i];
  record.previous = theRuntimeMode;
  theRuntimeMode = &record;
}

void RestoreRuntimeMode(RuntimeModeRecord &record) { theRuntimeMode = record.previous; }
