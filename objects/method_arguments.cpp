// Reading the variable arguments of a built-in method.
#include "objects/method_arguments.h"

#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

#include <string>

CMethodArguments::CMethodArguments(int32_t count, va_list list) {
  for (int32_t i = 0; i < count; ++i) m_cells.push_back(va_arg(list, const CVar *));
}

bool CMethodArguments::CheckCount(int32_t minimum, int32_t maximum) const {
  if (Count() < minimum) {
    RaiseErrorText(58, std::to_string(minimum).c_str());
    return false;
  }
  if (Count() > maximum) {
    RaiseErrorText(59, std::to_string(maximum).c_str());
    return false;
  }
  return true;
}

bool CMethodArguments::OptionalText(std::string &text) const {
  constexpr int kWrongTypeError = 163;
  if (!CheckCount(0, 1)) return false;
  if (Count() == 1 && !CVar::IsStringTag((*this)[0].tag)) {
    RaiseError(kWrongTypeError);
    return false;
  }
  text = Count() ? std::string(ArgumentText((*this)[0])) : std::string();
  return true;
}
