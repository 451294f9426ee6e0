// Command strings, evaluated text and code blocks: their compiles in
// memory, the nested activations that run them, and the copying of a code
// block's code out of the running code into a counted block of its own.
#include "script/vm/command_strings.h"

#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/code_emitter.h"
#include "script/compiler/compile_error.h"
#include "script/compiler/compile_program.h"
#include "script/compiler/native_stack.h"
#include "foundation/compiler_messages.h"
#include "foundation/error_presenter.h"
#include "script/compiler/opcodes.h"
#include "foundation/runtime_error.h"
#include "foundation/stored_cell.h"
#include "script/vm/call_frames.h"
#include "script/vm/calls.h"
#include "script/vm/conversions.h"
#include "script/vm/interpreter.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/memory_block.h"
#include "foundation/name_table.h"
#include "script/vm/name_lookup.h"
#include "script/vm/program.h"
#include "script/vm/program_files.h"
#include "script/vm/script_calls.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The message shown when a command arrives while another one compiles.
constexpr UINT kIdCommandDuringCompile = 20576;

bool commandCompileInProgress = false;

// A compiled command: its buffer from the code start to the buffer's end,
// with the pool at the end.
struct CommandImage {
  std::vector<uint8_t> bytes;
  uint32_t codeSize = 0;
  uint32_t poolSize = 0;
};
// The command string compiled last: a null command text runs it again.
CommandImage lastCommand;

// Saves the registers a nested activation changes and puts them back on
// every way out.
class CActivationRegisters {
 public:
  CActivationRegisters()
      : m_ip(Registers().ip),
        m_statement(Registers().statementPointer),
        m_nativeFrame(Registers().nativeFrame),
        m_nativeSp(Registers().nativeSp),
        m_argCursor(Registers().argCursor),
        m_topLevel(Registers().topLevel) {}
  ~CActivationRegisters() {
    InterpreterRegisters &r = Registers();
    r.nativeFrame = m_nativeFrame;
    r.nativeSp = m_nativeSp;
    r.argCursor = m_argCursor;
    r.topLevel = m_topLevel;
    if (m_restoreIp) {
      r.ip = m_ip;
      r.statementPointer = m_statement;
    }
  }
  CActivationRegisters(const CActivationRegisters &) = delete;
  CActivationRegisters &operator=(const CActivationRegisters &) = delete;
  // The IP goes back too (the run did not return through a frame).
  void RestoreIp() { m_restoreIp = true; }

 private:
  const uint16_t *m_ip;
  const uint16_t *m_statement;
  CallFrame *m_nativeFrame;
  CVar *m_nativeSp;
  CVar *m_argCursor;
  int m_topLevel;
  bool m_restoreIp = false;
};

// The frame plan of unnamed code, kept while the name tables stay: every
// call from native code and every code block pushes such a frame, and
// working the plan out anew each time showed in a report's texts.
const CallPlan *UnnamedCodePlan() {
  static CallPlan plan;
  if (plan.nameTable == 0 || plan.nameTable != CFixedName::tablesMade) PlanCallName(plan, -1);
  return &plan;
}

// The native activation begins here: its frame and stack pointer.
void BeginNativeActivation() {
  InterpreterRegisters &r = Registers();
  r.nativeFrame = r.fp;
  r.nativeSp = r.sp;
  r.topLevel = 0;
  SetErrorWord(0);
}

// Pops the frame when it is still the current one.
void PopIfCurrent(CallFrame *frame) {
  if (Registers().fp == frame) PopCallFrame(nullptr);
}

// Runs the code of `frame` as a native activation; when it throws, the
// frame goes if it is still the current one.
void RunNativeActivation(CallFrame *frame) {
  BeginNativeActivation();
  try {
    RunDispatchLoop(nullptr, nullptr, nullptr);
  } catch (...) {
    PopIfCurrent(frame);
    throw;
  }
}

// A block record for code in a buffer of its own.
BlockRecord InMemoryBlock(uint8_t *code, uint32_t capacity, uint32_t codeSize, uint32_t poolSize) {
  BlockRecord block;
  block.code = code;
  block.capacity = static_cast<uint16_t>(capacity);
  block.codeSize = static_cast<uint16_t>(codeSize);
  block.poolSize = static_cast<uint16_t>(poolSize);
  block.loaded = 1;
  block.useCount = 2;
  return block;
}

