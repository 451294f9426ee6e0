// The run time's start-up steps for a run without windows, in the order the
// full start-up takes them.
#include "shell/startup.h"

#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/system_locale.h"
#include "objects/ll_io.h"
#include "objects/loaded_dll.h"
#include "objects/object_model.h"
#include "script/compiler/compiler_messages.h"
#include "script/compiler/name_table.h"
#include "script/compiler/runtime_error.h"
#include "script/compiler/save_stack.h"
#include "script/compiler/string_heap.h"
#include "script/compiler/variable_area.h"
#include "script/vm/interpreter_startup.h"
#include "script/vm/loaded_code_table.h"

#include <string>

void StartRunTime(IRuntimeHost *host) {
  LoadResourceLibraryAtStartup("");
  OpenSystemLocale();
  InitStringHeaps();
  InitNameTable();
  InitVariableArea();
  InitSaveStack();
  InitLoadedCodeTable(0);
  InitBuiltinVariables();
  InitObjectModel();
  LoadCompilerMessages([](int id) { return std::string(LoadResString(static_cast<UINT>(id))); });
  LoadErrorDecoration();
  InitInterpreter(host);
  SetRuntimeReady(true);
}

void EndRunTime() {
  // The plug-ins' exit entries run while the run time they may call back
  // into is still whole.
  UnloadAllDLLs();
  SetRuntimeReady(false);
  FreeInterpreter();
  FreeObjectModel();
  FreeLoadedCodeTable();
  FreeSaveStack();
  FreeVariableArea();
  FreeNameTable();
  FreeStringHeaps();
  // Files that scripts left open; the File objects were freed with the
  // variables above.
  LLCloseAll();
}
