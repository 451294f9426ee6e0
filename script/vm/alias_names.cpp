// The alias prefix and the variable read by a name id.
#include "script/vm/alias_names.h"

#include "foundation/text_helpers.h"
#include "foundation/name_table.h"
#include "script/vm/calls.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"
#include "script/vm/work_area_names.h"

#include <string>

namespace {

int16_t PopNameId() {
  const auto name = static_cast<int16_t>(Top().w0.n);
  DropTop();
  return name;
}

// A copy of the name's variable's value; error 167 without a variable.
void VariableValue(int16_t name, CVar &out) {
  CVar *variable = name >= 0 ? NameVariable(name) : nullptr;
  if (!variable) RaiseStatementError(167, NameText(name));
  StorableArgument(*variable, out);
}

}  // namespace

void AliasPrefixOp() {
  const int16_t name = PopNameId();
  const std::string alias = TrimBlanks(PopTopText());
  CVar value;
  CVar::Init(value);
  if (alias == "M" || alias == "m")
    VariableValue(name, value);
  else
    WorkAreaNames().FindAliasField(alias, name, value);
  DropTop();
  *PushValueSlot() = value;
}

void PushVariableByIndexOp() {
  const int16_t name = PopNameId();
  CVar value;
  CVar::Init(value);
  VariableValue(name, value);
  *PushValueSlot() = value;
}
