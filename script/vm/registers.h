// The interpreter's program-wide register set. The value stack grows downward
// from its top; the bottom frame is the address the outermost call frame
// would have, so a frame pointer below it means a call is active. The
// interpreter core keeps the registers current as it pushes and pops frames.
#pragma once

struct CVar;

struct InterpreterRegisters {
  CVar *framePointer = nullptr;  // the current call frame
  CVar *bottomFrame = nullptr;   // the outermost frame's address
};

InterpreterRegisters &Registers();
// Whether the program is inside a call: the frame pointer lies below the
// bottom frame.
bool IsCallActive();
