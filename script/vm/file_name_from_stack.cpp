// A command's file-name argument taken from the top of the value stack.
#include "script/vm/file_name_from_stack.h"

#include "foundation/file_name_resolution.h"
#include "script/vm/value_stack.h"

#include <string>

bool ResolveFileNameFromStack(int type, const char **text, DWORD flags, UINT promptId, bool intern) {
  const std::string name = PopTopText();
  const bool resolved = ResolveFileNameArgument(name.c_str(), type, text, flags, promptId, intern);
  DropTop();
  return resolved;
}
