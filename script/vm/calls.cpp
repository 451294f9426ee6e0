// The call opcode, returns, parameter binding and declarations.
#include "script/vm/calls.h"

#include "foundation/runtime_host.h"
#include "foundation/runtime_mode.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/compiler/save_stack.h"
#include "foundation/stored_cell.h"
#include "script/compiler/variable_area.h"
#include "script/vm/break_check.h"
#include "script/vm/call_frames.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/name_lookup.h"
#include "script/vm/pending_holders.h"
#include "script/vm/program.h"
#include "script/vm/program_files.h"
#include "script/vm/script_calls.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"
#include "platform/mfc/supports.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

ProcRecord *ChainHead(int16_t name) { return static_cast<ProcRecord *>(GetNameEntry(name).function); }

// Holds the callee's value while its cell serves as the call marker, and
// releases it when the call is over.
class CCalleeValue {
 public:
  explicit CCalleeValue(CVar &cell) : m_value(cell) {
    cell.tag = TAG_CALL_MARKER;
    cell.marks = 0;
    cell.readOnly = 0;
  }
  ~CCalleeValue() {
    // A function value holds its bound object alone, as CVar::Release
    // counts it: nearly every callee is one.
    if (m_value.tag != TAG_FUNCTION)
      CVar::Release(m_value);
    else if (ISupports *object = m_value.w12.bound.object)
      object->Release();
  }
  CCalleeValue(const CCalleeValue &) = delete;
  CCalleeValue &operator=(const CCalleeValue &) = delete;
  CVar &Value() { return m_value; }

 private:
  CVar m_value;
};

void CallNative(INativeFunction &function, int argc, ISupports *thisObject, CVar &marker) {
  InterpreterRegisters &r = Registers();
  CVar *arguments = r.sp - argc;
  // The arguments stay as they were pushed: the native function resolves
  // names and members passed by reference itself, as each argument's type
  // asks (some take the variable's own cell, one the cell unresolved).
  r.pendingArgCount = argc;
  r.argCursor = arguments;
  CVar::Init(marker);
  function.Call(argc, marker, thisObject);
  DropCallArguments(arguments);
}

// The native function a function value names directly (a built-in's
// method, nearly always); null for any other callee.
ProcRecord *NativeNamedBy(const CVar &callee) {
  if (callee.tag != TAG_FUNCTION) return nullptr;
  const auto name = static_cast<int16_t>(callee.w0.n & 0xFFFF);
  if (name < 0) return nullptr;
  ProcRecord *definition = ChainHead(name);
  return definition && definition->kind == kProcNative ? definition : nullptr;
}

struct NativeDefinitions {
  std::map<INativeFunction *, std::unique_ptr<ProcRecord>> records;
};
NativeDefinitions &Natives() {
  static NativeDefinitions natives;
  return natives;
}