// Makes the block current as a one-block program compiled in memory.
void EnterInMemoryBlock(BlockRecord &block) {
  InterpreterRegisters &r = Registers();
  r.currentBlock = &block;
  r.blockTable = &block;
  r.blockCount = 1;
  r.procTable = nullptr;
  r.procCount = kInMemoryProgram;
  r.coverage = nullptr;
  r.poolEnd = block.code + block.capacity;
  r.ip = r.statementPointer = reinterpret_cast<const uint16_t *>(block.code);
}

uint32_t Read32(const uint8_t *at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void Write32(uint8_t *at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

// ---- Copying a code block's code ----

// The code and pool of a code block copied out of the running code: jumps
// made relative to the copy, constants moved into a pool of its own.
class CCodeCopy {
 public:
  CCodeCopy(const uint16_t *entry, uint16_t marker) {
    const uint8_t *blockCode = Registers().currentBlock->code;
    const auto entryOffset = static_cast<uint16_t>(reinterpret_cast<const uint8_t *>(entry) - blockCode);
    for (const uint16_t *at = entry;; at += OpcodeLength(OriginalOpcode(*at))) {
      // The copy runs as code of its own, outside the loaded block: it
      // takes the instructions as the object file has them.
      const auto op = static_cast<uint16_t>(OriginalOpcode(*at));
      const unsigned length = OpcodeLength(op);
      const size_t first = m_code.size();
      m_code.insert(m_code.end(), at, at + length);
      uint16_t *words = m_code.data() + first;
      words[0] = op;
      if (op < kOpcodeCount) {
        switch (OpcodeInfo[op].kind) {
          case OPK_CODE: words[1] = static_cast<uint16_t>(words[1] - entryOffset); break;
          case OPK_CONSTANT: words[1] = CopyConstant(words[1]); break;
          case OPK_FAR: RaiseStatementError(149);  // a block's code never reaches into another block
          default: break;
        }
        if (op == OP_CATCH_CLAUSE) {
          words[2] = 0;
          words[3] = static_cast<uint16_t>(words[3] - entryOffset);
        }
        if (op == OP_SET_NAME_CONST) words[2] = CopyConstant(words[2]);
      }
      CheckSize();
      if (op == OP_END && at[1] == marker) break;
    }
    const uint16_t closing[] = {OP_RETURN, 0, OP_END, 0};
    m_code.insert(m_code.end(), std::begin(closing), std::end(closing));
    CheckSize();
  }

  const std::vector<uint16_t> &Code() const { return m_code; }
  // The pool, lowest byte first; it ends at the end of the vector.
  std::vector<uint8_t> Pool() const { return std::vector<uint8_t>(m_pool.end() - m_poolSize, m_pool.end()); }
  uint32_t CodeBytes() const { return static_cast<uint32_t>(m_code.size() * 2); }
  uint32_t PoolBytes() const { return m_poolSize; }

 private:
  // Each distinct constant is copied once, with its text.
  uint16_t CopyConstant(uint16_t offset) {
    auto found = m_constants.find(offset);
    if (found != m_constants.end()) return found->second;
    const uint8_t *cell = Registers().poolEnd - offset;
    const bool isString = cell[16] == TAG_STRING;
    const uint32_t textBytes = isString ? static_cast<uint32_t>(StoredTextLength(cell)) + 1 : 0;
    if (m_poolSize + kStoredCellSize + textBytes > kMaxCodeBlockBytes) RaiseStatementError(149);
    m_poolSize += kStoredCellSize;
    const auto placed = static_cast<uint16_t>(m_poolSize);
    std::memcpy(m_pool.data() + m_pool.size() - m_poolSize, cell, kStoredCellSize);
    if (textBytes) {
      m_poolSize += textBytes;
      std::memcpy(m_pool.data() + m_pool.size() - m_poolSize, cell - textBytes, textBytes);
    }
    m_constants[offset] = placed;
    return placed;
  }

  void CheckSize() const {
    if (m_code.size() * 2 + m_poolSize > kMaxCodeBlockBytes) RaiseStatementError(149);
  }

  std::vector<uint16_t> m_code;
  std::vector<uint8_t> m_pool = std::vector<uint8_t>(kMaxCodeBlockBytes);
  uint32_t m_poolSize = 0;
  std::map<uint16_t, uint16_t> m_constants;
};

// A counted code block: header, code, pool and source text. Returns its
// handle with the creation reference.
uint32_t NewCodeBlock(uint32_t flags, const uint8_t *code, uint32_t codeBytes, const uint8_t *pool, uint32_t poolBytes,
                      const char *source, size_t sourceLength) {
  const uint32_t total = codeBytes + poolBytes;
  CMemoryBlock *registry = GetMemoryBlockRegistry();
  auto *block = static_cast<uint8_t *>(registry->Alloc(kCodeBlockHeader + total + sourceLength + 1, kBlockCode));
  Write32(block, flags);
  Write32(block + 4, total);
  Write32(block + 8, poolBytes);
  Write32(block + 12, codeBytes);
  if (codeBytes) std::memcpy(block + kCodeBlockHeader, code, codeBytes);
  if (poolBytes) std::memcpy(block + kCodeBlockHeader + codeBytes, pool, poolBytes);
  if (sourceLength) std::memcpy(block + kCodeBlockHeader + total, source, sourceLength);
  block[kCodeBlockHeader + total + sourceLength] = 0;
  return registry->HandleOf(block);
}

// Pushes a code block value of the handle, taking over its creation
// reference.
void PushCodeBlock(uint32_t handle) {
  CVar *cell = PushValueSlot();
  CVar::SetCodeBlock(*cell, handle, nullptr);
  GetMemoryBlockRegistry()->Release(GetMemoryBlockRegistry()->DataOf(handle));
}

// The pending error of a compile that failed, 0 after one that succeeded.
// The code buffer of a text compile.
constexpr uint32_t kTextCodeBuffer = 4096;

int CompileQuietly(const char *text, CCodeEmitter &emitter, bool expressionOnly, uint32_t *exprFlags,
                   bool xbase = false) {
  RuntimeModeScope mode;
  mode.flags()[0] |= kCompileSilent;
  mode.flags()[1] |= kCompileCompiling;
  SetErrorWord(0);
  SetErrorText("");
  const char *skipped = text ? text : "";
  while (*skipped == ' ' || *skipped == '\t' || *skipped == '\r' || *skipped == '\n') ++skipped;
  if (!*skipped) {
    SetErrorWord(56);
    return 56;
  }
  // Evaluated text has a code buffer of its own, larger than the one a
  // command string starts in.
  if (emitter.BufferEntry() < 0) emitter.AllocCodeBuffer(kTextCodeBuffer);
  try {
    const uint32_t flags = CompileMemoryCode(text, emitter, OP_END, expressionOnly, xbase);
    if (exprFlags) *exprFlags = flags;
    return 0;
  } catch (const CRuntimeException &e) {
    SetErrorWord(static_cast<uint16_t>(e.GetNumber()));
    SetErrorText(e.GetText().c_str());
    return e.GetNumber();
  } catch (const CEndParsingException &e) {
    // The name table could not grow: its 217 stays the pending error.
    if (e.m_code == 4) return GetErrorWord();
    SetErrorWord(63);
    SetErrorText("");
    return 63;
  } catch (const CException &) {
    SetErrorWord(63);
    SetErrorText("");
    return 63;
  }
}

}  // namespace

// ---- Command strings ----

namespace {
// Runs code at the command level: compiled by `compile` (and, with `keep`,
// kept there as the command compiled last), or a copy of `rerun`.
bool RunCommandCode(const std::function<void(CCodeEmitter &)> &compile, CommandImage *keep,
                    const CommandImage *rerun) {
  CActivationRegisters saved;
  saved.RestoreIp();
  RuntimeModeScope mode;
  uint8_t &byte0 = mode.flags()[0];
  if (!(byte0 & kModeReturnToPrompt)) byte0 |= kModeCommandLevel;
  byte0 &= static_cast<uint8_t>(~(kModeCompiling | kModeNestedEvaluation));
  CCodeEmitter emitter;
  CommandImage image;
  BlockRecord block;
  bool completed = false;
  for (bool first = true;;) {
    try {
      if (first && rerun) {
        // The code runs from a copy of its own: a command compiled while it
        // runs replaces the one kept.
        image = *rerun;
        block = InMemoryBlock(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), image.codeSize,
                              image.poolSize);
      } else if (first) {
        RuntimeHost().SetStatusPromptText("", false);
        if (commandCompileInProgress) {
          OrvikMessageBox(nullptr, LoadResourceText(kIdCommandDuringCompile, 255), "", MB_OK | MB_ICONEXCLAMATION, "",
                          0);
          throw CEndPromptException(3);
        }
        commandCompileInProgress = true;
        try {
          compile(emitter);
        } catch (...) {
          commandCompileInProgress = false;
          throw;
        }
        commandCompileInProgress = false;
        block = InMemoryBlock(const_cast<uint8_t *>(emitter.CodeStart()), emitter.BufferCapacity(),
                              emitter.CodeSize(), emitter.PoolSize());
        if (keep) {
          keep->bytes.assign(emitter.CodeStart(), emitter.BufferEnd());
          keep->codeSize = emitter.CodeSize();
          keep->poolSize = emitter.PoolSize();
        }
      }
      const ProgramTables tables{&block, 1, nullptr, kInMemoryProgram, ""};
      RunDispatchLoop(reinterpret_cast<const uint16_t *>(block.code), &block, &tables);
      completed = true;
      break;
    } catch (const CEndPromptException &e) {
      if (e.m_code == 1 || e.m_code == 2) {
        first = false;  // the compiled command runs again
        continue;
      }
      if (e.m_code == 3) SetErrorWord(199);
      break;
    } catch (const CEndIntExecException &e) {
      // A report that came back from an error before the command ran (its
      // length, its compile) ends the command.
      if (e.m_code != kEndExecSkipStatement && e.m_code != kEndExecNestedError &&
          e.m_code != kEndExecNestedCompileError)
        throw;
      break;
    }
  }
  SetCommandErrorNumber(0);
  return completed;
}

}  // namespace

