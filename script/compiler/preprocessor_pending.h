// TEMPORARY until the compiler and error work lands on main.
#pragma once
#include <cstddef>
#include <cstdint>
bool CurrentCoverageSetting();
void SetCurrentCoverageSetting(bool);
const char *HomeDirectory();
void ShowPreprocessorText(const char *);