// The name ids a declaration or a parameter statement pops, the first pushed
// first; short lists stay on the native stack.
class CNameList {
 public:
  explicit CNameList(int count) : m_count(count) {
    if (count > kInlineParameters) m_heap.resize(static_cast<size_t>(count));
    int16_t *names = Data();
    for (int i = count; i-- > 0;) {
      names[i] = static_cast<int16_t>(Top().w0.n);
      DropTop();
    }
  }
  int16_t *Data() { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
  int16_t *begin() { return Data(); }
  int16_t *end() { return Data() + m_count; }
  int16_t operator[](int i) { return Data()[i]; }

 private:
  int m_count;
  std::array<int16_t, kInlineParameters> m_inline;  // every name the list holds is written first
  std::vector<int16_t> m_heap;
};

int PopCount() {
  const int n = Top().w0.n;
  DropTop();
  return n;
}

// `this` or `super` passed as an argument names the caller's object, which
// the callee's frame has hidden (and a method's frame replaced by its own):
// the argument becomes a copy of the caller's `this`. No object there is
// error 163.
void ResolveThisArgument(CVar &argument) {
  if (argument.tag != TAG_NAMEREF) return;
  const int16_t name = NameRefId(argument);
  if (!NamesCallersObject(name)) return;
  const int16_t thisId = ThisNameId();
  CVar *caller = IsSavedInFrame(thisId) ? FindSavedCell(thisId) : NameVariable(thisId);
  if (!caller) RaiseStatementTypeError(kExpectObject);
  CVar value;
  CVar::Init(value);
  CVar::Assign(*caller, value);
  argument = value;
}

// Saves a parameter's name before it is bound; `unsaved`: the frame holds
// no entry of it yet.
void SaveParameter(int16_t parameter, int16_t passed, bool unsaved) {
  if (unsaved)
    SaveNewNameInCall(parameter, passed, IsCallActive());
  else
    SaveNameInCall(parameter, passed, IsCallActive());
}

// Binds one parameter name to its argument.
void BindParameter(int16_t parameter, CVar &argument, bool unsaved) {
  ResolveThisArgument(argument);
  const bool byName = IsVariableNameRef(argument) && !(GetNameEntry(NameRefId(argument)).flags[0] & kScopeProtected);
  const int16_t passed = byName ? NameRefId(argument) : -1;
  SaveParameter(parameter, passed, unsaved);
  if (GetNameEntry(parameter).flags[0] & kScopeProtected) RaiseStatementError(116, NameText(parameter));
  CVar *cell = ResolveArgumentValue(argument, true);
  NameEntry &entry = GetNameEntry(parameter);
  entry.variable = cell;
  if (byName) GetNameEntry(passed).flags[0] = kScopePassed;
  entry.flags[0] = cell != &argument ? kScopeByReference : kScopeByValue;
}

// Makes the plan of a procedure at its first call in the current name
// table, `entry` its body's first instruction.
void MakeCallPlan(ProcRecord &definition, const uint16_t *entry) {
  CallPlan &plan = definition.plan;
  PlanCallName(plan, definition.nameId);
  plan.bindAt = -1;
  plan.home = nullptr;
  LoadedProgram *program = definition.program;
  plan.procTable = program ? program->Procs() : nullptr;
  plan.procCount = program ? program->ProcCount() : 0;
  plan.blockCount = program ? program->BlockCount() : 1;
  plan.parameters.clear();
  plan.parameterCount = 0;
  plan.parametersUnsaved = false;
  plan.sharingCount = 0;
  const uint16_t *at = entry;
  std::vector<int16_t> names;
  while (at[0] == OP_PUSH_NAME_INDEX && names.size() < kInlineParameters) {
    names.push_back(static_cast<int16_t>(at[1]));
    at += 2;
  }
  if (at[0] != OP_PUSH_INT16 || at[1] != names.size() || at[2] != OP_BIND_PARAMETERS || at[3] != 0) return;
  // The loop's call asks only for the room a call keeps in reserve, which
  // holds a frame whose name is no longer than this and leaves room above
  // the frames alone.
  if (plan.frameSize >= kCallStackReserve) return;
  plan.bindAt = static_cast<int32_t>(at + 2 - entry);
  plan.home = definition.blockTable + definition.block;
  plan.parametersUnsaved = std::set<int16_t>(names.begin(), names.end()).size() == names.size();
  for (int16_t hidden : {ThisNameId(), FormNameId(), plan.holderName})
    if (std::find(names.begin(), names.end(), hidden) != names.end()) plan.parametersUnsaved = false;
  plan.parameters = std::move(names);
  plan.parameterCount = static_cast<int16_t>(plan.parameters.size());
  if (plan.parametersUnsaved) plan.sharingCount = static_cast<uint8_t>(plan.parameters.size());
  // The loop's call records its numbers for the holder's name without
  // asking for their room.
  if (plan.holderName >= 0) ReservePendingHolder(plan.holderName, plan.lengthName, plan.argumentsName);
  // The loop's call: a scope of its own, the caller's pin shared, the
  // program's tables kept when the caller runs in the same program.
  CalleeFrameRecord &frame = plan.frame;
  frame = CalleeFrameRecord{};
  frame.programFile = definition.fileName;
  frame.ownScope = 1;
  frame.size = plan.frameSize;
  frame.procName = definition.nameId;
  frame.unpinned = true;
  frame.loopCall = true;
  frame.programKept = plan.procTable != nullptr;
  plan.frameCells = plan.frameSize / kCellBytes;
  plan.frameRest = plan.frameSize % kCellBytes;
}

// A body that opens with its parameter statement as the compiler writes it
// is bound from the plan: the call skips the pushes and pops of the names
// and resumes after the statement, where running it would have left IP, the
// statement pointer and the stack. Any other opening, or too little stack
// room for the pushes, is left to the instructions.
void BindOpeningParameters(const CallPlan &plan) {
  InterpreterRegisters &r = Registers();
  const auto n = static_cast<int>(plan.parameters.size());
  if (plan.bindAt < 0 || r.sp + n >= r.pushLimit) return;
  r.ip += plan.bindAt;  // an error while binding is the bind's own
  BindParameterNames(plan.parameters.data(), n, plan.parametersUnsaved);
  r.statementPointer = r.ip + OpcodeInfo[OP_BIND_PARAMETERS].length;
  CheckForBreak(1);
  r.ip = r.statementPointer;
}
}  // namespace

