// The load-time translation of a program's loaded code into the dispatch
// loop's in-memory forms (script/compiler/opcodes.h): the opcode word of the
// first instruction of each common run becomes its run's form, in the loaded
// buffer only. Nothing else moves, so jump targets, statement and error
// positions, try records and object files stay as they were, and a jump
// into the middle of a run lands on instructions that run as ever.
#pragma once

#include <cstddef>
#include <cstdint>

// Rewrites the runs of `codeBytes` bytes of code whose constants are
// addressed back from `poolEnd`. Code already rewritten is read through
// OriginalOpcode, so a second pass changes nothing.
void FuseInstructions(uint8_t *code, size_t codeBytes, const uint8_t *poolEnd);
