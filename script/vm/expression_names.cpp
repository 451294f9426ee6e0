// The mangled names are tried in the order the compiler could have made
// them: the running function's own parameters first, then the plain name
// of a variable a procedure declared, then the program's parameters.
#include "script/vm/expression_names.h"

#include "foundation/name_table.h"
#include "foundation/text_helpers.h"
#include "script/compiler/compile_driver.h"
#include "script/vm/registers.h"

#include <cctype>

namespace {

bool HasVariable(const std::string &name) {
  const int16_t id = LookupName(name.c_str());
  return id >= 0 && NameVariable(id) != nullptr;
}

// The spelling the name's variable is stored under; empty when none.
std::string VariableNameOf(const std::string &name) {
  const InterpreterRegisters &r = Registers();
  const std::string function = r.procName >= 0 ? NameText(r.procName) : "";
  if (!function.empty()) {
    for (const char *mark : {"$", "$$"}) {
      if (HasVariable(name + mark + function)) return name + mark + function;
    }
    if (HasVariable(name)) return name;
  }
  const std::string program = ProgramNameOfFile(r.programFile);
  if (!program.empty() && HasVariable(name + "$$$" + program)) return name + "$$$" + program;
  return "";
}

}  // namespace

void QualifyExpressionName(const char *text, std::string &out, bool aliasNames) {
  while (*text == ' ') ++text;
  out = text;
  std::string name = text;
  if (aliasNames) {
    const size_t arrow = name.find("->");
    if (arrow != std::string::npos) {
      const std::string alias = TrimBlanks(name.substr(0, arrow).c_str());
      if (alias.size() != 1 || std::toupper(static_cast<unsigned char>(alias[0])) != 'M') return;
      name = TrimBlanks(name.substr(arrow + 2).c_str());
      out = name;
    }
  }
  const size_t dot = name.find('.');
  const std::string variable = VariableNameOf(name.substr(0, dot));
  if (variable.empty()) return;
  out = ":" + variable + ":" + (dot == std::string::npos ? "" : name.substr(dot));
}
