// The one register set of the interpreter.
#include "script/vm/registers.h"

#include "script/vm/call_frames.h"

InterpreterRegisters theRegisters;

bool IsCallActive() {
  const CallFrame *frame = Registers().fp;
  return frame && frame->depth > kBottomFrameDepth;
}