bool RunAtCommandLevel(const std::function<void(CCodeEmitter &)> &compile) {
  return RunCommandCode(compile, nullptr, nullptr);
}

bool RunCommandString(const char *text) {
  if (!text) return !lastCommand.bytes.empty() && RunCommandCode(nullptr, nullptr, &lastCommand);
  return RunCommandCode(
      [text](CCodeEmitter &emitter) {
        if (std::strlen(text) > static_cast<size_t>(kMaxCommandLength)) RaiseStatementError(55, "");
        CompileMemoryText(text, emitter);
      },
      &lastCommand, nullptr);
}

namespace {
// The code that runs a program as a call of its name.
void EmitProgramCall(const LoadedProgram &program, CCodeEmitter &emitter) {
  emitter.SetBlockMode(false, nullptr);
  emitter.AllocStartupBuffer();
  emitter.ResetCodeBuffer(emitter.BufferCapacity());
  emitter.EmitOp(OP_PUSH_FUNC_REF, {program.Name()});
  emitter.EmitOp(OP_PUSH_INT16, {0});
  emitter.EmitOp(OP_CALL);
  emitter.EmitOp(OP_DROP_IF_ANY);
  emitter.EmitOpUnchecked(OP_RETURN_TO_HOST);
}
}  // namespace

