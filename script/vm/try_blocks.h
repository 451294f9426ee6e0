// Try, catch, finally and throw. An active try block is a record on one
// program-wide list, innermost last, naming the frame it runs in and its
// catch and finally clauses. A thrown Exception object (or a run-time error
// made one by the error reporting) is handed to the innermost record that
// has a matching clause; the frames above that record's frame are left. A
// jump, return or exception that leaves a try block with a finally block is
// parked in the record while the finally block runs, and resumed at its end.
// An exception no record takes ends the run with its message.
#pragma once

#include "foundation/var.h"

#include <cstdint>

struct CallFrame;

bool IsTryActive();
// The throw step: takes over the cell's reference of the Exception object
// and makes the matching handler current. Throws CEndIntExecException code
// 14 when native activations lie between the handler and the thrower, and
// CUnCaughtException when no record takes it.
void ThrowIntoScript(CVar &exception);
// How many native activations a code-14 unwinding still has to leave.
int &UnwindCount();
// The stack and the `with` object as the innermost try began, for the loop
// that resumes at the handler a throw made current: the loops and `with`
// blocks around the try keep their values.
void ResetStackToHandler();

void ThrowOp();                                                  // OP_THROW
void TryOp();                                                    // OP_TRY
void CatchClauseOp(int16_t className, uint16_t block, uint16_t offset);  // OP_CATCH_CLAUSE
void CatchStoreOp();                                             // OP_CATCH_STORE
void TryEndOp();                                                 // OP_TRY_END
void FinallyBeginOp();                                           // OP_FINALLY_BEGIN
void FinallyEndOp();                                             // OP_FINALLY_END
// A jump out of a try block: `block` -1 for a target in the current block.
void LeaveTryJump(uint16_t offset, int16_t block);               // OP_LEAVE_TRY_JUMP, _FAR
void LeaveTryReturn(bool withValue, uint16_t notify);            // OP_LEAVE_TRY_RETURN, _VALUE

// The frame of the innermost record, null while none is active: a return
// asks whether its frame has records without leaving the dispatch loop.
[[gnu::visibility("hidden")]] inline CallFrame *innermostTryFrame = nullptr;  // hidden: only the program links it
// The records of a frame that is left go with it.
void DropTryRecordsOf(const CallFrame *frame);
// Empties the list (the run time's final clean-up).
void ClearTryRecords();
