// The one register set of the interpreter.
#include "script/vm/registers.h"

InterpreterRegisters theRegisters;
