// A host library for the binding's tests (test-only): it takes the
// program's calls and exports one entry point of the host's, so that a
// forwarded call to any other finds no address.
#include "platform/vbx/vbx_platform_calls.h"

namespace {
int partialHostMode = 0;
}

extern "C" __attribute__((visibility("default"))) void VbxHostAttach(const VbxPlatformCalls *) {}
extern "C" __attribute__((visibility("default"))) void VBXSetMode(int mode) { partialHostMode = mode; }
extern "C" __attribute__((visibility("default"))) int VBXTwp2PixX(int) { return partialHostMode; }
