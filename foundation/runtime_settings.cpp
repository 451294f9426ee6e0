// The one settings record of the program; main thread only.
#include "foundation/runtime_settings.h"

constinit RuntimeSettings theRuntimeSettings;
