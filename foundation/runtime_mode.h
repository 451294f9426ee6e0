// The run-time mode records: a chain of three flag bytes that native code
// pushes while it runs script code in a mode of its own (command level, a
// quiet evaluation, a compile, a modal dialog) and pops on every way out.
// Records live in their callers' frames; the run time keeps only a pointer to
// the current one. The code that sets a flag owns its meaning; the flags that
// more than one layer reads are named here, byte by byte.
#pragma once

#include <cstdint>

struct RuntimeModeRecord {
  uint8_t flags[3] = {0, 0, 0};
  RuntimeModeRecord *previous = nullptr;
};

// Byte 0.
constexpr uint8_t kModeCommandLevel = 0x01;        // commands typed at the prompt
// The value storage's reading of bit 0x02: save declarations at command
// level. The error reporting reads the same bit as the SUSPEND state.
constexpr uint8_t kModeSaveAtCommandLevel = 0x02;
constexpr uint8_t kModeSuspended = 0x02;
constexpr uint8_t kModeCompiling = 0x08;
constexpr uint8_t kModeNestedEvaluation = 0x10;    // an error ends the evaluation
constexpr uint8_t kModeEndRunOnError = 0x40;       // an error ends the run at once
constexpr uint8_t kModeReturnToPrompt = 0x80;      // an error returns to the prompt

// Byte 1.
constexpr uint8_t kModeQuiet = 0x02;               // with kModeNestedEvaluation: no position is recorded
constexpr uint8_t kModeToolEvaluation = 0x10;      // an error ends the evaluation for a tool
constexpr uint8_t kModeModalDialogRun = 0x20;      // an error ends the run with code 16
// While the start-up steps of the settings store run: the status line and the
// error reporter's console step stand aside. The error reporting reads the
// same bit as "no echo of the error text to the output".
constexpr uint8_t kModeStartupSteps = 0x80;
constexpr uint8_t kModeNoErrorEcho = 0x80;

// Byte 2.
constexpr uint8_t kModeNoIgnore = 0x04;            // the error dialog offers no Ignore

// The current record. The record current when nothing is pushed has byte 0 =
// kModeCommandLevel. Inline: every call and every save of a name asks.
[[gnu::visibility("hidden")]] extern RuntimeModeRecord *theRuntimeMode;  // hidden: only the program links it
inline RuntimeModeRecord &CurrentRuntimeMode() { return *theRuntimeMode; }
// Copies the current record's flags into `record`, links it to the current one
// and makes it current; the caller then changes its flags.
void PushRuntimeMode(RuntimeModeRecord &record);
// Makes the record that `record` replaced current again.
void RestoreRuntimeMode(RuntimeModeRecord &record);

// A record pushed for the life of a scope and restored on every way out of
// it, normal or by exception.
class RuntimeModeScope {
 public:
  RuntimeModeScope() { PushRuntimeMode(m_record); }
  ~RuntimeModeScope() { RestoreRuntimeMode(m_record); }
  RuntimeModeScope(const RuntimeModeScope &) = delete;
  RuntimeModeScope &operator=(const RuntimeModeScope &) = delete;

  uint8_t *flags() { return m_record.flags; }

 private:
  RuntimeModeRecord m_record;
};
