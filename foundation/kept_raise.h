// Errors raised while an object is destroyed: the destruction runs inside
// whatever instruction let the object go, ends in a catch that lets nothing
// out, and a raise handed to a script's try would already have moved the
// script to its handler. While a CKeepRaises lives, the first error raised
// is kept instead, and the raise ends in CKeptRaiseException, which the
// destruction's catch takes. The interpreter raises the kept error once the
// instruction has finished, where a raise is sound.
#pragma once

struct CVar;

class CKeepRaises {
 public:
  CKeepRaises();
  ~CKeepRaises();
  CKeepRaises(const CKeepRaises &) = delete;
  CKeepRaises &operator=(const CKeepRaises &) = delete;
};

struct CKeptRaiseException {};

bool KeepingRaises();
// Keeps the error (the first one only; an Exception object in `exception`
// moves here) and throws CKeptRaiseException.
[[noreturn]] void KeepRaise(int number, const char *text, CVar *exception);
// Whether an error is kept and no destruction is still keeping.
bool KeptRaiseWaiting();
// Raises the kept error and forgets it; nothing when none waits.
void RaiseKeptError();