bool RunProgramSource(const std::string &source, const std::string &fileName) {
  return RunAtCommandLevel(
      [&](CCodeEmitter &emitter) { EmitProgramCall(*CompileProgramText(source, fileName), emitter); });
}

bool RunProgramFile(const std::string &fileName) {
  // DO of the file: its object file is used when it is current, else the
  // source is compiled into it first.
  return RunAtCommandLevel([&](CCodeEmitter &emitter) {
    emitter.SetBlockMode(false, nullptr);
    emitter.AllocStartupBuffer();
    emitter.ResetCodeBuffer(emitter.BufferCapacity());
    emitter.EmitOp(OP_PUSH_INT16, {0});
    emitter.EmitOp(OP_PUSH_CONST, {emitter.AddStringConstant(fileName.c_str(), static_cast<int32_t>(fileName.size()))});
    emitter.EmitOp(OP_DO_FILE, {0});
    emitter.EmitOpUnchecked(OP_RETURN_TO_HOST);
  });
}

int RunCommandText(const char *text) {
  CCodeEmitter emitter;
  emitter.AllocCodeBuffer(kTextCodeBuffer);
  if (CompileCommandText(text, emitter)) return GetErrorWord();
  CActivationRegisters saved;
  saved.RestoreIp();
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeNestedEvaluation;
  BlockRecord block = InMemoryBlock(const_cast<uint8_t *>(emitter.CodeStart()), emitter.BufferCapacity(),
                                    emitter.CodeSize(), emitter.PoolSize());
  const ProgramTables tables{&block, 1, nullptr, kInMemoryProgram, ""};
  SetErrorWord(0);
  RunDispatchLoop(reinterpret_cast<const uint16_t *>(block.code), &block, &tables);
  return GetErrorWord();
}

