// Start-up and clean-up of the interpreter's own state.
#include "script/vm/interpreter_startup.h"

#include "script/compiler/compile_error.h"
#include "script/compiler/variable_area.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/name_lookup.h"
#include "script/vm/procedure_files.h"
#include "script/vm/program.h"
#include "script/vm/registers.h"
#include "script/vm/try_blocks.h"
#include "script/vm/value_stack.h"

namespace {
// Sets up and tears down the interpreter's shared state: value stack, registers and run-time host.
// This static host serves when the caller passes none, and outlives every run between the two
// calls.
CInterpreterHost interpreterHost;
}  // namespace

void InitInterpreter(IRuntimeHost *host) {
  AllocValueStack();
  InstallNameTableGrowthFailure();
  Registers().topLevel = 1;
  SetRuntimeHost(host ? host : &interpreterHost);
}

void FreeInterpreter() {
  ClearTryRecords();
  // The with object is released while the value stack and loaded programs still exist.
  CVar::Clear(WithCell());
  FreeValueStack();
  ReleaseAllProcedureFiles();
  FreeLoadedPrograms();
  Registers() = InterpreterRegisters{};
  SetRuntimeHost(nullptr);
}
