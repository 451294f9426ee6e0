// The run time's start without windows and its end.
#include "shell/startup.h"

#include "foundation/resource_library.h"
#include "shell/runtime_initialize.h"
#include "foundation/system_locale.h"
#include "objects/ll_io.h"
#include "objects/loaded_dll.h"

void StartRunTime(IRuntimeHost *host) {
  LoadResourceLibraryAtStartup("");
  OpenSystemLocale();
  RuntimeInitialize("", host);
}

void EndRunTime() {
  UnloadAllDLLs();
  FreeRuntimeBlocks();
  // The File objects went with the variables.
  LLCloseAll();
  CloseSystemLocale();
}
