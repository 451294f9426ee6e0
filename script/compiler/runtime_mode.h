// The run-time mode records: a chain of three flag bytes that native code
// pushes while it runs script code in a mode of its own (command level, quiet
// evaluation, a compile, a modal dialog) and pops on every way out. The code
// that sets a flag owns its meaning; the value storage reads byte 0 bits 0
// (command level) and 1 (save declarations at command level).
#pragma once

#include <cstdint>

struct RuntimeModeRecord {
  uint8_t flags[3] = {0, 0, 0};
  RuntimeModeRecord *previous = nullptr;
};

// Byte 0 of the run-time mode record.
constexpr uint8_t kModeCommandLevel = 0x01;
constexpr uint8_t kModeSaveAtCommandLevel = 0x02;

// The current record. The default record, current when nothing is pushed, has
// byte 0 = 1 (command level).
RuntimeModeRecord &CurrentRuntimeMode();
// Copies the current record's flags into `record`, links it to the current one
// and makes it current; the caller then changes its flags.
void PushRuntimeMode(RuntimeModeRecord &record);
// Makes the record that `record` replaced current again.
void RestoreRuntimeMode(RuntimeModeRecord &record);
