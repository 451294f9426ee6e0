// TEMPORARY until the compiler and error work lands on main.
#include "script/compiler/preprocessor_pending.h"
#include <cstdio>
namespace { bool coverage = false; }
bool CurrentCoverageSetting() { return coverage; }
void SetCurrentCoverageSetting(bool b) { coverage = b; }
const char *HomeDirectory() { return ""; }
void ShowPreprocessorText(const char *text) { std::fprintf(stderr, "%s\n", text); }
