// The class library's resource module, set once at start-up.
#include "platform/mfc/resource_handle.h"

namespace {
HINSTANCE resourceHandle = nullptr;
}

HINSTANCE AfxGetResourceHandle() { return resourceHandle; }

void AfxSetResourceHandle(HINSTANCE hInstResource) { resourceHandle = hInstResource; }
