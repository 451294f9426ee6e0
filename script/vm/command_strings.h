// Command strings, evaluated text and code blocks. Native code compiles
// script text in memory (never into an object file) and runs it in a nested
// activation of the interpreter: a command typed at the prompt or given on
// the command line, an expression of a property or a filter, the body of a
// code block. Each entry saves the registers it changes and restores them on
// every way out, normal or by exception.
#pragma once

#include "foundation/kept_raise.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class CCodeEmitter;

// The longest command string.
constexpr int kMaxCommandLength = 4096;
// Code blocks: expression blocks yield a value; the bits of 0x1B mean the
// body needs a frame (calls, nested code blocks).
constexpr uint32_t kCodeBlockExpression = 0x20;
constexpr uint32_t kCodeBlockNeedsFrame = 0x1B;
// The header in front of a code block's code: flags, code and pool size,
// pool size, code size.
constexpr uint32_t kCodeBlockHeader = 16;
// Code and pool of a code block together.
constexpr uint32_t kMaxCodeBlockBytes = 4096;

// Compiles (once, through `compile`, into the emitter in memory mode) and
// runs code from the command level: the passes of a command string and of a
// program started from native code. True when it ran to its end; false when
// it ended back at the prompt.
bool RunAtCommandLevel(const std::function<void(CCodeEmitter &)> &compile);

// Compiles and runs one command string. True when it ran to its end; false
// when it ended back at the prompt (a reported error, an interrupt, a cancel,
// or the text did not compile). Text longer than 4096 characters raises
// error 55. A null text runs the command compiled last once more (false
// when none was).
bool RunCommandString(const char *text);
// Compiles a program's text in memory and runs it from the command level as
// a call of its name, as if it were the file `fileName`; true when it ran to
// its end.
bool RunProgramSource(const std::string &source, const std::string &fileName);
// Runs a program file from the command level as DO does: from its object
// file when that is current, else compiled into it first. True when it ran
// to its end.
bool RunProgramFile(const std::string &fileName);

// Compiles a command text into a code area of its own and runs it quietly
// as an in-memory program: the pending error number (0 when it compiled
// and ran; a compile error runs nothing).
int RunCommandText(const char *text);

// Compiles statements into the emitter's buffer, ended by OP_END, without
// reporting errors: the result is the error number left pending (0 when the
// text compiled) with its text in the error text.
int CompileText(const char *text, CCodeEmitter &emitter);
// Compiles and runs text in a quiet evaluation: the result (with a reference
// of its own) goes to `result`. False when an error is pending.
bool EvaluateText(const char *text, CVar &result);
// The same for text that must be exactly one expression (error 63 pending
// otherwise).
bool EvaluateExpressionText(const char *text, CVar &result);
// The same for an expression whose value must be an object with elements: a
// text that does not compile leaves error 63 with the text pending, another
// value error 163 (the value is released).
bool EvaluateObjectText(const char *text, CVar &result);

// Flags of ExecuteCompiledCode.
constexpr int kRunCopy = 1;       // run a copy of the code
constexpr int kRunOwnScope = 2;   // the frame gets its own scope
constexpr int kRunKeepMode = 4;   // keep the run-time mode record as it is
// Runs code in a nested activation: with `size` above 0 the code (code and
// pool, `size` bytes, `codeSize` of them code) runs in a frame of its own;
// otherwise inside the current block. The top value left is the result;
// values below it move onto the caller's stack. False when an error is
// pending.
bool ExecuteCompiledCode(const uint8_t *code, int size, int codeSize, int flags, CVar &result);
// Runs code of the current block without a frame of its own until OP_END,
// quietly: an error ends the run and stays pending (false). The top value
// left is the result.
bool RunUntilEnd(const uint16_t *code, CVar &result);
// Runs code compiled in a buffer of its own (`size` bytes from the code to
// the pool's end) through RunUntilEnd, with the buffer as the current block
// for the run.
bool RunCodeBuffer(const uint8_t *code, uint32_t size, uint32_t codeSize, uint32_t poolSize, CVar &result);
// Runs a code block's code (a command's value expression) quietly: its value
// goes to `result`; false when an error is pending.
bool EvalCodeBlockValue(uint32_t handle, CVar &result);
// Runs a code block's code (a filter or an index condition) and answers its
// value as a logical: 1 or 0, -1 when an error is pending. A value that is
// not logical raises error 163.
int EvalCodeBlockLogical(uint32_t handle);

// Calls a code block from OP_CALL: `argc` arguments on the stack above the
// call marker, `thisObject` bound as `this`. An expression block's value
// takes the marker's place; an error inside it is raised after it ended.
void ExecuteCodeBlock(uint32_t handle, int argc, ISupports *thisObject);

// What an expression block entered from native code (EnterExpressionBlock)
// leaves behind. Settled: the value is the call's result. Otherwise the
// call-in stub finishes the call in the caller's mode, as it finishes one it
// made itself: the value goes where the call's marker lay, then the error
// that ended the block, or what was raised around it, is raised there (an
// error an object's release kept waits for the stub's next instruction).
struct NativeBlockRun {
  ScopedCell value;  // logical false when the block failed
  // The error that ended the block, put back for the raise (a stub's start
  // clears the pending error).
  uint16_t errorWord = 0;
  std::string errorText;
  // Raised while the block's frame was pushed or popped.
  std::exception_ptr thrown;
  bool Settled() const { return errorWord == 0 && !thrown && !KeptRaiseWaiting(); }
};
// Whether native code can enter the code block for a call with `argc`
// arguments without a call-in stub: an expression block, with room on both
// stacks for everything the stub's call would have taken, so that whatever
// the stub would have raised before the block ran cannot arise. Otherwise the
// stub makes the call.
bool CanEnterExpressionBlock(uint32_t handle, int argc);
// Runs the expression block as the call opcode runs it from a call-in stub,
// with the arguments' copies and `thisObject` as `this`, in a frame of its
// own entered from native code. A script try block outside that took what
// was raised, and every exception that ends the run, pass on with the frame
// gone, as from the stub.
void EnterExpressionBlock(uint32_t handle, ISupports *thisObject, const std::vector<CVar *> &arguments,
                          NativeBlockRun &run);

// OP_MAKE_CODEBLOCK: a code block value from the running code (or from a
// macro text on the stack).
void MakeCodeBlockOp(uint16_t statementBlock);
// A code block compiled from text: statements, or one expression. Its kept
// source is the text behind ";" or "||". With `wrap` the block's code is the
// kept source made a code block in braces (a text that begins with "|"
// keeps its own parameter list), so that running the block gives that inner
// block. False when the text does not compile; the error stays pending.
bool MakeCodeBlockFromText(const char *text, CVar &out, bool statementBlock, bool wrap = false);
// An expression block compiled from an xBase expression's text (an index
// key, a tag's or a filter's condition, a relation's key): "=" compares
// there, as in a command's arguments.
bool MakeXbaseBlockFromText(const char *text, CVar &out);
// A new code block (with its creation reference) of the emitter's code and
// pool: the header from `flags` and the sizes, then the code, the pool and
// the source text.
uint32_t CopyCodeBufferToBlock(const CCodeEmitter &emitter, uint32_t flags, const std::string &source);
// The flags word of a code block.
uint32_t CodeBlockFlags(uint32_t handle);