// ---- Evaluated text ----

int CompileText(const char *text, CCodeEmitter &emitter) { return CompileQuietly(text, emitter, false, nullptr); }

namespace {
// Compiles and runs text; the result with its own reference goes to
// `result`. False when an error is pending.
bool EvaluateCompiled(const char *text, bool expressionOnly, CVar &result, bool anyCompileErrorIsText = false) {
  CCodeEmitter emitter;
  if (CompileQuietly(text, emitter, expressionOnly, nullptr)) {
    if (anyCompileErrorIsText || (expressionOnly && GetErrorWord() != 56)) {
      SetErrorWord(63);
      SetErrorText(text);
    }
    return false;
  }
  // Every evaluation runs in a frame of its own.
  return ExecuteCompiledCode(emitter.CodeStart(), static_cast<int>(emitter.BufferCapacity()), emitter.CodeSize(), 0,
                             result);
}
}  // namespace

bool EvaluateText(const char *text, CVar &result) { return EvaluateCompiled(text, false, result); }

bool EvaluateExpressionText(const char *text, CVar &result) { return EvaluateCompiled(text, true, result); }

bool EvaluateObjectText(const char *text, CVar &result) {
  // Its value is wanted: the text compiles as an expression.
  if (!EvaluateCompiled(text, true, result, true)) return false;
  if (HoldsElements(result)) return true;
  CVar::Clear(result);
  SetErrorWord(163);
  SetErrorText(CompilerMessage(kExpectElements));
  return false;
}

bool ExecuteCompiledCode(const uint8_t *code, int size, int codeSize, int flags, CVar &result) {
  InterpreterRegisters &r = Registers();
  CVar::Clear(result);
  CActivationRegisters saved;
  RuntimeModeScope mode;
  if (!(flags & kRunKeepMode)) {
    mode.flags()[0] |= kModeNestedEvaluation;
    if (size < 0) mode.flags()[1] |= kModeQuiet;
  }
  if (size <= 0) {
    // Inside the current block: no frame of its own.
    saved.RestoreIp();
    BlockRecord *current = r.currentBlock;
    const uint8_t tracked = current ? current->tracked : 0;
    if (current) current->tracked = 0;
    BeginNativeActivation();
    r.ip = r.statementPointer = reinterpret_cast<const uint16_t *>(code);
    struct CRestoreTracked {
      BlockRecord *block;
      uint8_t tracked;
      ~CRestoreTracked() {
        if (block) block->tracked = tracked;
      }
    } restore{current, tracked};
    RunDispatchLoop(nullptr, nullptr, nullptr);
    if (GetErrorWord()) {
      DropValuesTo(r.nativeSp);
      return false;
    }
    if (r.sp > r.nativeSp) {
      result = Top();
      --r.sp;
    }
    return true;
  }

  std::vector<uint8_t> copy;
  if (flags & kRunCopy) copy.assign(code, code + size);
  uint8_t *runCode = copy.empty() ? const_cast<uint8_t *>(code) : copy.data();
  BlockRecord block = InMemoryBlock(runCode, static_cast<uint32_t>(size), static_cast<uint32_t>(codeSize), 0);
  r.procName = -1;
  r.programFile = "";
  PushCallFrame(0, flags & kRunOwnScope, flags & kRunCopy, nullptr, UnnamedCodePlan());
  CallFrame *frame = r.fp;
  frame->nativeEntry = true;
  EnterInMemoryBlock(block);
  RunNativeActivation(frame);
  // The values the code left: the top is the result, the ones below it move
  // onto the caller's stack.
  bool ok = !GetErrorWord();
  if (ok && r.fp == frame && r.sp > frame->base) {
    result = Top();
    --r.sp;
    if (CVar::IsStringTag(result.tag) && (result.marks & 1)) CVar::MakeUnique(result);
  }
  std::vector<CVar> rest;
  if (ok && r.fp == frame) {
    for (CVar *cell = frame->base; cell < r.sp; ++cell) {
      if (CVar::IsStringTag(cell->tag) && (cell->marks & 1)) CVar::MakeUnique(*cell);
      rest.push_back(*cell);
    }
    r.sp = frame->base;
  }
  PopIfCurrent(frame);
  for (const CVar &cell : rest) *PushValueSlot() = cell;
  return ok;
}

