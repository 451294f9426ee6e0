// The start-up switch values, set once at start-up on the main thread.
#include "foundation/startup_switches.h"

namespace {
int serverMode = -1;
}  // namespace

int GetServerModeValue() { return serverMode; }

void SetServerModeValue(int value) { serverMode = value; }

bool IsServerAgent() { return serverMode != -1; }