// ---- The call ----

void INativeFunction::CallAtSite(int argc, CVar &callee) {
  CCalleeValue value(callee);
  CallNative(*this, argc, value.Value().w12.bound.object, callee);
}

namespace {
// Out of line from CallOp: its frame and its callee value's copy cost every
// native call that the call opcode hands over at once.
[[gnu::noinline]] void CallOtherCallee(int argc, CVar &calleeCell) {
  InterpreterRegisters &r = Registers();
  const uint8_t tag = calleeCell.tag;
  if (tag != TAG_CODEBLOCK && tag != TAG_FUNCTION) RaiseStatementTypeError(kExpectFunction);
  CCalleeValue callee(calleeCell);
  ISupports *bound = callee.Value().w12.bound.object;
  uint32_t codeBlock = tag == TAG_CODEBLOCK ? callee.Value().w0.codeRef : 0;
  int16_t name = -1;
  if (codeBlock <= kMaxNameIdCodeRef) {
    name = static_cast<int16_t>(callee.Value().w0.n & 0xFFFF);
    codeBlock = 0;
  }

  ProcRecord *definition = nullptr;
  if (name >= 0) {
    definition = ChainHead(name);
    if (!definition) {
      // A variable of the name may hold the function to call.
      if (CVar *variable = NameVariable(name)) {
        if (variable->tag == TAG_FUNCTION) {
          name = static_cast<int16_t>(variable->w0.n & 0xFFFF);
          definition = ChainHead(name);
          if (!bound) bound = variable->w12.bound.object;
        } else if (variable->tag == TAG_CODEBLOCK && variable->w0.codeRef > kMaxNameIdCodeRef) {
          codeBlock = variable->w0.codeRef;
          if (!bound) bound = variable->w12.bound.object;
        }
      }
    }
  }

  if (codeBlock) {
    // The block keeps a reference of its own for the call.
    CVar block;
    CVar::Init(block);
    CVar::SetCodeBlock(block, codeBlock, nullptr);
    try {
      ExecuteCodeBlock(codeBlock, argc, bound);
    } catch (...) {
      CVar::Release(block);
      throw;
    }
    CVar::Release(block);
    return;
  }
  if (!definition && name >= 0 && std::string(NameText(name)).find("::") != std::string::npos) {
    // A method kept in an object (an event handler posted to run later, a
    // member called after the run that made the object) is called from the
    // program that declared it.
    definition = FindLoadedMethod(name);
    if (!definition) RaiseStatementError(343, NameText(name));
  }
  if (!definition) {
    // A name bound to nothing names a program file.
    CallProgramFile(name, argc);
    return;
  }
  if (definition->kind == kProcProgram) {
    if (ProcRecord *function = FunctionOfProgramName(definition)) {
      definition = function;
    } else {
      ++r.ip;
      EnterLoadedProgram(*definition->program, argc, true);
      return;
    }
  }
  if (definition->kind == kProcNative) {
    ++r.ip;
    CallNative(*definition->native, argc, bound, calleeCell);
    return;
  }
  ++r.ip;
  CallPcodeFunction(*definition, argc, bound);
}
}  // namespace