bool RunUntilEnd(const uint16_t *code, CVar &result) {
  // Code of the current block, quietly: an error ends it and stays pending.
  return ExecuteCompiledCode(reinterpret_cast<const uint8_t *>(code), -1, 0, 0, result);
}

bool RunCodeBuffer(const uint8_t *code, uint32_t size, uint32_t codeSize, uint32_t poolSize, CVar &result) {
  InterpreterRegisters &r = Registers();
  struct CRestoreBlock {
    BlockRecord *block = Registers().currentBlock;
    const uint8_t *poolEnd = Registers().poolEnd;
    ~CRestoreBlock() {
      Registers().currentBlock = block;
      Registers().poolEnd = poolEnd;
    }
  } restore;
  BlockRecord temporary = InMemoryBlock(const_cast<uint8_t *>(code), size, codeSize, poolSize);
  r.currentBlock = &temporary;
  r.poolEnd = code + size;
  return RunUntilEnd(reinterpret_cast<const uint16_t *>(code), result);
}

bool EvalCodeBlockValue(uint32_t handle, CVar &result) {
  const auto *data = static_cast<const uint8_t *>(GetMemoryBlockRegistry()->DataOf(handle));
  if (!data) RaiseStatementError(151);
  const uint32_t flags = Read32(data);
  const uint32_t total = Read32(data + 4);
  const uint32_t codeSize = Read32(data + 12);
  // A body that calls needs a frame of its own; any other runs as it is.
  return (flags & kCodeBlockNeedsFrame)
             ? ExecuteCompiledCode(data + kCodeBlockHeader, static_cast<int>(total), static_cast<int>(codeSize),
                                   kRunOwnScope, result)
             : RunCodeBuffer(data + kCodeBlockHeader, total, codeSize, Read32(data + 8), result);
}

int EvalCodeBlockLogical(uint32_t handle) {
  CVar result;
  CVar::Init(result);
  if (!EvalCodeBlockValue(handle, result)) return -1;
  const bool value = ValueToLogical(result);
  CVar::Release(result);
  return value ? 1 : 0;
}

// ---- Code blocks ----

void ExecuteCodeBlock(uint32_t handle, int argc, ISupports *thisObject) {
  InterpreterRegisters &r = Registers();
  CMemoryBlock *registry = GetMemoryBlockRegistry();
  auto *data = static_cast<uint8_t *>(registry->DataOf(handle));
  if (!data) RaiseStatementError(151);
  const uint32_t flags = Read32(data);
  const uint32_t total = Read32(data + 4);
  const bool expression = flags & kCodeBlockExpression;
  registry->AddRef(data);  // the block lives while it runs
  struct CBlockReference {
    CMemoryBlock *registry;
    void *data;
    ~CBlockReference() { registry->Release(data); }
  } reference{registry, data};

  CurrentRuntimeMode().flags[0] &= static_cast<uint8_t>(~kModeCommandLevel);
  BlockRecord block = InMemoryBlock(data + kCodeBlockHeader, total, Read32(data + 12), Read32(data + 8));
  r.procName = -1;
  r.programFile = "";
  ++r.ip;  // past the call
  PushFunctionFrame(argc, thisObject, false, UnnamedCodePlan());
  CallFrame *frame = r.fp;
  frame->keepRunning = 0;
  frame->nativeEntry = true;
  EnterInMemoryBlock(block);

  bool failed = false;
  {
    CActivationRegisters saved;
    RuntimeModeScope mode;
    if (expression) {
      mode.flags()[0] |= kModeNestedEvaluation;
      mode.flags()[1] |= kModeQuiet;
    }
    RunNativeActivation(frame);
    failed = GetErrorWord() != 0;
    if (expression && r.fp == frame) {
      CVar value;
      CVar::Init(value);
      if (!failed && r.sp > frame->base) {
        value = Top();
        --r.sp;
        if (CVar::IsStringTag(value.tag) && (value.marks & 1)) CVar::MakeUnique(value);
      }
      PopCallFrame(nullptr);
      // The result takes the call marker's place.
      if (FrameValueCount() > 0 && Top().tag == TAG_CALL_MARKER)
        Top() = value;
      else
        CVar::Release(value);
    } else if (r.fp == frame) {
      // A statement block that ended without its own return.
      PopCallFrame(nullptr);
      if (FrameValueCount() > 0 && Top().tag == TAG_CALL_MARKER) Top().tag = TAG_RAW;
    }
    r.stop = 0;
  }
  // An expression block's error is raised in its caller's mode, now that
  // the block has ended.
  if (expression && failed) RaiseLastError();
}

