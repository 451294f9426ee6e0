// Raising a run-time error where the statement cannot go on. The error
// reporting may let a run resume after some errors (a warning, an answer of
// the error dialog that returns); a failing operation that has no result to
// give then abandons its statement as an ignored error does.
#pragma once

[[noreturn]] void RaiseStatementError(int number, const char *text = "");
[[noreturn]] void RaiseStatementTypeError(int message);
