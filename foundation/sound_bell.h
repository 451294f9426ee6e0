// The bell that the edits ring when they refuse a keystroke. The form layer
// installs the bell of its settings; until then the bell is the beep of the
// start-up frequency.
#pragma once

#include <cstdint>

class IBellSounder {
 public:
  virtual ~IBellSounder() = default;
  virtual void SoundBell() = 0;
};

// The frequency in Hz of the bell before anything else is configured.
constexpr uint32_t kStartupBellFrequency = 512;

// Installs a bell until it is replaced; null restores the start-up one.
// The caller keeps it alive while it is installed. Returns the one before
// (null for the start-up bell).
IBellSounder *SetBellSounder(IBellSounder *sounder);
// Sounds the installed bell, else a beep at the start-up frequency for 400 ms.
void SoundBell();
