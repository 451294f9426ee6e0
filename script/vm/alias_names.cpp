// The alias prefix and the variable read by a name id.
#include "script/vm/alias_names.h"

#include "foundation/text_helpers.h"
#include "foundation/name_table.h"
#include "script/vm/calls.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"

#include <cctype>
#include <string>

namespace {

int16_t PopNameId() {
  const auto name = static_cast<int16_t>(Top().w0.n);
  DropTop();
  return name;
}

// A copy of the name's variable's value; error 167 without a variable.
void VariableValue(int16_t name, CVar &out) {
  CVar *variable = name >= 0 ? GetNameEntry(name).variable : nullptr;
  if (!variable) RaiseStatementError(167, NameText(name));
  StorableArgument(*variable, out);
}

// Digits from `from` to the end, at least one.
bool AllDigits(const std::string &text, size_t from) { return from < text.size() && IsAllDigits(text.c_str() + from); }

}  // namespace

void AliasPrefixOp() {
  const int16_t name = PopNameId();
  const std::string alias = TrimBlanks(PopTopText());
  std::string upper = alias;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "M") {
    CVar value;
    CVar::Init(value);
    VariableValue(name, value);
    DropTop();
    *PushValueSlot() = value;
    return;
  }
  const bool areaLetter = upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'J';
  const bool areaNumber = AllDigits(upper, 0) || (upper[0] == '_' && AllDigits(upper, 1)) ||
                          (upper.rfind("SQL_", 0) == 0 && AllDigits(upper, 4));
  RaiseStatementError(areaLetter || areaNumber ? 34 : 178, alias.c_str());
}

void PushVariableByIndexOp() {
  const int16_t name = PopNameId();
  CVar value;
  CVar::Init(value);
  VariableValue(name, value);
  *PushValueSlot() = value;
}
