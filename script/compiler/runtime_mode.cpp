// The chain of run-time mode records. Records live in their callers' frames;
// only the pointer to the current one is global.
#include "script/compiler/runtime_mode.h"

namespace {
RuntimeModeRecord defaultRecord{{kModeCommandLevel, 0, 0}, nullptr};
RuntimeModeRecord *current = &defaultRecord;
}  // namespace

RuntimeModeRecord &CurrentRuntimeMode() { return *current; }

void PushRuntimeMode(RuntimeModeRecord &record) {
  for (int i = 0; i < 3; ++i) record.flags[i] = current->flags[i];
  record.previous = current;
  current = &record;
}

void RestoreRuntimeMode(RuntimeModeRecord &record) { current = record.previous; }
