// Errors raised while an object is destroyed: the destruction runs inside
// whatever instruction let the object go, ends in a catch that lets nothing
// out, and a raise handed to a script's try would already have moved the
// script to its handler. While a CKeepRaises lives inside an interpreter
// run, the first error raised is kept instead, and the raise ends in
// CKeptRaiseException, which the destruction's catch takes. The interpreter
// raises the kept error once the instruction has finished, where a raise is
// sound. Outside a run an error is reported as ever, and fatal ones always.
#pragma once

struct CVar;

class CKeepRaises {
 public:
  CKeepRaises();
  ~CKeepRaises();
  CKeepRaises(const CKeepRaises &) = delete;
  CKeepRaises &operator=(const CKeepRaises &) = delete;
};

// Marks a run of the interpreter, which raises kept errors as it goes.
class CScriptRunForKeptRaises {
 public:
  CScriptRunForKeptRaises();
  ~CScriptRunForKeptRaises();
  CScriptRunForKeptRaises(const CScriptRunForKeptRaises &) = delete;
  CScriptRunForKeptRaises &operator=(const CScriptRunForKeptRaises &) = delete;
};

struct CKeptRaiseException {};

// Whether a raise now is kept: a destruction inside an interpreter's run.
bool KeepingRaises();
// Keeps the error (the first one only; an Exception object in `exception`
// moves here) and throws CKeptRaiseException.
[[noreturn]] void KeepRaise(int number, const char *text, CVar *exception);
// The kept error's number (0: none) and how many destructions keep raises
// now: the interpreter asks between instructions whether one waits, so the
// two are read inline.
struct KeptRaiseCounts {
  int depth = 0;
  int number = 0;
};
[[gnu::visibility("hidden")]] extern KeptRaiseCounts theKeptRaiseCounts;  // hidden: only the program links it
// Whether an error is kept and no destruction is still keeping.
inline bool KeptRaiseWaiting() { return theKeptRaiseCounts.number != 0 && theKeptRaiseCounts.depth == 0; }
// Raises the kept error and forgets it; nothing when none waits.
void RaiseKeptError();
