// Gathering and counting the arguments of variable-argument built-ins.
#include "objects/native_arguments.h"

#include "objects/extern_function.h"
#include "script/compiler/runtime_error.h"

#include <string>

// A zero or negative count gives an empty list and reads no cell.
std::vector<CVar *> CollectArguments(int32_t extra, va_list cells) {
  std::vector<CVar *> args(extra > 0 ? extra : 0);
  for (CVar *&cell : args) cell = va_arg(cells, CVar *);
  return args;
}

// With least 1 and most 2, argc 3 raises 59 with the text "2", and argc 0 raises 58 with "1".
bool CheckArgumentCount(int argc, int least, int most) {
  if (argc < least) {
    RaiseErrorText(58, std::to_string(least).c_str());
    return false;
  }
  if (argc > most) {
    RaiseErrorText(59, std::to_string(most).c_str());
    return false;
  }
  return true;
}

namespace {
constexpr int32_t valueResult[] = {kTypeValue};
}  // namespace

// The 1 matches valueResult's single entry.
const NativeSignature kVarArgsValueSignature = {1 | kSignatureVarArgs, valueResult};