void CallOp() {
  InterpreterRegisters &r = Registers();
  if (ValueStackRoom() < kCallStackReserve) RaiseStatementError(221);
  const int argc = Top().w0.n;
  if (argc > kMaxCallArguments) RaiseStatementError(175);
  DropTop();

  CVar &calleeCell = r.sp[-1 - argc];
  if (ProcRecord *native = NativeNamedBy(calleeCell)) {
    ++r.ip;
    native->native->CallAtSite(argc, calleeCell);
    return;
  }
  CallOtherCallee(argc, calleeCell);
}

void PushFunctionFrame(int argc, ISupports *thisObject, bool calleeKeepsBlock, const CallPlan *plan) {
  CVar thisCell;
  PushCallFrame(argc, true, !calleeKeepsBlock, ThisCellOf(thisObject, thisCell), plan);
  // The caller's pin now serves the callee: the return finds the same block
  // current and leaves the pin as it is.
  if (calleeKeepsBlock) Registers().fp->unpinned = true;
}

void CallPcodeFunction(ProcRecord &definition, int argc, ISupports *thisObject) {
  InterpreterRegisters &r = Registers();
  CurrentRuntimeMode().flags[0] &= static_cast<uint8_t>(~kModeCommandLevel);
  r.procName = definition.nameId;
  r.programFile = definition.fileName;
  // A call within the same block (recursion, a method beside its caller)
  // neither unpins nor pins it.
  const bool sameBlock = r.currentBlock && r.currentBlock->loaded && definition.blockTable == r.blockTable &&
                         definition.block < r.blockCount && r.currentBlock == definition.blockTable + definition.block;
  // A plan made under an earlier name table is made again.
  const bool planned = definition.plan.nameTable == CFixedName::tablesMade;
  PushFunctionFrame(argc, thisObject, sameBlock, planned ? &definition.plan : nullptr);
  LoadedProgram *program = definition.program;
  r.fp->program = program;
  if (program) ++program->activations;
  r.blockTable = definition.blockTable;
  r.blockCount = program ? program->BlockCount() : 1;
  r.procTable = program ? program->Procs() : nullptr;
  r.procCount = program ? program->ProcCount() : 0;
  if (!sameBlock) r.currentBlock = nullptr;
  SwitchCodeBlock(definition.block, definition.offset);
  if (!planned) MakeCallPlan(definition, r.ip);
  BindOpeningParameters(definition.plan);
}

// ---- Returns ----

namespace {
// After the frame is gone: the caller's call marker takes the result, or the
// loop stops for a caller in native code.
void FinishReturn(CVar *value) {
  InterpreterRegisters &r = Registers();
  const bool marker = FrameValueCount() > 0 && Top().tag == TAG_CALL_MARKER;
  if (marker) {
    if (value)
      Top() = *value;
    else
      Top().tag = TAG_RAW;
  } else {
    if (value) CVar::Release(*value);
    r.stop = 1;
  }
  if (!r.keepRunning) r.stop = 1;
}
}  // namespace

void ReturnOp() {
  PopCallFrame(nullptr);
  FinishReturn(nullptr);
  SetErrorWord(0);
}

void ReturnValueOp(uint16_t notify) {
  CVar &top = Top();
  if (notify && top.tag == TAG_OBJECT && !top.w12.obj.member) top.w12.obj.dispatch->ObjectOperation(0);
  // A text in the callee's constant pool may go with the callee's block.
  if (CVar::IsStringTag(top.tag) && (top.marks & 1)) CVar::MakeUnique(top);
  CVar value = top;
  --Registers().sp;
  try {
    PopCallFrame(nullptr);
  } catch (...) {
    CVar::Release(value);
    throw;
  }
  FinishReturn(&value);
}

// ---- Parameters ----

