// The interpreter core: the dispatch loop over the 128 opcodes. The loop
// runs p-code on the value stack with the program-wide registers until a
// handler sets the stop flag with keep-running clear (the end of the code, or
// the frame that started a nested run was popped) or an exception unwinds
// it. The loop can be entered again from native code that calls script
// code: the nested loop runs on the same stack and registers, and the outer
// one resumes when it returns. End-of-run exceptions carry a code the loop
// acts on: end the loop, unwind to its entry, skip the failing statement,
// retry it, or resume where a try handler was made current.
#pragma once

#include <cstdint>

struct BlockRecord;
struct ProcRecord;

// The running program's tables: one in-memory block for command strings and
// evaluated text, a program's own for a program.
struct ProgramTables {
  BlockRecord *blockTable = nullptr;
  int16_t blockCount = 1;
  ProcRecord *procTable = nullptr;
  uint32_t procCount = 0;
  const char *fileName = "";
};

// Runs until the loop ends. With entry code, a nested run of that code
// described by `block` and `tables` starts in a frame of its own, which
// ends the run when it is popped; without, the loop continues the current
// registers.
void RunDispatchLoop(const uint16_t *entryCode, BlockRecord *block, const ProgramTables *tables);
// Moves IP past the rest of the current statement.
void SkipToNextStatement();

// The stack back at the current frame's start (or where the innermost
// native activation began, when that is the current frame); the values
// dropped.
void ResetStackToFrame();
// IP and the statement pointer at `offset` of block `block` of the running
// program (-1: the current block), reading the block when it is elsewhere.
void JumpToBlock(uint16_t offset, int block);
