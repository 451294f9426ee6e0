// The text functions of the xBase language. Each reads its arguments
// through the value conversions (a table field is read through the table
// layer), so that a key expression evaluates them on the engine's record.
#include "objects/xbase_text_functions.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/dates.h"
#include "foundation/locale.h"
#include "foundation/runtime_error.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kErrorWrongType = 163;
constexpr int kXbaseTextFunctionsErrorInvalidValue = 189;
constexpr int32_t kStrDefaultWidth = 10;
// A number's text never needs more: 20 digits and a sign, a point and 18
// decimals.
constexpr int32_t kStrMaxWidth = 255;
constexpr int32_t kStrMaxDecimals = 18;

// upper(text): the text in capitals, by the locale's case table (the key
// function of character indexes that ignore case).
void Upper(CVar &result, const CMethodArguments &arguments) {
  if (arguments.Count() != 1 || !(CVar::Flags(arguments[0]) & TF_CHARACTER)) RaiseError(kErrorWrongType);
  std::string text = ValueToText(arguments[0]);
  BufferToUpper(text.data(), static_cast<int>(text.size()));
  CVar::SetString(result, text.data(), static_cast<int32_t>(text.size()));
}

// str(number [, width [, decimals]]): the number rounded to the decimals
// (0 by default) and right-aligned in the width (10 by default); a number
// too wide for it gives the width in asterisks.
void Str(CVar &result, const CMethodArguments &arguments) {
  if (arguments.Count() < 1 || arguments.Count() > 3) RaiseError(kErrorWrongType);
  const long double number = ValueToFloat(arguments[0]);
  const int32_t width = arguments.Count() > 1 ? ValueToInt32(arguments[1]) : kStrDefaultWidth;
  const int32_t decimals = arguments.Count() > 2 ? ValueToInt32(arguments[2]) : 0;
  if (width < 1 || width > kStrMaxWidth || decimals < 0 || decimals > kStrMaxDecimals) RaiseError(kXbaseTextFunctionsErrorInvalidValue);
  std::string text;
  // Halves round away from zero (the formatter would round them to even).
  const long double scale = std::pow(10.0L, decimals);
  const long double rounded = std::round(number * scale) / scale;
  if (std::isfinite(rounded)) {
    char buffer[kStrMaxWidth + 64];
    std::snprintf(buffer, sizeof buffer, "%*.*Lf", static_cast<int>(width), static_cast<int>(decimals), rounded);
    text = buffer;
  }
  if (text.empty() || static_cast<int32_t>(text.size()) > width) text.assign(static_cast<size_t>(width), '*');
  CVar::SetString(result, text.data(), static_cast<int32_t>(text.size()));
}

// dtos(date): the date as YYYYMMDD, which sorts as the dates do; the
// blank date gives eight blanks.
void Dtos(CVar &result, const CMethodArguments &arguments) {
  if (arguments.Count() != 1) RaiseError(kErrorWrongType);
  const DateDigits digits = DayNumberToDigits(ValueToDate(arguments[0]));
  CVar::SetString(result, digits.digits, static_cast<int32_t>(sizeof digits.digits));
}

}  // namespace

void InstallXbaseTextFunctions() {
  InstallXbaseFunction(XbaseFunction::kUpper, &Upper);
  InstallXbaseFunction(XbaseFunction::kStr, &Str);
  InstallXbaseFunction(XbaseFunction::kDtos, &Dtos);
}
