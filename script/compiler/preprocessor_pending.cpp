// TEMPORARY until the compiler and error work lands on main.
#include "script/compiler/preprocessor_pending.h"
#include <pthread.h>
#include <cstdio>
namespace { int maxName = 32; bool coverage = false; }
int CurrentMaxNameLength() { return maxName; }
void SetCurrentMaxNameLength(int n) { maxName = n; }
bool CurrentCoverageSetting() { return coverage; }
void SetCurrentCoverageSetting(bool b) { coverage = b; }
namespace { int32_t compileLine = 0; }
void SetCurrentCompileLine(int32_t n) { compileLine = n; }
int32_t CurrentCompileLine() { return compileLine; }
size_t NativeStackRemaining() {
  pthread_attr_t attr; void *address = nullptr; size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) { pthread_attr_getstack(&attr, &address, &size); pthread_attr_destroy(&attr); }
  char here; return (size_t)(&here - (char *)address);
}
const char *HomeDirectory() { return ""; }
void ShowPreprocessorText(const char *text) { std::fprintf(stderr, "%s\n", text); }
