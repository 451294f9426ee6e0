// What a call through an interface that a floor above the interpreter
// installs does while none is installed: it fails with a run-time error of
// the system, so that a run started without the floor it needs never goes
// on as if the call had been answered.
#pragma once

// Raises error 16 ("Operation is not allowed here"); when the error dialog
// resumes, the failing statement is skipped all the same, since the call has
// no answer to give.
[[noreturn]] void FailMissingVmService();
