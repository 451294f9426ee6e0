// The one register set of the interpreter.
#include "script/vm/registers.h"

#include <functional>

InterpreterRegisters &Registers() {
  static InterpreterRegisters registers;
  return registers;
}

bool IsCallActive() {
  const InterpreterRegisters &r = Registers();
  return r.framePointer && r.bottomFrame && std::less<const CVar *>()(r.framePointer, r.bottomFrame);
}
