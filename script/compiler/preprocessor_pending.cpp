// TEMPORARY until the compiler and error work lands on main.
#include "script/compiler/preprocessor_pending.h"
#include <cstdio>
namespace { int maxName = 32; bool coverage = false; }
int CurrentMaxNameLength() { return maxName; }
void SetCurrentMaxNameLength(int n) { maxName = n; }
bool CurrentCoverageSetting() { return coverage; }
void SetCurrentCoverageSetting(bool b) { coverage = b; }
const char *HomeDirectory() { return ""; }
void ShowPreprocessorText(const char *text) { std::fprintf(stderr, "%s\n", text); }
