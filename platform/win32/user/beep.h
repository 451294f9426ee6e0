// Beeps. The headless screen has no speaker: every beep is recorded instead,
// so that tests can see that an error was signalled, and the display back end
// may play them later. A MessageBeep while the warning beep is switched off
// (SPI_SETBEEP) is not recorded, as it would not sound; Beep always is.
#pragma once

#include <vector>

#include "platform/win32/types.h"

#define MB_SIMPLEBEEP 0xFFFFFFFFu

// One recorded beep: the MessageBeep type (frequency and duration 0), or
// Beep's frequency and duration (type 0).
struct RecordedBeep {
  UINT type;
  DWORD frequency;
  DWORD duration;
  bool operator==(const RecordedBeep &) const = default;
};

// ---- MessageBeep ----
BOOL MessageBeep(UINT uType);
// ---- Beep ----
// Frequencies outside 37 to 32767 Hz fail with ERROR_INVALID_PARAMETER.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);

// The beeps so far, oldest first; taking them empties the record.
std::vector<RecordedBeep> TakeRecordedBeeps();
// The SPI_GETBEEP/SPI_SETBEEP setting; on by default.
bool BeepsEnabled();
void EnableBeeps(bool on);
