// The value that math errors produce. The run time never stops a computation
// for a math error of the C library's functions: a domain, singularity or
// overflow error gives the math-error value 1.67E+308 (shown as stars by the
// number formatter), an underflow gives 0, and each of them sets the
// math-error flag that the arithmetic opcodes read. A result that only lost
// precision is kept and sets nothing.
#pragma once

constexpr long double kMathErrorValue = 1.67E+308L;

// The two halves of GuardedMath, for callers that cannot pass a callable.
void BeginMathCall();
long double EndMathCall(long double result);

// Runs one math function call under the rules above: the floating-point
// exception flags are cleared, the call runs, and its result is replaced by
// what the exceptions it raised call for.
template <typename Call>
long double GuardedMath(Call &&call) {
  BeginMathCall();
  return EndMathCall(call());
}

bool MathErrorFlag();
void SetMathErrorFlag(bool on);
