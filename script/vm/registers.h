// The interpreter's program-wide register set: the value stack and its call
// frames, the code being run, the loop's stop and keep-running flags and the
// nested native activations. One set serves every run; a nested activation
// saves what it changes and puts it back on every way out.
//
// The value stack keeps the system's capacity of 16 KB of 20-byte cells. Its
// cells are native-sized and grow upward from the stack base; the call frames
// are kept in a table of their own, and each frame and cell is counted with
// its stored size (20 bytes a cell, 53 and the name a frame) against the
// 16 KB, so that the limits (errors 146, 148 and 221) fall where the
// system puts them.
#pragma once

#include "script/vm/call_frames.h"

#include <cstdint>

struct CVar;

constexpr uint32_t kValueStackBytes = 16384;
constexpr uint32_t kCellBytes = 20;
// A call frame takes this much and the length of its procedure name.
constexpr uint32_t kFrameBytes = 53;
// The cells the stack can hold with nothing else on it.
constexpr uint32_t kValueStackCells = kValueStackBytes / kCellBytes;
// Frames take at least kFrameBytes each.
constexpr uint32_t kMaxCallFrames = kValueStackBytes / kFrameBytes + 1;

// The program flags in the high byte of the procedure-count word. Programs
// compiled in memory (command strings, evaluated text, call stubs) have all
// three; program files have none.
constexpr uint32_t kProgramFlagsMask = 0xFF000000;
constexpr uint32_t kInMemoryProgram = 0xE0000000;
// An ignored error only skips the statement; returns unwind into the
// caller's loop.
constexpr uint32_t kProgramCommandFlag = 0x40000000;
constexpr uint32_t kProgramOneBlockFlag = 0x20000000;

struct InterpreterRegisters {
  // ---- The value stack ----
  CVar *stackBase = nullptr;  // the lowest cell
  CVar *sp = nullptr;         // one past the top cell
  CVar *pushLimit = nullptr;  // a push here would leave 20 bytes or less
  // The bytes the push limit's cells hold beyond the room it stands for
  // (under 20): a call's limit follows from its caller's without a division.
  uint32_t pushSlack = 0;
  CallFrame *fp = nullptr;    // the current call frame (the outermost one: nothing runs)
  uint32_t frameBytes = 0;    // what the live frames take of the 16 KB

  // ---- The code being run ----
  const uint16_t *ip = nullptr;
  // Where the current statement began: errors report it, retries restart
  // there.
  const uint16_t *statementPointer = nullptr;
  const uint8_t *poolEnd = nullptr;  // constants are addressed downward from it
  BlockRecord *currentBlock = nullptr;
  BlockRecord *blockTable = nullptr;
  int16_t blockCount = 0;
  // A procedure table, when there is one, is a loaded program's, with that
  // program's block table and counts beside it (the loop's call relies on it).
  ProcRecord *procTable = nullptr;
  uint32_t procCount = 0;  // with the program flags in its high byte
  const void *coverage = nullptr;
  // The procedure and program file that run (error messages name them).
  int16_t procName = -1;
  const char *programFile = "";

  // ---- Arguments ----
  CVar *argCursor = nullptr;     // the next argument a native built-in reads
  int32_t pendingArgCount = 0;   // the argument count of a native call
  // The argument list parameter binding reads: published by each call and by
  // each return into a called frame.
  CVar *publishedArgs = nullptr;
  int16_t publishedArgc = -1;    // -1: none; kCurrentFrameArguments: see there

  // ---- Loop control ----
  int stop = 0;
  int keepRunning = 0;
  int newFrameKeepRunning = 1;  // what frames pushed now restore when popped
  int32_t callDepth = 0;

  // ---- Native activations ----
  int32_t callInDepth = 0;    // native-to-script calls in progress
  int topLevel = 1;           // no run started from native code is active
  CallFrame *nativeFrame = nullptr;  // where the innermost native activation began
  CVar *nativeSp = nullptr;
};

// `publishedArgc` when the dispatch loop's call or return left the
// publishing to the binder that reads them: the current frame's arguments
// when it is a call, none otherwise, as the general path would have
// published them (every frame pushed or popped since publishes again).
constexpr int16_t kCurrentFrameArguments = -2;

// The one register set; every handler reaches it, so the access is inline.
[[gnu::visibility("hidden")]] extern InterpreterRegisters theRegisters;  // hidden: only the program links it
inline InterpreterRegisters &Registers() { return theRegisters; }
// Whether the program is inside a call: the current frame lies deeper than
// the outermost frame of a run would.
inline bool IsCallActive() {
  const CallFrame *frame = theRegisters.fp;
  return frame && frame->depth > kBottomFrameDepth;
}
