// The run time's start without windows and its end.
#include "shell/startup.h"

#include "foundation/resource_library.h"
#include "shell/run_trace.h"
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
  TraceRunStep("plug-in libraries");
  UnloadAllDLLs();
  TraceRunStep("run time and database layer");
  FreeRuntimeBlocks();
  // The File objects went with the variables.
  TraceRunStep("low-level files");
  LLCloseAll();
  TraceRunStep("locale");
  CloseSystemLocale();
}