namespace {
// What the stub's activation would have taken of the native stack on top of
// the dispatch loop's own reserve (64 KB), with room to spare: with less
// left, the stub makes the call and meets the loop's check where it would.
constexpr size_t kNativeEntryStackRoom = 256 * 1024;

// Whether a script try block took what was raised: its handler is current
// in a frame below the call, which the loops outside go on to.
bool HandlerTookIt(const CEndIntExecException &e) {
  return e.m_code == kEndExecTryHandler || e.m_code == kEndExecUnwindNative;
}
}  // namespace

bool CanEnterExpressionBlock(uint32_t handle, int argc) {
  if (handle <= kMaxNameIdCodeRef || argc > kMaxCallArguments) return false;
  const auto *data = static_cast<const uint8_t *>(GetMemoryBlockRegistry()->DataOf(handle));
  if (!data || !(Read32(data) & kCodeBlockExpression)) return false;
  // The stub's frame, its callee, arguments and count, the call's reserve
  // and the block's frame.
  const uint32_t stubCall =
      2 * UnnamedCodePlan()->frameSize + static_cast<uint32_t>(argc + 2) * kCellBytes + kCallStackReserve;
  if (ValueStackRoom() <= stubCall || Registers().fp + 2 >= OutermostFrame() + kMaxCallFrames) return false;
  return NativeStackRemaining() >= kNativeEntryStackRoom;
}

void EnterExpressionBlock(uint32_t handle, ISupports *thisObject, const std::vector<CVar *> &arguments,
                          NativeBlockRun &run) {
  InterpreterRegisters &r = Registers();
  auto *data = static_cast<uint8_t *>(GetMemoryBlockRegistry()->DataOf(handle));
  CActivationRegisters saved;
  // The stub's mode record as its call leaves it: the caller's, outside
  // command level, without the tool-evaluation bit its loop clears.
  RuntimeModeScope callerMode;
  callerMode.flags()[0] &= static_cast<uint8_t>(~kModeCommandLevel);
  callerMode.flags()[1] &= static_cast<uint8_t>(~kModeToolEvaluation);
  // As in the stub's run, errors that releases raise wait for an instruction
  // end (the stub's, see NativeBlockRun).
  CScriptRunForKeptRaises running;
  BeginNativeActivation();
  CallFrame *const caller = r.fp;
  CVar *const entryTop = r.sp;
  // The caller gets back what the stub's frame gave it when it went.
  struct KeepRunningBack {
    CallFrame *caller;
    int keepRunning = Registers().newFrameKeepRunning;
    ~KeepRunningBack() {
      if (Registers().fp == caller) Registers().keepRunning = keepRunning;
    }
  } keepRunningBack{caller};

  // The call's marker under the arguments, as the stub leaves the callee's
  // cell.
  NewTopCell(r.sp)->tag = TAG_CALL_MARKER;
  for (CVar *argument : arguments) CVar::Assign(*argument, *NewTopCell(r.sp));
  const int argc = static_cast<int>(arguments.size());
  BlockRecord block = InMemoryBlock(data + kCodeBlockHeader, Read32(data + 4), Read32(data + 12), Read32(data + 8));
  r.procName = -1;
  r.programFile = "";
  CallFrame *const frame = caller + 1;
  try {
    // The caller's block keeps its pin, as under the stub's in-memory code.
    CVar thisCell;
    PushCallFrame(argc, true, false, ThisCellOf(thisObject, thisCell), UnnamedCodePlan());
  } catch (const CEndIntExecException &e) {
    if (HandlerTookIt(e)) {
      // The frame was left on the way to the handler; the stub's loop would
      // have passed the handler on to the loops outside.
      if (e.m_code == kEndExecUnwindNative) throw;
      throw CEndIntExecException(kEndExecUnwindNative);
    }
    PopIfCurrent(frame);
    run.thrown = std::current_exception();
    return;
  } catch (...) {
    PopIfCurrent(frame);
    run.thrown = std::current_exception();
    return;
  }
  frame->keepRunning = 0;
  frame->nativeEntry = true;
  EnterInMemoryBlock(block);

  RuntimeModeScope mode;
  mode.flags()[0] |= kModeNestedEvaluation;
  mode.flags()[1] |= kModeQuiet;
  try {
    RunNativeActivation(frame);
  } catch (const CEndIntExecException &e) {
    // Frames the handler's search left are gone already; the stub's loop
    // would have passed that on as it is.
    if (e.m_code != kEndExecUnwindNative && r.fp == caller && r.sp > entryTop) DropValuesTo(entryTop);
    throw;
  } catch (...) {
    if (r.fp == caller && r.sp > entryTop) DropValuesTo(entryTop);
    throw;
  }
  run.errorWord = GetErrorWord();
  if (run.errorWord) run.errorText = GetErrorText();
  if (r.fp == frame) {
    if (!run.errorWord && r.sp > frame->base) {
      CVar::Clear(*run.value);
      *run.value = Top();
      --r.sp;
      if (CVar::IsStringTag(run.value->tag) && (run.value->marks & 1)) CVar::MakeUnique(*run.value);
    }
    try {
      PopCallFrame(nullptr);
    } catch (...) {
      PopIfCurrent(frame);
      run.thrown = std::current_exception();
    }
  }
  r.stop = 0;
  // The marker, which held nothing.
  if (r.fp == caller && r.sp > entryTop) DropValuesTo(entryTop);
}

