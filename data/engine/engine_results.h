// Engine results become run-time errors here: a numbered error with its
// argument text, raised at once or left pending for the caller, and inside a
// script's try a DbException listing the engine's whole error stack. The
// last result, its context text and the server's native code stay readable
// until the next report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ISupports;

// The error an engine callback or a report recorded for its caller to raise
// after the engine call returns; number 0 when none.
struct PendingError {
  uint16_t number = 0;
  std::string text;
};
PendingError &PendingRuntimeError();
// Raises the pending error (and clears it); nothing when none is pending.
void RaisePendingRuntimeError();

// Records the code; for a non-zero code chooses the run-time error and its
// text, and raises it (raise) or leaves it pending.
void ReportEngineError(uint16_t code, bool raise);
// Leaves the error pending; with raise set raises it, with a DbException as
// its value while a script's try is active. Returns 0.
int RaiseEngineError(uint16_t code, bool raise);

// The first steps of a report without choosing an error: the code becomes
// the last result, with the engine's context text and native code.
void RecordEngineFailure(uint16_t code);

// Raises the pending error that the failed engine operation `code` left,
// with a DbException of the engine's error stack as its value while a
// script's try is active.
void RaisePendingEngineError(uint16_t code);

// What the engine said of the failure beyond its code's own message, without
// the closing full stop; empty when it said nothing more.
std::string EngineReason(uint16_t code);
// Error 45's text for a code: the engine's message, with the reason the
// engine gave in its place (its first stack entry, when that says more than
// the message) joined after it, as context is joined.
std::string EngineMessageWithReason(uint16_t code);

uint16_t GetLastEngineResult();
std::string GetLastEngineErrorText();
// 0 and "" while the last result is 0.
int16_t GetLastNativeErrorCode();
std::string GetLastEngineContextText();

// One entry of the engine's error stack as a DbError shows it.
struct EngineErrorEntry {
  uint16_t code = 0;
  int32_t nativeCode = 0;
  std::string message;
  std::string context;
};
// The data-access layer makes DbException objects; it installs this at
// start-up. Without it an error inside a try reaches the script as a plain
// Exception.
class IDbExceptionFactory {
 public:
  virtual ~IDbExceptionFactory() = default;
  // A DbException whose errors list holds the entries in order, as its
  // script object with one reference for the caller.
  virtual ISupports *NewDbException(const std::vector<EngineErrorEntry> &entries) = 0;
};
IDbExceptionFactory *SetDbExceptionFactory(IDbExceptionFactory *factory);
