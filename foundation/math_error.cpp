// The math-error rules of the run time over the floating-point exception
// flags of the C library, which report what its math functions met.
#include "foundation/math_error.h"

#include <cfenv>

namespace {
bool mathError = false;
}  // namespace

void BeginMathCall() { std::feclearexcept(FE_ALL_EXCEPT); }

long double EndMathCall(long double result) {
  int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  if (!raised) return result;
  mathError = true;
  if (raised & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) return kMathErrorValue;
  return 0;  // underflow
}

bool MathErrorFlag() { return mathError; }

void SetMathErrorFlag(bool on) { mathError = on; }