void BindParameterNames(const int16_t *names, int n, bool unsaved) {
  InterpreterRegisters &r = Registers();
  if (r.publishedArgc == kCurrentFrameArguments) PublishFrameArguments();
  if (r.publishedArgc < 0 || !r.publishedArgs) RaiseStatementError(117);
  const int m = r.publishedArgc;
  CVar *arguments = r.publishedArgs;
  for (int i = n; i-- > 0;) {
    if (i < m) BindParameter(names[i], arguments[i], unsaved);
  }
  if (n > m) {
    // The missing parameters get cells of their own between the arguments
    // and the frame's values.
    for (int i = m; i < n; ++i) {
      CVar *cell = PushValueSlot();
      SaveParameter(names[i], -1, unsaved);
      if (GetNameEntry(names[i]).flags[0] & kScopeProtected) RaiseStatementError(116, NameText(names[i]));
      NameEntry &entry = GetNameEntry(names[i]);
      entry.variable = cell;
      entry.flags[0] = kScopeByValue;
    }
    r.fp->base = r.sp;
  }
}

namespace {
// The sharing binder for `n` parameters. Instantiated with the count fixed
// (`kCount`, 0: `n` as given) for the usual list of one, whose loops and
// pair checks then fall away: the per-call work is only the rules' checks
// of the argument at hand.
template <int kCount>
bool BindSharing(const int16_t *names, CVar *arguments, int givenCount) {
  const int n = kCount ? kCount : givenCount;
  NameEntry *entries = GetNameTable().Entries();  // nothing here makes a name
  int16_t passed[kCount ? kCount : kInlineParameters] = {};
  CVar *cells[kCount ? kCount : kInlineParameters];
  for (int i = 0; i < n; ++i) {
    if (entries[names[i]].flags[0] & kScopeProtected) return false;
    passed[i] = -1;
    cells[i] = &arguments[i];
    const CVar &argument = arguments[i];
    if (TakenAsItLies(argument)) continue;
    // A variable name that has a variable, is not protected and names no
    // object of the caller's; any other argument is the general binder's.
    if (!IsVariableNameRef(argument)) return false;
    const int16_t name = NameRefId(argument);
    CVar *variable = NameVariable(entries[name]);
    if (!variable || (entries[name].flags[0] & kScopeProtected) || NamesCallersObject(name)) return false;
    passed[i] = name;
    cells[i] = variable;
  }
  // The general binder saves and binds one parameter after the other: a
  // name passed twice, or to another parameter of its own name, would have
  // its flags saved at another step. One parameter cannot meet either.
  if (n > 1)
    for (int i = 0; i < n; ++i)
      for (int j = 0; passed[i] >= 0 && j < n; ++j)
        if (j != i && (passed[i] == passed[j] || passed[i] == names[j])) return false;
  SaveNewNamesInCall(names, passed, n);
  for (int i = 0; i < n; ++i) {
    const int16_t name = passed[i];
    CVar *cell = cells[i];
    cell->readOnly = 0;
    cell->marks &= static_cast<uint8_t>(~kMarkWatched);
    if (name >= 0) entries[name].flags[0] = kScopePassed;
    entries[names[i]].variable = cell;
    entries[names[i]].flags[0] = name < 0 ? kScopeByValue : kScopeByReference;
  }
  return true;
}
}  // namespace

bool BindSharingParameters(const CallPlan &plan, CVar *arguments, int argc) {
  const int n = plan.sharingCount;
  if (n == 1 && argc >= 1) return BindSharing<1>(plan.parameters.data(), arguments, 1);
  if (n < 1 || argc < n) return false;
  return BindSharing<0>(plan.parameters.data(), arguments, n);
}

CVar *ResolveArgumentValue(CVar &argument, bool binding) {
  CVar *cell = &argument;
  if (argument.tag == TAG_NAMEREF) {
    const int16_t name = NameRefId(argument);
    CVar *variable = NameVariable(name);
    if (argument.w12.nameRef.isVariable && variable) {
      if (GetNameEntry(name).flags[0] & kScopeProtected)
        CVar::Assign(*variable, argument);
      else
        cell = variable;
    } else {
      CVar value;
      CVar::Init(value);
      CVar::Assign(*ResolveNameReference(argument), value);
      argument = value;
    }
  } else if (argument.tag == TAG_REFERENCE) {
    // A variable named inside `with` that is no member of its object comes
    // as a reference to the variable's cell: shared, as a name passed by
    // reference is.
    cell = argument.w0.cell;
  } else if (binding) {
    if (CVar::IsStringTag(argument.tag) && (argument.marks & 1))
      CVar::MakeUnique(argument);
    else if (CVar::Flags(argument) & TF_FIELD)
      CVar::Assign(CVar(argument), argument);
  }
  cell->readOnly = 0;
  cell->marks &= static_cast<uint8_t>(~kMarkWatched);
  return cell;
}

