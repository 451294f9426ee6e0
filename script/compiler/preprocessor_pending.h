// TEMPORARY until the compiler and error work lands on main.
#pragma once
#include <cstddef>
#include <cstdint>
int CurrentMaxNameLength();
void SetCurrentMaxNameLength(int);
bool CurrentCoverageSetting();
void SetCurrentCoverageSetting(bool);
const char *HomeDirectory();
void ShowPreprocessorText(const char *);
