/*
 * Forwards each bell request to one borrowed sounder pointer, which is swapped but never deleted
 * here, and falls back to Beep while it is null.
 */
#include "foundation/sound_bell.h"

#include "platform/win32/user/beep.h"

namespace {

constexpr uint32_t kStartupBellDurationMs = 400;
IBellSounder *installedBellSounder = nullptr;

}  // namespace

IBellSounder *SetBellSounder(IBellSounder *sounder) {
  IBellSounder *previous = installedBellSounder;
  installedBellSounder = sounder;
  return previous;
}

void SoundBell() {
  if (installedBellSounder)
    installedBellSounder->SoundBell();
  else
    Beep(kStartupBellFrequency, kStartupBellDurationMs);
}