void StorableArgument(const CVar &argument, CVar &out) {
  CVar source = argument;
  const CVar *value = &argument;
  if (IsVariableNameRef(argument)) {
    if (CVar *variable = NameVariable(NameRefId(argument))) value = variable;
  } else {
    value = ResolveValueRef(source);
  }
  CVar::Assign(*value, out);
}

void BindParameters(uint16_t flags) {
  if (flags & 1) return;
  const int n = PopCount();
  CNameList names(n);
  BindParameterNames(names.Data(), n, false);
}

// ---- Declarations ----

void DeclareVariables() {
  CNameList names(PopCount());
  if (CurrentRuntimeMode().flags[0] & kModeCommandLevel) return;
  for (int16_t name : names) {
    NameEntry &entry = GetNameEntry(name);
    if (name <= 0 || !NameVariable(entry)) continue;
    if (!SaveName(name, -1)) continue;
    if (entry.flags[0] & kScopeProtected) {
      CVar *copy = AllocVarCell();
      CVar::Assign(*NameVariable(entry), *copy);
      entry.variable = copy;
      entry.flags[0] = kNameOwnsCell | kScopeProtected;
    } else {
      entry.variable = nullptr;
    }
  }
}

void DeclarePublicVariables() {
  CNameList names(PopCount());
  for (int16_t name : names) DeclarePublic(name);
}

void SetNameConstant(int16_t name, uint16_t constant, uint16_t mustExist) {
  const uint8_t *stored = Registers().poolEnd - constant;
  const char *text = reinterpret_cast<const char *>(stored) - StoredTextLength(stored) - 1;
  CVar value;
  LoadCell(stored, text, value);
  NameEntry &entry = GetNameEntry(name);
  if (!NameVariable(entry)) {
    if (mustExist) RaiseStatementError(167, NameText(name));
    EnsureVariable(name);
  }
  CVar::Assign(value, *NameVariable(name));
}

void FinishObject() {
  CVar &top = Top();
  if (top.tag == TAG_OBJECT && !top.w12.obj.member) top.w12.obj.dispatch->ResetChanges(0);
}

void NotifyConstructed() {
  CVar &top = Top();
  if (top.tag == TAG_OBJECT && !top.w12.obj.member) top.w12.obj.dispatch->ObjectOperation(2);
}

void QuitStatement() {
  DropTop();
  RuntimeHost().ShutdownApplication();
}

void UnexpectedInstruction(uint16_t opcode) {
  char text[8];
  std::snprintf(text, sizeof text, "%4u", static_cast<unsigned>(opcode));
  RaiseStatementError(169, text);
}

// ---- Native definitions ----

void DefineNativeFunction(int16_t name, INativeFunction *function) {
  auto record = std::make_unique<ProcRecord>();
  record->kind = kProcNative;
  record->nameId = name;
  record->native = function;
  // At the end of the name's chain: a definition made before it keeps
  // answering calls of the name.
  auto **link = reinterpret_cast<ProcRecord **>(&GetNameEntry(name).function);
  while (*link) link = &(*link)->next;
  *link = record.get();
  Natives().records[function] = std::move(record);
}

void UndefineNativeFunction(int16_t name, INativeFunction *function) {
  auto found = Natives().records.find(function);
  if (found == Natives().records.end()) return;
  ProcRecord *record = found->second.get();
  for (auto **link = reinterpret_cast<ProcRecord **>(&GetNameEntry(name).function); *link; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      break;
    }
  }
  Natives().records.erase(found);
}
