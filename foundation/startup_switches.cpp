// The start-up switch values, set once while the command line is parsed.
#include "foundation/startup_switches.h"

namespace {
int32_t serverMode = kDesignerServerMode;
}  // namespace

int32_t GetServerModeValue() { return serverMode; }

void SetServerModeValue(int32_t value) { serverMode = value; }

bool IsServerAgent() { return serverMode != kDesignerServerMode; }
