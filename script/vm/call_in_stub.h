// The call-in stub: native code (the `_sys` objects) runs a program file with
// arguments it holds as value cells. The stub is a small in-memory program
// that pushes the argument cells, their count and the file name cell and
// runs DO of the file, in a nested activation of the interpreter. The
// object code names each cell by its index in the stub's cell table, never
// by its address.
#pragma once

#include <cstdint>

struct CVar;

// Runs DO of the file named by `fileCell` with the `argc` cells as its
// arguments. True when it ran to its end; false when an error ended it (the
// error was reported where it was raised). Exceptions that end the run
// further out pass on.
bool BuildCallInStub(const CVar &fileCell, int argc, const CVar *const *args);

// OP_PUSH_CELL_AT: pushes a copy of the stub's cell of that index.
void PushCellAtOp(uint32_t index);
