// What a call through an interface that a higher floor installs does while
// none is installed: it fails with a run-time error of the system, so that a
// program started without the floor it needs never goes on as if the call
// had been answered.
#pragma once

// Error numbers of the missing services: the database layer's, and that of
// any other floor.
constexpr int kErrorDatabaseLayerMissing = 244;  // "Database engine is not initialised"
constexpr int kErrorServiceMissing = 16;         // "Operation is not allowed here"

// Raises the error; when the error dialog resumes, the failing statement is
// skipped all the same, since the call has no answer to give.
[[noreturn]] void FailMissingService(int errorNumber);
