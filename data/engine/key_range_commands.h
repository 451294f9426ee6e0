// The key-range command of the work areas (SET KEY TO). Installed with the
// database layer.
#pragma once

void InstallKeyRangeCommands();
