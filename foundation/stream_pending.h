// TEMPORARY until the error and date work lands on main.
#pragma once
#include <cstdint>
#include "platform/win32/types.h"
int FileErrorToRuntimeError(int cause, UINT openFlags);
int32_t DayNumberFromParts(int32_t year, int month, int day, bool twoDigitYear);
bool CompileOnChangeSetting();