void MakeCodeBlockOp(uint16_t statementBlock) {
  CVar &top = Top();
  if (CVar::IsStringTag(top.tag)) {
    // A macro text: compiled as the block's source.
    CVar made;
    CVar::Init(made);
    if (!MakeCodeBlockFromText(CVar::TextRecordOf(top)->text, made, statementBlock)) RaiseLastError();
    DropTop();
    *PushValueSlot() = made;
    return;
  }
  const auto *entry = static_cast<const uint16_t *>(top.w12.second);
  // The code in front of the entry: OP_END with the block's marker, then
  // OP_PUSH_INT16 with the body's expression flags.
  const uint16_t marker = entry[-3];
  uint32_t flags = entry[-1];
  if (!statementBlock) flags |= kCodeBlockExpression;
  CCodeCopy copy(entry, marker);
  const TextRecord *source = CVar::TextRecordOf(Below(1));
  const std::vector<uint8_t> pool = copy.Pool();
  const uint32_t handle = NewCodeBlock(flags, reinterpret_cast<const uint8_t *>(copy.Code().data()), copy.CodeBytes(),
                                       pool.data(), copy.PoolBytes(), source->text ? source->text : "",
                                       static_cast<size_t>(source->length));
  DropTop();
  DropTop();
  PushCodeBlock(handle);
}

uint32_t CopyCodeBufferToBlock(const CCodeEmitter &emitter, uint32_t flags, const std::string &source) {
  return NewCodeBlock(flags, emitter.CodeStart(), emitter.CodeSize(), emitter.PoolStart(), emitter.PoolSize(),
                      source.data(), source.size());
}

namespace {
// The code block of a text: statements, an expression, or (with `xbase`)
// an expression in which "=" compares.
bool MakeBlockFromText(const char *text, CVar &out, bool statementBlock, bool wrap, bool xbase) {
  const std::string body = text ? text : "";
  // Wrapped text keeps a parameter list of its own.
  const bool ownParameters = wrap && !body.empty() && body[0] == '|';
  const std::string kept = ownParameters ? body : (statementBlock ? ";" : "||") + body;
  const std::string compiled = wrap ? "{" + kept + "}" : body;
  CCodeEmitter emitter;
  if (CompileQuietly(compiled.c_str(), emitter, !statementBlock, nullptr, xbase)) return false;
  const uint32_t handle = CopyCodeBufferToBlock(emitter, statementBlock ? 0 : kCodeBlockExpression, kept);
  CVar::Clear(out);
  CVar::SetCodeBlock(out, handle, nullptr);
  GetMemoryBlockRegistry()->Release(GetMemoryBlockRegistry()->DataOf(handle));
  return true;
}
}  // namespace

bool MakeCodeBlockFromText(const char *text, CVar &out, bool statementBlock, bool wrap) {
  return MakeBlockFromText(text, out, statementBlock, wrap, false);
}

bool MakeXbaseBlockFromText(const char *text, CVar &out) { return MakeBlockFromText(text, out, false, false, true); }

uint32_t CodeBlockFlags(uint32_t handle) {
  const auto *data = static_cast<const uint8_t *>(GetMemoryBlockRegistry()->DataOf(handle));
  return data ? Read32(data) : 0;
}
