// Call frames, code block records and procedure records. A running program is
// a table of code blocks (each one code buffer of the loaded-code table,
// loaded when it is entered) and a table of procedure records, one for the
// program and one per function and class constructor; the records of all
// loaded programs are chained per name so that a call by name finds the
// newest definition. Every call pushes a frame that saves the caller's
// registers; returning pops it and restores them, reading the caller's block
// again when the loaded-code table evicted it meanwhile.
#pragma once

#include "foundation/var.h"
#include "script/compiler/block_record.h"
#include "script/compiler/save_stack.h"

#include <cstdint>
#include <vector>

class ISupports;
class LoadedProgram;
class INativeFunction;
struct ProcRecord;

// Procedure kinds.
constexpr uint8_t kProcProgram = 0;
constexpr uint8_t kProcFunction = 1;
constexpr uint8_t kProcClass = 2;
constexpr uint8_t kProcNative = 3;

// The part of a call's frame that depends on the callee alone: the dispatch
// loop's call copies it from the callee's plan in one piece, and writes only
// the rest field by field.
struct CalleeFrameRecord {
  const char *programFile = "";
  int32_t ownScope = 0;  // its own declarations on the save stack, and its own `this` and `form`
  int32_t session = -1;
  int32_t privilege = 0;
  uint32_t size = 0;      // what the frame takes of the 16 KB
  int16_t procName = -1;  // the procedure the frame runs; -1 for unnamed code
  // Whether the push let the caller's block go; whether native code started
  // the run the frame belongs to (pushed where it started).
  bool unpinned = false;
  bool nativeEntry = false;
  // Pushed by the dispatch loop's own call: a function's scope, in its
  // caller's block (whose pin it shares) and below its caller's values.
  bool loopCall = false;
  // How many saves of the scope's own names the frame keeps (`keptSaves`
  // after the parameter's).
  uint8_t keptCount = 0;
  // The callee runs with its caller's program tables and counts as they
  // stand in the registers: the frame keeps none of them (`blockTable`,
  // `procTable`, `procCount` and `blockCount` are not written) and the
  // return leaves the registers as they are.
  bool programKept = false;
  // The frame's `this` is its own `thisCell`, which it lets go when it
  // ends. Every call starts without one: a plan's record keeps it false.
  bool thisInFrame = false;
};

// What every call of a procedure needs that depends on the procedure alone,
// worked out at its first call and kept with its record (in memory only):
// the frame's share of the 16 KB, the name its `arguments` hang on, and the
// parameter statement that opens its body as the compiler writes it (a name
// push per parameter, their count, the bind), which the call binds itself.
struct CallPlan {
  uint32_t nameTable = 0;  // the name table its name ids belong to; 0: not made
  uint32_t frameSize = 0;
  int16_t holderName = -1;
  // The member names of the holder ("length", "arguments") in that table.
  int16_t lengthName = -1;
  int16_t argumentsName = -1;
  // How many names `parameters` holds, read by every loop call where the
  // vector's size would be worked out from its ends.
  int16_t parameterCount = 0;
  // Where the opening bind instruction lies, in code words from the body's
  // start; -1 when the body opens otherwise (or its list is long: its
  // instructions bind it).
  int32_t bindAt = -1;
  // The block the body runs in, when the plan has a bind the dispatch loop
  // can make itself; null otherwise.
  BlockRecord *home = nullptr;
  // The frame's size in whole cells and the bytes beyond them: what the
  // loop's call takes off its caller's push limit and adds to its slack.
  uint32_t frameCells = 0;
  uint32_t frameRest = 0;
  // The program registers the body runs with: its program's procedure
  // table and counts (none and 1 block without a program), fixed for the
  // program's life.
  ProcRecord *procTable = nullptr;
  uint32_t procCount = 0;
  int16_t blockCount = 1;
  std::vector<int16_t> parameters;
  // The parameters are distinct and none is `this`, `form` or the holder's
  // name: nothing the call saves before binding them names one, so their
  // saves need not look for an earlier one in the frame.
  bool parametersUnsaved = false;
  // How many parameters the sharing binder binds together: all of them when
  // they are unsaved as above, none otherwise.
  uint8_t sharingCount = 0;
  // The frame of the loop's call (`home` set) as far as the callee decides
  // it, its program's tables kept.
  CalleeFrameRecord frame;
};

struct ProcRecord {
  uint8_t block = 0;    // the program's own record: its last block number
  uint8_t kind = kProcFunction;
  uint16_t offset = 0;  // where the body starts, just after its header instruction
  BlockRecord *blockTable = nullptr;
  ProcRecord *next = nullptr;  // the next definition of the same name
  const char *fileName = "";
  const void *coverage = nullptr;
  int16_t nameId = -1;
  LoadedProgram *program = nullptr;
  INativeFunction *native = nullptr;  // kind 3
  CallPlan plan;  // p-code kinds, made by their first call
};

// The most saves a frame keeps.
constexpr int kFrameKeptSaves = 3;

