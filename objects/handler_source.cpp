// Finds a handler function's source through the program that defines it:
// the function's definition names the file it was compiled from, and the
// file's procedure layout gives the method's lines as the designer keeps
// them.
#include "objects/handler_source.h"

#include <cstdint>
#include <string_view>

#include "foundation/dispatch.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/dispatch_helpers.h"
#include "objects/event_table.h"
#include "objects/procedure_layout.h"
#include "script/vm/call_frames.h"
#include "script/vm/program.h"

namespace {

// The file the function's definition was compiled from: the definition
// bound to its name, else, once the run that bound it has ended (a served
// form's program has returned before its page is written), the loaded
// program that holds it. Empty when none does.
std::string DefiningFileOf(int16_t function) {
  for (auto *record = static_cast<const ProcRecord *>(GetNameEntry(function).function); record;
       record = record->next)
    if (record->kind != kProcNative && record->fileName && *record->fileName) return record->fileName;
  for (LoadedProgram *program : LoadedPrograms())
    for (uint32_t i = 1; i < program->ProcCount(); ++i)
      if (program->Procs()[i].nameId == function && *program->FileName()) return program->FileName();
  return {};
}

}  // namespace

bool GetEventHandlerSource(ISupports *object, int event, std::string &text, std::string &name) {
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle;
  if (!dispatch || !dispatch->FindMember(EventNameId(event), &handle, 0)) return false;
  ScopedCell value;
  {
    PrivilegedScope privileged(dispatch);
    dispatch->GetValue(handle, *value);
  }
  if (value->tag != TAG_FUNCTION) return false;
  const int16_t function = CVar::GetFunctionIndex(*value);
  const std::string symbol = NameText(function);
  const size_t qualifier = symbol.find("::");
  if (qualifier == std::string::npos) return false;
  const std::string file = DefiningFileOf(function);
  if (file.empty()) return false;
  const std::string className = symbol.substr(0, qualifier);
  const std::string method = symbol.substr(qualifier + 2);
  CProcedureLayout layout;
  if (!layout.LoadClassSource(file.c_str(), className.c_str()) || !layout.HasMethod(method)) return false;
  layout.WriteMethodByName(text, method);
  text += "\r\n";
  name = method;
  return true;
}