struct CallFrame : CalleeFrameRecord {
  // The caller's IP and statement pointer, in bytes from its block's code.
  int32_t resumeOffset = 0;
  int32_t statementOffset = 0;
  // The stack top after return: the first argument's cell (just above the
  // callee cell).
  CVar *returnTop = nullptr;
  CallFrame *previous = nullptr;
  BlockRecord *block = nullptr;
  BlockRecord *blockTable = nullptr;
  ProcRecord *procTable = nullptr;
  uint32_t procCount = 0;
  int16_t blockCount = 0;
  int16_t argc = 0;
  int32_t keepRunning = 0;
  // Beside the record's own fields: where the frame's values begin and how
  // deep its record lies below the stack's top; the program whose code
  // runs in the frame.
  CVar *base = nullptr;
  // The caller's push limit and its slack: the frame's bytes are all that
  // changed them.
  CVar *callerPushLimit = nullptr;
  uint32_t depth = 0;
  uint8_t callerPushSlack = 0;
  bool withKept = false;
  LoadedProgram *program = nullptr;
  // The caller's `with` object, with a reference of its own: a callee that
  // leaves by a return or an error from inside its own `with` blocks hands
  // the caller back the object it had. Kept only when a `with` block of the
  // caller was in force (`withKept`); otherwise the caller gets the idle cell.
  CVar withObject{};
  // Saves of the names the loop's call binds, kept here rather than on the
  // save stack: first a lone parameter's (its name negative: none), then
  // `this`'s and the holder's in the order saved (`keptCount` of them).
  // Given back when the frame's scope closes, after the entries the scope
  // pushed there, the parameter's first and the others last first.
  SaveEntry keptSaves[kFrameKeptSaves]{};
  // The variable of `this` while the frame binds it to an object and has
  // saved the name's own (`thisInFrame`): the name gets its variable back
  // as the frame ends, so nothing reaches the cell after that; a pool cell
  // would be taken and given back on every method's call.
  CVar thisCell{};
};

// Where the outermost frame of a run lies: a frame deeper than this is a call.
constexpr uint32_t kBottomFrameDepth = 53;

// ---- Frames ----
// The `with` cell while no `with` block runs: the logical false that
// clearing it leaves.
inline bool IsIdleWith(const CVar &with) { return with.tag == TAG_LOGICAL && with.w0.n == 0; }
// The caller's `with` object kept in the frame just written, with a
// reference of its own.
void KeepCallersWith(CallFrame &frame);
// The `with` cell as the frame's caller had it: the object kept, or idle.
void GiveCallerItsWith(const CallFrame &frame);
// The table of frames, made and freed with the value stack; false without
// memory.
bool AllocFrameTable();
void FreeFrameTable();
// Pushes a frame for `argc` arguments lying on top of the stack. With
// `ownScope` the frame gets a save-stack frame mark and `this` and `form` are
// saved and cleared; with `thisObject` (a cell holding an object) `this`
// becomes that object. With `unpin` the caller's block may be evicted while
// the frame runs. The frame's size and holder name come from `plan`, or
// without one from the running procedure's name. Error 146 when the stack
// has no room for the frame.
void PushCallFrame(int argc, bool ownScope, bool unpin, const CVar *thisObject, const CallPlan *plan = nullptr);
// Hides `this` and `form` in the frame just pushed (after its save-stack
// mark); with `thisObject` (a cell holding an object) `this` becomes that
// object. With `referenceTaken`, `this` takes over the reference of the
// object the caller holds, and *referenceTaken becomes true once it did.
void HideThisAndForm(const CVar *thisObject, bool *referenceTaken = nullptr);
// The same for an object and its dispatch interface the caller holds apart
// (a method's call): `this` becomes the object.
void BindObjectAsThis(ISupports *object, IBDispatch *dispatch, bool *referenceTaken);
// Makes `arguments` of a named call in the frame just pushed (`ownScope`:
// with a scope of its own, opened just before): the holder name's variable
// holds an object whose member "arguments" holds the count and the `argc`
// arguments.
void BuildCallArguments(const CallPlan &plan, int argc, bool ownScope);
// Makes current again the work-area context a frame's `this` replaced.
void RestoreSession(int32_t session);
// Lets go of what a frame's own `this` cell holds as freeing a pool cell
// would, telling a watcher of the cell that it is gone.
void LetFrameCellGo(CVar &cell);
// Fills the plan's name part for a procedure of the name (-1: unnamed) in
// the current name table: the frame's size and the holder's names.
void PlanCallName(CallPlan &plan, int16_t procName);
// Pops the current frame, restoring the caller's registers and `with` object
// and dropping the arguments; the caller's block is loaded again when needed if the new frame
// lies at or above `stopFrame`.
void PopCallFrame(CallFrame *stopFrame);
// Pops frames until `frame` is current again.
void PopFramesTo(CallFrame *frame);
// The outermost frame: current while nothing runs. The table is global so
// that the call's fast path asks without leaving the dispatch loop.
[[gnu::visibility("hidden")]] extern CallFrame *theFrameTable;  // hidden: only the program links it
inline CallFrame *OutermostFrame() { return theFrameTable; }

// ---- Blocks ----
// Makes block n of the running program current, IP and the statement pointer
// at its code start + offset.
void SwitchCodeBlock(int blockNumber, uint16_t offset);
// Makes a block current for running: loads a tracked block that is not in
// memory and pins it; stamps its use.
void EnterBlock(BlockRecord &block);
// The block stops running: a tracked block's buffer may be evicted again.
void LeaveBlock(BlockRecord &block);
