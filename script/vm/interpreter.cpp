// The dispatch loop: a handler per common opcode, each ending in a jump to
// the next instruction's handler, and one switch (Step) for the others. Each
// handler is a few lines; the slow paths live in files of their own (names
// and members, operators, calls, try blocks, code blocks); calls and returns
// between script functions in one block are made here, by the fast path of
// script_calls.h. After a handler IP moves on by the opcode's advance from
// the opcode table; the handlers whose advance is 0 set IP themselves. The
// loop allocates nothing as it goes: values live in the stack's cells,
// frames in the frame table, and only an operation whose result is new
// storage (a new string, an object) allocates it.
#include "script/vm/interpreter.h"

#include "foundation/runtime_mode.h"
#include "foundation/value_text.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/archive_exception.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file_exception.h"
#include "script/compiler/compile_command.h"
#include "foundation/error_mappings.h"
#include "foundation/name_table.h"
#include "script/compiler/native_stack.h"
#include "script/compiler/opcodes.h"
#include "script/compiler/run_hooks.h"
#include "foundation/runtime_error.h"
#include "foundation/shared_values.h"
#include "foundation/stored_cell.h"
#include "script/compiler/variable_area.h"
#include "script/vm/alias_names.h"
#include "script/vm/break_check.h"
#include "script/vm/call_frames.h"
#include "script/vm/call_in_stub.h"
#include "script/vm/calls.h"
#include "script/vm/command_strings.h"
#include "script/vm/concatenation.h"
#include "script/vm/conversions.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/kept_raise.h"
#include "script/vm/member_sites.h"
#include "script/vm/name_lookup.h"
#include "script/vm/object_model_access.h"
#include "script/vm/operators.h"
#include "script/vm/output_devices.h"
#include "script/vm/print_devices.h"
#include "script/vm/procedure_files.h"
#include "script/vm/program.h"
#include "script/vm/program_files.h"
#include "script/vm/schedule_koral.h"
#include "script/vm/script_calls.h"
#include "script/vm/try_blocks.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"
#include "script/vm/work_area_names.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Native stack the loop needs before it starts another round: a nested run
// (a code block called from a code block) recurses on it.
constexpr size_t kNativeStackReserve = 64 * 1024;

// Pending actions besides the end-of-run codes: raising an error that an
// exception of the class library stood for, after the stack was reset, and
// going on at the script handler a run-time error or a throw was handed to,
// which resets the stack only down to where its try began.
constexpr int kActionResume = 0x100;
constexpr int kActionRaise = 0x200;
constexpr int kActionResumeAtHandler = 0x300;

// Bound to the register set itself rather than through Registers(), so the
// compiler addresses the registers directly instead of loading a pointer at
// every access.
InterpreterRegisters &R = theRegisters;

// The operand words of the instruction at `ip`, the loop's copy of IP.
#define W(n) (ip[n])
#define SignedW(n) static_cast<int16_t>(ip[n])

const uint16_t *CodeAt(uint16_t offset) {
  return reinterpret_cast<const uint16_t *>(R.currentBlock->code + offset);
}

// The end of a statement: the next one starts after this instruction, and
// the break check runs.
inline void EndStatement(unsigned length) {
  R.statementPointer = R.ip + length;
  CheckForBreak(1);
}

// A jump that starts a statement.
inline void StatementJump(uint16_t offset) { R.ip = R.statementPointer = CodeAt(offset); }

// The loop tests keep the application responsive.
inline void LoopPoll() { CheckForBreak(0); }

// Integers and logicals, the common constants of a block's pool, are read
// in the loop itself; the others are loaded out of line.
inline bool IsPlainConstant(const uint8_t *stored) {
  const uint8_t tag = stored[kStoredCellSize - 4];
  return tag == TAG_INT || tag == TAG_LOGICAL;
}
inline void ReadPlainConstant(const uint8_t *stored, CVar &cell) {
  cell.tag = stored[kStoredCellSize - 4];
  std::memcpy(&cell.w0.n, stored, sizeof cell.w0.n);
  cell.reserved = stored[kStoredCellSize - 3];
  cell.marks = 0;
  cell.readOnly = 0;
}

// A string constant as LoadCell makes it: the text, kept with a NUL just
// below the stored cell, not owned, and the shared String object in word 0.
// False, having written nothing, for a stored length no constant has.
inline bool ReadTextConstant(const uint8_t *stored, CVar &cell) {
  int32_t length;
  std::memcpy(&length, stored + 8, sizeof length);  // word 2
  if (length < 0) return false;
  cell = CVar{};
  cell.w0.object = SharedStringObject();  // reads a pointer the start-up made
  cell.w12.text = TextRecord{const_cast<char *>(reinterpret_cast<const char *>(stored)) - length - 1, length};
  cell.tag = TAG_STRING;
  cell.reserved = stored[kStoredCellSize - 3];
  cell.marks = kMarkTextNotOwned;
  cell.readOnly = stored[kStoredCellSize - 1];
  return true;
}

// A constant of the block's pool as a fresh cell (no reference: constants own
// nothing).
void LoadConstant(uint16_t offset, CVar &cell) {
  const uint8_t *stored = R.poolEnd - offset;
  if (IsPlainConstant(stored)) {
    ReadPlainConstant(stored, cell);
    return;
  }
  const char *text = reinterpret_cast<const char *>(stored) - StoredTextLength(stored) - 1;
  LoadCell(stored, text, cell);
}

// Whether the cell holds no reference: integers, the most common values,
// are told by their tag alone.
inline bool HoldsNoReference(const CVar &cell) { return cell.tag == TAG_INT || !CVar::HoldsReference(cell); }

// The variable a reference cell designates, when a value that holds no
// reference may be copied into it directly: the variable holds none either
// and is neither read-only nor watched.
inline CVar *PlainTargetOfPlainValue(const CVar &reference) {
  if (reference.tag != TAG_REFERENCE) return nullptr;
  CVar *target = reference.w0.cell;
  if (target->readOnly || (target->marks & kMarkWatched) || !HoldsNoReference(*target)) return nullptr;
  return target;
}
// The same for the value `value`, which must hold no reference.
inline CVar *PlainTarget(const CVar &reference, const CVar &value) {
  return HoldsNoReference(value) ? PlainTargetOfPlainValue(reference) : nullptr;
}

// The cell of the member that `reference` (a member reference) names, when
// a number or logical may be copied into it as the object's own store would
// copy it: the object lets writers store in place, the member is one of its
// slots that is neither read-only, deleted nor protected, and the cell, like
// a plain variable, holds no reference and is neither read-only nor watched.
inline CVar *PlainMemberTarget(const CVar &reference, const CVar &value) {
  if (reference.tag != TAG_OBJECT || !reference.w12.obj.member || !CVar::IsPlainNumber(value.tag)) return nullptr;
  const MemberCells *cells = reference.w12.obj.dispatch->OwnMemberCells();
  const uint32_t slot = reference.w12.obj.member - kHandleBagSlot;  // past the slots unless a slot's handle
  if (!cells || !cells->storesInPlace || slot >= static_cast<uint32_t>(cells->count)) return nullptr;
  if ((cells->flags[slot] & (kSlotReadOnly | kSlotDeleted | kSlotProtected)) ||
      (cells->flags2[slot] & kSlot2ReadOnlyAtRunTime))
    return nullptr;
  CVar *target = &cells->values[slot];
  if (target->tag == TAG_REFERENCE || target->readOnly || (target->marks & kMarkWatched) ||
      !HoldsNoReference(*target))
    return nullptr;
  return target;
}

// A conditional jump of the loop tests and `if` to `target`: pops a logical.
void TestJump(bool jumpWhen, uint16_t target, int block) {
  CVar &top = Top();
  bool value;
  if (top.tag == TAG_LOGICAL) {
    value = top.w0.n != 0;
    --R.sp;
  } else {
    value = PopLogical() != 0;
  }
  if (value == jumpWhen) {
    JumpToBlock(target, block);
  } else {
    R.ip += 4;
    R.statementPointer = R.ip;
  }
  LoopPoll();
}

// The case test of a switch: the label is popped, the switch value stays
// until a label matches.
void CaseJump(uint16_t target, int block) {
  const int32_t label = PopInt32();
  if (label == ValueToInt32(Top())) {
    DropTop();
    JumpToBlock(target, block);
  } else {
    R.ip += 4;
  }
  CheckForBreak(1);
}

// The short cuts of || and &&: the operand stays as the expression's value
// when it decides it.
void ShortCut(bool jumpWhen, uint16_t target) {
  if ((ValueToLogical(Top()) != 0) == jumpWhen) {
    R.ip = CodeAt(target);
  } else {
    DropTop();
    R.ip += 2;
  }
}

// "?" and "??": the values' display texts, separated by a blank, on a new
// line or at the current column.
void PrintList(uint16_t newLine) {
  const int n = Top().w0.n;
  DropTop();
  CVar *first = R.sp - n;
  PrintDevices().PrintList(newLine != 0, first, n);
  DropValuesTo(first);
}

// OP_FORIN_BEGIN and OP_FORIN_NEXT walk an object's members with the
// object's enumerator, which takes the object's place on the stack.
void ForInBegin() {
  CVar &top = Top();
  FetchMemberValue(top);
  // Strings and dates hold their class's object too, as `with` sees them.
  auto *object = GetInterfaceAs<IBDispatch>(CVar::GetObject(top), IID_IBDispatch);
  if (!object) RaiseStatementTypeError(kExpectObject);
  ISupports *enumerator = object->NewEnumerator();
  ObjectModelAccess().RewindMembers(enumerator);
  CVar::SetObject(top, enumerator);
  enumerator->Release();
}

void ForInNext(uint16_t end) {
  CVar reference = Top();
  --R.sp;
  CVar text;
  CVar::Init(text);
  try {
    char name[32];
    const int read = FrameValueCount() > 0 && Top().tag == TAG_OBJECT
                         ? ObjectModelAccess().NextMemberName(Top().w0.object, name, sizeof name)
                         : -1;
    if (read < 0) RaiseStatementTypeError(kExpectObject);
    if (read == 0) {
      R.ip = CodeAt(end);  // the enumerator stays for the code after the loop
    } else {
      CVar::SetCString(text, name);
      CVar::Assign(text, reference);
      R.ip += 2;
    }
  } catch (...) {
    CVar::Release(text);
    CVar::Release(reference);
    throw;
  }
  CVar::Release(text);
  CVar::Release(reference);
}

void ClearStatement() {
  const char *fill = PopTopText();
  PrintDevices().ClearResultsPane(fill && *fill ? fill[0] : ' ');
  DropTop();
}

void DebugBreakStatement() {
  // A break into a native debugger: with none attached nothing happens.
  PopInt16();
}

// ---- The instructions ----

// The stack top lies inside the current frame: no instruction pops what its
// frame did not push. Checked in debug builds before and after each
// instruction Step runs.
inline void CheckStackInFrame() {
  assert(R.sp >= R.fp->base && R.sp >= R.stackBase && "the stack top lies inside the current frame");
}

// Step's rules: the register set is the truth. RunUntilStop wrote its own
// IP and stack top back before calling, so every helper here reads and moves
// R.ip and R.sp themselves, and a raise leaves them where the loop's
// handlers look. `ip` is only the instruction's address for its operands. A
// case whose opcode advance is 0 sets R.ip itself; for the others R.ip stays
// at the instruction and the loop moves it on by the advance.
void Step(const uint16_t *ip) {
  CheckStackInFrame();
  const auto op = static_cast<uint16_t>(OriginalOpcode(*ip));
  switch (op) {
    // ---- Constants and raw values ----
    case OP_PUSH_MINUS_ONE: PushRawInt(-1); break;
    case OP_PUSH_CODE_ADDR: {
      // The code's address as its offset in the current block.
      PushRawInt(W(1));
      Top().w12.second = const_cast<uint16_t *>(CodeAt(W(1)));
      break;
    }
    case OP_PUSH_CONST_STRING: {
      CVar constant;
      LoadConstant(W(1), constant);
      CVar *cell = PushValueSlot();
      if (constant.tag == TAG_STRING)
        CVar::SetString(*cell, CVar::TextRecordOf(constant)->text, CVar::TextRecordOf(constant)->length);
      else
        *cell = constant;
      break;
    }
    case OP_PUSH_EMPTY_STRING: CVar::SetStringRef(*PushValueSlot(), nullptr, 0); break;
    case OP_PUSH_WITH_OBJECT: PushCopy(WithCell()); break;

    // ---- Variables, names and members ----
    case OP_PUSH_VAR_VALUE: PushVariableValue(SignedW(1)); break;
    case OP_TEST_UNDEFINED: TestUndefined(SignedW(1)); break;
    case OP_PUSH_FUNC_REF: SetFunctionName(*PushValueSlot(), SignedW(1)); break;
    case OP_PUSH_NAME_REF: PushNameRef(SignedW(1)); break;
    case OP_DEREF: DerefTop(); break;
    case OP_PUSH_WITH_NAME_REF: WithNameRef(SignedW(1)); break;
    case OP_PUSH_WITH_NAME_VALUE: WithNameValue(SignedW(1), W(2)); break;
    case OP_WITH_BEGIN: WithBegin(); EndStatement(2); break;
    case OP_WITH_END: WithEnd(); EndStatement(2); break;
    case OP_FILL_LITERAL: FillLiteral(); break;
    case OP_SET_CLASS_FILE: SetClassFileOfThis(); break;
    case OP_ACTIVATE_CONTEXT: ActivateContext(); break;
    case OP_SCOPE_MEMBER: ScopeMember(SignedW(1), W(2)); break;
    case OP_BIND_FORM: BindForm(); break;
    case OP_CLASS_PROLOGUE: ClassPrologue(SignedW(1)); break;

    // ---- Jumps, loops and statements ----
    case OP_JUMP_IF_TRUE_KEEP: ShortCut(true, W(1)); break;
    case OP_JUMP_IF_FALSE_KEEP: ShortCut(false, W(1)); break;
    case OP_CHECK_LOGICAL: ValueToLogical(Top()); break;
    case OP_JUMP_STMT: StatementJump(W(1)); CheckForBreak(1); break;
    case OP_JUMP_FAR: JumpToBlock(W(1), SignedW(2)); CheckForBreak(1); break;
    case OP_LOOP_IF_FALSE_FAR: TestJump(false, W(1), SignedW(2)); break;
    case OP_LOOP_IF_TRUE_FAR: TestJump(true, W(1), SignedW(2)); break;
    case OP_CASE_JUMP: CaseJump(W(1), -1); break;
    case OP_CASE_JUMP_FAR: CaseJump(W(1), SignedW(2)); break;
    case OP_ENTER_BLOCK: SwitchCodeBlock(W(1), 0); CheckForBreak(1); break;
    case OP_DROP_IF_ANY:
      if (FrameValueCount() > 0) DropTop();
      break;
    case OP_STORE_STMT: {
      // The reference on top, the value below it.
      CVar reference = Top();
      --R.sp;
      try {
        CVar::Assign(Top(), reference);
      } catch (...) {
        CVar::Release(reference);
        throw;
      }
      CVar::Release(reference);
      DropTop();
      RaiseKeptError();
      EndStatement(2);
      break;
    }
    case OP_FORIN_BEGIN: ForInBegin(); break;
    case OP_FORIN_NEXT: ForInNext(W(1)); break;
    case OP_COVERAGE:
      CountCoverageLine(W(1), W(2));
      EndStatement(3);
      break;
    case OP_NOP_119:
    case OP_NOP_123:
    case OP_PLACEHOLDER: break;
    case OP_VLMDEBUG: DebugBreakStatement(); break;
    case OP_PRINT_LIST: PrintList(W(1)); EndStatement(3); break;
    case OP_CLEAR: ClearStatement(); EndStatement(2); break;

    // ---- Operators ----
    case OP_DIV: DivideTop(); break;
    case OP_POWER: PowerTop(); break;
    case OP_BIT_OR:
    case OP_BIT_XOR:
    case OP_SHL:
    case OP_SHR:
    case OP_USHR: BitwiseTop(op); break;
    case OP_NEG: NegateTop(); break;
    case OP_NOT: NotTop(); break;
    case OP_BIT_NOT: BitNotTop(); break;
    case OP_CONTAINS: ContainsTop(); break;
    case OP_EQ_EXACT: CompareOp(op); break;
    case OP_ADD_ASSIGN:
    case OP_SUB_ASSIGN:
    case OP_MUL_ASSIGN:
    case OP_DIV_ASSIGN:
    case OP_MOD_ASSIGN:
    case OP_SHL_ASSIGN:
    case OP_SHR_ASSIGN:
    case OP_USHR_ASSIGN:
    case OP_AND_ASSIGN:
    case OP_OR_ASSIGN:
    case OP_XOR_ASSIGN:
      CompoundAssign(op, W(1));
      if (W(2)) EndStatement(3);
      break;
    // ---- Calls, returns and declarations ----
    case OP_CALL: CallOp(); break;
    case OP_RETURN:
    case OP_RETURN_AT_END: ReturnOp(); break;
    case OP_RETURN_VALUE: ReturnValueOp(W(1)); break;
    case OP_RETURN_TO_HOST:
      R.stop = 1;
      PopCallFrame(nullptr);
      break;
    case OP_END:
      R.stop = 1;
      R.keepRunning = 0;
      break;
    case OP_BIND_PARAMETERS: BindParameters(W(1)); EndStatement(3); break;
    case OP_DECLARE_VAR: DeclareVariables(); EndStatement(2); break;
    case OP_DECLARE_PUBLIC: DeclarePublicVariables(); EndStatement(2); break;
    case OP_SET_NAME_CONST: SetNameConstant(SignedW(1), W(2), W(3)); EndStatement(5); break;
    case OP_FINISH_OBJECT: FinishObject(); break;
    case OP_NOTIFY_CONSTRUCTED: NotifyConstructed(); break;
    case OP_MAKE_CODEBLOCK: MakeCodeBlockOp(W(1)); break;
    case OP_QUIT: QuitStatement(); break;
    case OP_DECLARE_EXTERN: ObjectModelAccess().DeclareExtern(); EndStatement(2); break;

    // ---- Try, catch, finally and throw ----
    case OP_THROW: ThrowOp(); break;
    case OP_TRY: TryOp(); EndStatement(2); break;
    case OP_CATCH_CLAUSE: CatchClauseOp(SignedW(1), W(2), W(3)); break;
    case OP_CATCH_STORE: CatchStoreOp(); EndStatement(2); break;
    case OP_TRY_END: TryEndOp(); EndStatement(2); break;
    case OP_FINALLY_BEGIN: FinallyBeginOp(); EndStatement(2); break;
    case OP_FINALLY_END: FinallyEndOp(); break;
    case OP_LEAVE_TRY_JUMP: LeaveTryJump(W(1), -1); CheckForBreak(1); break;
    case OP_LEAVE_TRY_JUMP_FAR: LeaveTryJump(W(1), SignedW(2)); CheckForBreak(1); break;
    case OP_LEAVE_TRY_RETURN: LeaveTryReturn(false, 0); break;
    case OP_LEAVE_TRY_RETURN_VALUE: LeaveTryReturn(true, W(1)); break;

    // ---- Instructions the compiler never leaves in running code ----
    case OP_RESERVED_99:
    case OP_FUNCTION_HEADER: UnexpectedInstruction(op);

    // ---- Calls from native code ----
    case OP_CALL_STUB: CallStubOp(W(1) | (static_cast<uint32_t>(W(2)) << 16)); break;

    // ---- Program files, aliases and names by index ----
    case OP_DO_FILE: DoFileOp(); break;
    case OP_SET_PROCEDURE: SetProcedureOp(W(1)); EndStatement(3); break;
    case OP_ALIAS_PREFIX: AliasPrefixOp(); break;
    case OP_PUSH_VAR_BY_INDEX: PushVariableByIndexOp(); break;
    case OP_PUSH_CELL_AT: PushCellAtOp(W(1) | static_cast<uint32_t>(W(2)) << 16); break;

    // ---- Instructions of layers still to come: arrays ----
    case OP_DECLARE_ARRAYS:
    default: UnexpectedInstruction(op);
  }
  CheckStackInFrame();
}

// ---- The loop's own registers ----
//
// The loop keeps IP and the stack top in the locals `ip` and `sp`, where the
// compiler can hold them in machine registers; the register set's copies are
// current only around code out of line. Such code (a slow path, a raise, a
// call, Step) reads and moves both, so it runs inside SLOW, which writes them
// back first and reads them again after: a raise then leaves the register
// set as the loop's handlers need it. The fast paths in between work on
// plain values only and call nothing out of line. In debug builds the
// register set's IP and stack top are poisoned while the loop keeps its own
// copies, so code out of line reached without SLOW faults at once instead of
// reading a stale IP.
#ifdef NDEBUG
#define POISON() ((void)0)
#else
#define POISON() (R.ip = PoisonedRegister<const uint16_t>(), R.sp = PoisonedRegister<CVar>())
// An address no access can reach (outside the canonical address range).
template <typename T>
T *PoisonedRegister() {
  return reinterpret_cast<T *>(static_cast<uintptr_t>(0xDEADull << 48));
}
#endif
// The name table's entries for LOAD, their address worked out afresh each
// time: the compiler would otherwise keep it in a register across the whole
// loop, one the dispatch of every instruction then lacks.
inline NameEntry *LoopNameEntries() {
  NameEntry *const *entries = &theNameEntries;
  asm("" : "+r"(entries));
  assert(*entries == theNameTable->Entries());
  return *entries;
}
// The break check's countdown is the loop's too: code out of line counts
// on and resets the shared one.
#define SAVE() (R.ip = ip, R.sp = sp, breakCheckCountdown = countdown)
// The loop also keeps what only code out of line changes about names: the
// name table's entries (the table grows) and whether a name may be a field
// (opening a table and SET FIELDS are commands).
#define LOAD()                                                                          \
  (ip = R.ip, sp = R.sp, countdown = breakCheckCountdown, nameEntries = LoopNameEntries(), \
   plainNames = !NamesMayBeFields(), POISON())
// After a call or return the loop's own inline code made (LoopCallOutcome): what it
// knows of the names holds, and no stop or kept error can wait.
#define LOAD_AFTER_INLINE_CALL() \
  (ip = R.ip, sp = R.sp, countdown = breakCheckCountdown, nameEntries = LoopNameEntries(), POISON())
#define SLOW(...) \
  do {            \
    SAVE();       \
    __VA_ARGS__;  \
    LOAD();       \
  } while (0)
// Each handler ends with a jump of its own to the next instruction's
// handler: one indirect jump per instruction and no range test (loaded code
// was verified to hold known opcodes only, the compiler makes nothing else,
// and the load-time translation puts in only its in-memory forms).
#define DISPATCH()                 \
  do {                             \
    assert(*ip < OP_FUSED_END);    \
    goto *handlers[*ip];           \
  } while (0)
// Only code out of line sets the stop flag: an instruction that ran none
// goes on to the next one at once; the others go through the stop test.
#define NEXT(opcode)                  \
  do {                                \
    ip += OpcodeInfo[opcode].advance; \
    DISPATCH();                       \
  } while (0)
#define CHECK_STOP(opcode)            \
  do {                                \
    ip += OpcodeInfo[opcode].advance; \
    goto stopTest;                    \
  } while (0)
// The break check at a statement end and at a loop test (`statementFlag` 0);
// its clock reading is out of line, so the stop test follows it.
#define BREAK_CHECK(opcode, statementFlag)       \
  do {                                           \
    if (--countdown <= 0) {                      \
      SLOW(CheckForBreakByClock(statementFlag)); \
      CHECK_STOP(opcode);                        \
    }                                            \
  } while (0)
#define END_STATEMENT(opcode, length)   \
  do {                                  \
    R.statementPointer = ip + (length); \
    BREAK_CHECK(opcode, 1);             \
  } while (0)

// Room for one more cell on the loop's stack: error 148 when 20 bytes or
// less are left.
inline void CheckRoom(const uint16_t *ip, CVar *sp, int countdown) {
  if (sp >= R.pushLimit) [[unlikely]] {
    SAVE();
    RaiseStackFull();
  }
}
// A fresh top cell on the loop's stack.
#define PUSH() (CheckRoom(ip, sp, countdown), NewTopCell(sp))

// A value that CVar::Assign copies into a fresh cell as its bytes.
inline bool IsPlainNumberOrLogical(const CVar &cell) {
  return cell.tag == TAG_INT || cell.tag == TAG_FLOAT || cell.tag == TAG_LOGICAL;
}
// Such a value as CVar::Assign leaves it in a fresh cell: no marks, writable.
// Member by member: a copy of the whole cell was made a string move of nine
// words, which reads and writes them one at a time after a slow start.
inline void SetFreshCopy(CVar &cell, const CVar &value) {
  CVar::CopyPlainNumber(value, cell);
  cell.marks = 0;
  cell.readOnly = 0;
}
// A copy of a variable that holds no reference pushed as PUSH_VAR_COPY
// pushes it: its bytes, writable, with only the mark of a text it does not
// own (the room was checked).
#define PUSH_PLAIN_COPY(variable)        \
  do {                                   \
    CVar &copy = *sp++;                  \
    copy = *(variable);                  \
    copy.marks &= kMarkTextNotOwned;     \
    copy.readOnly = 0;                   \
  } while (0)
// The object cell on top gives way to a number or logical read from the
// object, as CVar::Assign copies it into a fresh cell. The value is taken
// first: the cell's hold on the object may be the last.
#define TOP_OBJECT_BECOMES(cell)                                      \
  do {                                                                \
    const CVar value = (cell);                                        \
    SLOW(if (ISupports *held = Top().w0.object) held->Release());    \
    SetFreshCopy(sp[-1], value);                                      \
  } while (0)

// The integer constant `offset` of the block's pool (the load-time
// translation checked its tag).
inline int32_t ConstantInt(uint16_t offset) {
  int32_t n;
  std::memcpy(&n, R.poolEnd - offset, sizeof n);
  return n;
}

inline bool BothIntegers(const CVar &left, const CVar &right) {
  return left.tag == TAG_INT && right.tag == TAG_INT;
}

// What the fast path of ADD, SUB, MUL or MOD (`opcode`) leaves from two
// integers: false where it would go out of line (a result past the
// integers, a remainder by a divisor not above 0) or for another opcode.
inline bool IntegerOperation(unsigned opcode, int32_t left, int32_t right, int32_t &result) {
  switch (opcode) {
    case OP_ADD: return !__builtin_add_overflow(left, right, &result);
    case OP_SUB: return !__builtin_sub_overflow(left, right, &result);
    case OP_MUL: return !__builtin_mul_overflow(left, right, &result);
    case OP_MOD:
      if (right <= 0) return false;
      result = left % right;  // the remainder has the dividend's sign
      return true;
    default: return false;
  }
}

// The method of the object in `variable` found at `site` made the function
// bound to it in `cell`, holding the object, when the object shows it;
// false, having changed nothing, otherwise. Out of line: inside the loop
// it took a machine register from the loop's own, which every handler paid
// for.
[[gnu::noinline]] bool PushShownMethod(const CVar &variable, MemberSite &site, int16_t name, CVar &cell) {
  const uint32_t handle = SiteMember(site, variable.w12.obj.dispatch, name);
  if (!handle || !ShownMethod(variable, handle, cell)) return false;
  variable.w0.object->AddRef();
  return true;
}

// `length` of a text is read from its record: the String class declares it,
// and a class's declared members are found before any an object is given,
// so no member of a text's object can stand in for it. The name is told by
// its text (the name table keeps each spelling apart), which interns
// nothing while the loop holds the table's entries; the id it has is kept
// once found, for the name table it was found in.
struct FoundName {
  uint32_t table = 0;
  int16_t id = -1;
};
FoundName textLengthName;
inline bool IsTextLengthName(const NameEntry *entries, int16_t name) {
  if (textLengthName.id >= 0 && textLengthName.table == CFixedName::tablesMade) return name == textLengthName.id;
  if (name < 0 || !entries[name].text || std::strcmp(entries[name].text, "length") != 0) return false;
  textLengthName = FoundName{CFixedName::tablesMade, name};
  return true;
}
// The cell of a text's length as the member's fetch makes it.
inline void SetTextLength(CVar &cell, int32_t length) {
  cell = CVar{};
  cell.tag = TAG_INT;
  cell.w0.n = length;
}

// OP_PUSH_VAR_COPY of a value that holds a reference, or of a name that is
// not a plain variable. A variable holding a member reference gives the
// member's value.
void PushVariableCopy(const CVar *variable, int16_t name) {
  if (variable && !(variable->tag == TAG_OBJECT && variable->w12.obj.member))
    CopyValue(*PushValueSlot(), *variable);
  else
    PushNameValue(name);
}

// What the fused `o.x(a)` made of its site's member x of o: the method's
// call, or the function bound to o pushed, or nothing.
enum class SiteCall { kNotShown, kPushed, kMadeInline, kMade };

// The function value of o's member `handle` (a function in a member cell of
// o's own, that binds no object) pushed on `sp`, bound to o and holding it.
inline SiteCall PushSiteMethod(const CVar &variable, uint32_t handle, CVar *sp) {
  if (!ShownMethod(variable, handle, *sp)) return SiteCall::kNotShown;
  variable.w0.object->AddRef();
  return SiteCall::kPushed;
}

// The call of that function (its name `name`) with the variable the run
// passes by name, made by the loop's call when it can enter it, with the
// function's definition and o: the call
// marker written where the function value would lie and the name above it,
// as the run's instructions leave them, the call holding o as the value
// would; the registers are written first (IP at the call). Otherwise the
// function value pushed for the count and the call.
VELMO_IN_LOOP SiteCall CallOwnMethod(const CVar &variable, uint32_t handle, int16_t name, const uint16_t *ip,
                                     CVar *sp, int countdown) {
  SAVE();
  R.ip = ip + 9;
  // The room as the call finds it: the callee's cell and the name pushed,
  // the count not.
  bool programKept;
  ProcRecord *definition = LoopCallee(name, 3 * kCellBytes, programKept);
  if (!definition) return PushSiteMethod(variable, handle, sp);
  SetVariableNameRef(sp[1], SignedW(6));
  R.sp = sp + 2;
  ISupports *object = variable.w0.object;
  object->AddRef();
  return EnterPlannedFunction(definition, programKept, sp[0], 1, ValueStackUsed(), object,
                              variable.w12.obj.dispatch) == LoopCallOutcome::kMadeInline
             ? SiteCall::kMadeInline
             : SiteCall::kMade;
}

// The fused `o.x(a)` (IP at its start, `sp` and `countdown` the loop's) whose
// site holds x: a function in a member cell of o's own is called from here
// (CallOwnMethod); any other method o shows is made the function bound to o
// on top, holding o (PushSiteMethod), for the call's count and CALL.
// Nothing changed for any other member.
[[gnu::noinline]] SiteCall CallSiteMethod(const CVar &variable, const uint16_t *ip, CVar *sp, int countdown) {
  IBDispatch *dispatch = variable.w12.obj.dispatch;
  const uint32_t handle = SiteMember(MemberSiteAt(ip + 2), dispatch, SignedW(3));
  if (!handle) return SiteCall::kNotShown;
  const MemberCells *cells = dispatch->OwnMemberCells();
  const uint32_t slot = handle - kHandleBagSlot;
  if (cells && slot < static_cast<uint32_t>(cells->count) && HoldsUnboundFunction(*cells, slot) &&
      sp + 2 < R.pushLimit)
    return CallOwnMethod(variable, handle, static_cast<int16_t>(cells->values[slot].w0.n & 0xFFFF), ip, sp,
                         countdown);
  return PushSiteMethod(variable, handle, sp);
}

// Runs instructions until the stop flag is set. The instructions programs
// run most have their fast paths here; every other one is run by Step.
// The loop's rules: `ip` and `sp` are the truth and R.ip/R.sp are stale (and
// poisoned in debug builds) except inside SLOW; a handler that calls anything
// out of line does it inside SLOW, or SAVEs first when it only raises
// (CheckRoom); a fast path ends with NEXT (IP moved on by the advance) and a
// handler that ran code out of line or jumped ends at the stop test.
// On a cache line of its own: otherwise the loop's speed moves by up to a
// tenth with wherever the linker happens to place it after unrelated changes.
[[gnu::aligned(64)]] void RunUntilStop() {
  // The handler of each opcode, Step's for those without a fast path. Filled
  // on the first run: the addresses of the labels below exist only here.
  static const void *handlers[OP_FUSED_END];
  if (!handlers[OP_ADD]) {
    for (const void *&handler : handlers) handler = &&step;
    static_assert(OpcodeInfo[OP_PUSH_NAME_INDEX].advance == OpcodeInfo[OP_PUSH_INT16].advance);
    handlers[OP_PUSH_NAME_INDEX] = &&pushInt16;
    handlers[OP_PUSH_INT16] = &&pushInt16;
    handlers[OP_PUSH_CONST] = &&pushConst;
    handlers[OP_PUSH_VAR_COPY] = &&pushVarCopy;
    handlers[OP_PUSH_VAR_REF] = &&pushVarRef;
    handlers[OP_PUSH_VAR_REF_DEFINED] = &&pushVarRefDefined;
    handlers[OP_PUSH_NAME_REF] = &&pushNameRef;
    handlers[OP_PUSH_MEMBER_REF] = &&pushMemberRef;
    handlers[OP_PUSH_MEMBER_VALUE] = &&pushMemberValue;
    handlers[OP_PUSH_ELEMENT_REF] = &&pushElementRef;
    handlers[OP_PUSH_ELEMENT_VALUE] = &&pushElementValue;
    handlers[OP_JUMP] = &&jump;
    handlers[OP_JUMP_IF_FALSE] = &&jumpIfFalse;
    handlers[OP_LOOP_IF_FALSE] = &&loopIfFalse;
    handlers[OP_LOOP_IF_TRUE] = &&loopIfTrue;
    handlers[OP_EXPR_STMT] = &&exprStmt;
    handlers[OP_ADD] = &&add;
    handlers[OP_SUB] = &&sub;
    handlers[OP_MUL] = &&mul;
    handlers[OP_MOD] = &&mod;
    handlers[OP_BIT_AND] = &&bitAnd;
    handlers[OP_LT] = &&lt;
    handlers[OP_GT] = &&gt;
    handlers[OP_LE] = &&le;
    handlers[OP_GE] = &&ge;
    handlers[OP_EQ] = &&eq;
    handlers[OP_NE] = &&ne;
    handlers[OP_ASSIGN] = &&assign;
    handlers[OP_PRE_INCDEC] = &&preIncDec;
    handlers[OP_POST_INCDEC] = &&postIncDec;
    handlers[OP_PUSH_FUNC_REF] = &&pushFuncRef;
    handlers[OP_CALL] = &&call;
    handlers[OP_RETURN_VALUE] = &&returnValue;
    handlers[OP_RETURN] = &&returnNoValue;
    handlers[OP_RETURN_AT_END] = &&returnNoValue;
    handlers[OP_VAR_CONST_ADD] = &&varConstAdd;
    handlers[OP_VAR_CONST_SUB] = &&varConstSub;
    handlers[OP_VAR_CONST_MUL] = &&varConstMul;
    handlers[OP_VAR_CONST_MOD] = &&varConstMod;
    handlers[OP_VAR_CONST_JUMP_LT] = &&varConstJumpLt;
    handlers[OP_VAR_CONST_JUMP_GT] = &&varConstJumpGt;
    handlers[OP_VAR_CONST_JUMP_LE] = &&varConstJumpLe;
    handlers[OP_VAR_CONST_JUMP_GE] = &&varConstJumpGe;
    handlers[OP_VAR_CONST_JUMP_EQ] = &&varConstJumpEq;
    handlers[OP_VAR_CONST_JUMP_NE] = &&varConstJumpNe;
    handlers[OP_INCDEC_STATEMENT] = &&incDecStatement;
    handlers[OP_ADD_THEN_ASSIGN] = &&addThenAssign;
    handlers[OP_SUB_THEN_ASSIGN] = &&subThenAssign;
    handlers[OP_VAR_REF_VAR_COPY] = &&varRefVarCopy;
    handlers[OP_VAR_MEMBER_VALUE] = &&varMemberValue;
    handlers[OP_VAR_MEMBER_REF] = &&varMemberRef;
    handlers[OP_VAR_ELEMENT_BY_VAR] = &&varElementByVar;
    handlers[OP_CONST_ADD] = &&constAdd;
    handlers[OP_CONST_SUB] = &&constSub;
    handlers[OP_CONST_ADD_THEN_ASSIGN] = &&constAddThenAssign;
    handlers[OP_CONST_SUB_THEN_ASSIGN] = &&constSubThenAssign;
    handlers[OP_STEP_THEN_JUMP_LT] = &&stepThenJumpLt;
    handlers[OP_STEP_THEN_JUMP_GT] = &&stepThenJumpGt;
    handlers[OP_STEP_THEN_JUMP_LE] = &&stepThenJumpLe;
    handlers[OP_STEP_THEN_JUMP_GE] = &&stepThenJumpGe;
    handlers[OP_STEP_THEN_JUMP_EQ] = &&stepThenJumpEq;
    handlers[OP_STEP_THEN_JUMP_NE] = &&stepThenJumpNe;
    handlers[OP_VAR_METHOD] = &&varMethod;
    handlers[OP_ADD_ELEMENT_TO_VAR] = &&addElementToVar;
    handlers[OP_COUNT_THEN_CALL] = &&countThenCall;
    handlers[OP_VAR_CONST_RESULT_TO_VAR] = &&varConstResultToVar;
    handlers[OP_MEMBER_CONST_TO_MEMBER] = &&memberConstToMember;
    handlers[OP_VAR_METHOD_CALL] = &&varMethodCall;
  }
  const uint16_t *ip = nullptr;
  CVar *sp = nullptr;
  int countdown = 0;
  NameEntry *nameEntries = nullptr;
  bool plainNames = false;
  LOAD();
  DISPATCH();

pushInt16: {
  CVar *cell = PUSH();
  cell->tag = TAG_RAW;
  cell->w0.n = SignedW(1);
  NEXT(OP_PUSH_INT16);
}
pushConst: {
  const uint8_t *stored = R.poolEnd - W(1);
  if (IsPlainConstant(stored)) {
    CheckRoom(ip, sp, countdown);
    ReadPlainConstant(stored, *sp++);  // sets every byte a fresh cell has
    NEXT(OP_PUSH_CONST);
  }
  if (stored[kStoredCellSize - 4] == TAG_STRING && sp < R.pushLimit && ReadTextConstant(stored, *sp)) {
    ++sp;
    NEXT(OP_PUSH_CONST);
  }
  SLOW(LoadConstant(W(1), *PushValueSlot()));
  CHECK_STOP(OP_PUSH_CONST);
}
pushVarCopy: {
  // While no name can be a field a plain variable is read here.
  const CVar *variable = plainNames ? MadeNameVariable(nameEntries[SignedW(1)]) : nullptr;
  if (variable && HoldsNoReference(*variable)) {
    // A copy of a value without references is a copy of its bytes.
    CheckRoom(ip, sp, countdown);
    PUSH_PLAIN_COPY(variable);
    NEXT(OP_PUSH_VAR_COPY);
  }
  SLOW(PushVariableCopy(variable, SignedW(1)));
  CHECK_STOP(OP_PUSH_VAR_COPY);
}
pushVarRef: {
  CVar *variable = MadeNameVariable(nameEntries[SignedW(1)]);
  if (variable && !(variable->tag == TAG_OBJECT && variable->w12.obj.member)) {
    CVar *cell = PUSH();
    cell->tag = TAG_REFERENCE;
    cell->w0.cell = variable;
    NEXT(OP_PUSH_VAR_REF);
  }
  SLOW(PushVariableRef(SignedW(1)));
  CHECK_STOP(OP_PUSH_VAR_REF);
}
pushVarRefDefined: {
  CVar *variable = MadeNameVariable(nameEntries[SignedW(1)]);
  if (variable && variable->tag != TAG_OBJECT) {
    CVar *cell = PUSH();
    cell->tag = TAG_REFERENCE;
    cell->w0.cell = variable;
    NEXT(OP_PUSH_VAR_REF_DEFINED);
  }
  SLOW(PushDefinedVariableRef(SignedW(1)));
  CHECK_STOP(OP_PUSH_VAR_REF_DEFINED);
}
  // A variable a call passes by reference: while no name can be a field, a
  // name with a variable is pushed as its name reference here.
pushNameRef:
  if (plainNames && MadeNameVariable(nameEntries[SignedW(1)])) {
    SetVariableNameRef(*PUSH(), SignedW(1));
    NEXT(OP_PUSH_NAME_REF);
  }
  SLOW(PushNameRef(SignedW(1)));
  CHECK_STOP(OP_PUSH_NAME_REF);

  // Members of an object whose member this instruction found before (its
  // site holds the handle): the reference is made here, and a value is read
  // here when the object shows its member cells and the member is neither
  // protected nor anything but a number or logical, else out of line
  // without the look-up. Everything else out of line from here rather than
  // through Step's switch.
pushMemberRef: {
  CVar &top = sp[-1];
  if (top.tag == TAG_OBJECT && !top.w12.obj.member) {
    if (const uint32_t handle = SiteMember(MemberSiteAt(ip), top.w12.obj.dispatch, SignedW(1))) {
      MakeMemberRef(top, handle);
      NEXT(OP_PUSH_MEMBER_REF);
    }
  }
  SLOW(MemberRef(SignedW(1), W(2)));
  CHECK_STOP(OP_PUSH_MEMBER_REF);
}
pushMemberValue: {
  CVar &top = sp[-1];
  if (top.tag == TAG_STRING && !W(2) && IsTextLengthName(nameEntries, SignedW(1))) {
    const int32_t length = CVar::TextRecordOf(top)->length;
    SLOW(CVar::Release(Top()));
    SetTextLength(sp[-1], length);
    NEXT(OP_PUSH_MEMBER_VALUE);
  }
  if (top.tag == TAG_OBJECT && !top.w12.obj.member) {
    if (const uint32_t handle = SiteMember(MemberSiteAt(ip), top.w12.obj.dispatch, SignedW(1))) {
      const MemberCells *cells = top.w12.obj.dispatch->OwnMemberCells();
      const uint32_t slot = handle - kHandleBagSlot;  // past the slots unless a slot's handle
      if (cells && slot < static_cast<uint32_t>(cells->count) && !(cells->flags[slot] & kSlotProtected) &&
          IsPlainNumberOrLogical(cells->values[slot])) {
        TOP_OBJECT_BECOMES(cells->values[slot]);
        CHECK_STOP(OP_PUSH_MEMBER_VALUE);
      }
      MakeMemberRef(top, handle);
      SLOW(FetchMemberValue(Top()));
      CHECK_STOP(OP_PUSH_MEMBER_VALUE);
    }
  }
  SLOW(MemberValue(SignedW(1), W(2)));
  CHECK_STOP(OP_PUSH_MEMBER_VALUE);
}
pushElementRef:
  SLOW(ElementRef(true));
  CHECK_STOP(OP_PUSH_ELEMENT_REF);
pushElementValue: {
  // One whole-number index into an object that shows its elements as one
  // run, whose element holds a number or logical: read here, as the element
  // look-up and the member fetch would copy it.
  const CVar &index = sp[-2];
  CVar &object = sp[-3];
  if (sp[-1].w0.n == 1 && index.tag == TAG_INT && object.tag == TAG_OBJECT && !object.w12.obj.member) {
    const ElementRun *elements = object.w12.obj.dispatch->Elements();
    const int32_t i = index.w0.n;
    if (elements && i >= 0 && i < elements->count && IsPlainNumberOrLogical(elements->cells[i])) {
      sp -= 2;  // the count and the index hold no references
      TOP_OBJECT_BECOMES(elements->cells[i]);
      CHECK_STOP(OP_PUSH_ELEMENT_VALUE);
    }
  }
  SLOW(ElementRef(false));
  CHECK_STOP(OP_PUSH_ELEMENT_VALUE);
}

  // ---- Jumps and statement ends ----
jump:
  ip = CodeAt(W(1));
  DISPATCH();
  // The condition of a conditional jump: a logical is read in place,
  // anything else converted out of line.
#define POP_CONDITION(condition)           \
  if (sp[-1].tag == TAG_LOGICAL)           \
    condition = (--sp)->w0.n != 0;         \
  else                                     \
    SLOW(condition = PopLogical() != 0)
jumpIfFalse: {
  bool condition;
  POP_CONDITION(condition);
  ip = condition ? ip + 2 : CodeAt(W(1));
  R.statementPointer = ip;
  CHECK_STOP(OP_JUMP_IF_FALSE);
}
  // Loop tests keep the application responsive: the break check runs. A
  // logical condition runs nothing out of line, so the stop test is skipped.
// A loop test's jump to the target in word `targetWord` when `taken`, else
// to `next`: the new statement starts there.
#define TAKE_LOOP_TEST(taken, targetWord, next, opcode)                      \
  ip = (taken) ? CodeAt(W(targetWord)) : (next);                             \
  R.statementPointer = ip;                                                   \
  BREAK_CHECK(opcode, 0)
#define LOOP_JUMP(opcode, condition) \
  TAKE_LOOP_TEST(condition == ((opcode) == OP_LOOP_IF_TRUE), 1, ip + 4, opcode)
#define LOOP_TEST(opcode)                                                    \
  {                                                                          \
    if (sp[-1].tag == TAG_LOGICAL) {                                         \
      const bool condition = (--sp)->w0.n != 0;                              \
      LOOP_JUMP(opcode, condition);                                          \
      DISPATCH();                                                            \
    }                                                                        \
    bool condition;                                                          \
    SLOW(condition = PopLogical() != 0);                                     \
    LOOP_JUMP(opcode, condition);                                            \
    CHECK_STOP(opcode);                                                      \
  }
loopIfFalse:
  LOOP_TEST(OP_LOOP_IF_FALSE);
loopIfTrue:
  LOOP_TEST(OP_LOOP_IF_TRUE);
exprStmt:
  if (!HoldsNoReference(sp[-1])) {
    SLOW(DropTop());
    END_STATEMENT(OP_EXPR_STMT, 2);
    CHECK_STOP(OP_EXPR_STMT);
  }
  --sp;
  END_STATEMENT(OP_EXPR_STMT, 2);
  NEXT(OP_EXPR_STMT);

  // ---- Operators on two integers ----
add: {
  CVar &left = sp[-2], &right = sp[-1];
  int32_t sum;
  if (BothIntegers(left, right) && !__builtin_add_overflow(left.w0.n, right.w0.n, &sum)) {
    left.w0.n = sum;  // the common case stays in the cell
    --sp;
    NEXT(OP_ADD);
  }
  SLOW(AddTop());
  CHECK_STOP(OP_ADD);
}
sub: {
  CVar &left = sp[-2], &right = sp[-1];
  int32_t difference;
  if (BothIntegers(left, right) && !__builtin_sub_overflow(left.w0.n, right.w0.n, &difference)) {
    left.w0.n = difference;
    --sp;
    NEXT(OP_SUB);
  }
  SLOW(ArithmeticTop(OP_SUB));
  CHECK_STOP(OP_SUB);
}
mul: {
  CVar &left = sp[-2], &right = sp[-1];
  int32_t product;
  if (BothIntegers(left, right) && !__builtin_mul_overflow(left.w0.n, right.w0.n, &product)) {
    left.w0.n = product;
    --sp;
    NEXT(OP_MUL);
  }
  SLOW(ArithmeticTop(OP_MUL));
  CHECK_STOP(OP_MUL);
}
mod: {
  CVar &left = sp[-2], &right = sp[-1];
  if (BothIntegers(left, right) && right.w0.n > 0) {
    left.w0.n %= right.w0.n;  // the remainder has the dividend's sign
    --sp;
    NEXT(OP_MOD);
  }
  SLOW(ArithmeticTop(OP_MOD));
  CHECK_STOP(OP_MOD);
}
bitAnd: {
  CVar &left = sp[-2], &right = sp[-1];
  const int32_t result = left.w0.n & right.w0.n;
  if (BothIntegers(left, right) && result >= -kIntegerResultLimit && result <= kIntegerResultLimit) {
    left.w0.n = result;
    --sp;
    NEXT(OP_BIT_AND);
  }
  SLOW(BitwiseTop(OP_BIT_AND));
  CHECK_STOP(OP_BIT_AND);
}
#define COMPARE(opcode, relation)                   \
  {                                                 \
    CVar &left = sp[-2], &right = sp[-1];           \
    if (BothIntegers(left, right)) {                \
      left.tag = TAG_LOGICAL;                       \
      left.w0.n = left.w0.n relation right.w0.n;    \
      --sp;                                         \
      NEXT(opcode);                                 \
    }                                               \
    SLOW(CompareOp(opcode));                        \
    CHECK_STOP(opcode);                             \
  }
lt: COMPARE(OP_LT, <)
gt: COMPARE(OP_GT, >)
le: COMPARE(OP_LE, <=)
ge: COMPARE(OP_GE, >=)
eq: COMPARE(OP_EQ, ==)
ne: COMPARE(OP_NE, !=)

  // ---- Assignments ----
  // A statement's assignment of a plain value to a plain variable.
#define STORE_PLAIN(target, value)                                                          \
  do {                                                                                      \
    const uint8_t marks = target->marks;                                                    \
    *target = value;                                                                        \
    target->marks = (marks & ~kMarkTextNotOwned) | (value.marks & kMarkTextNotOwned);       \
    target->readOnly = 0;                                                                   \
  } while (0)
  // The number or logical on top stored into the member `target` that the
  // reference below it names, then the reference's hold on its object let
  // go of as AssignToMember does.
#define STORE_MEMBER_PLAIN(target)             \
  do {                                         \
    CVar::CopyPlainNumber(sp[-1], *(target));  \
    ISupports *owner = sp[-2].w0.object;       \
    sp -= 2;                                   \
    SLOW(owner->Release());                    \
  } while (0)
assign:
  if (CVar *target = !W(1) ? PlainTarget(sp[-2], sp[-1]) : nullptr) {
    STORE_PLAIN(target, sp[-1]);
    sp -= 2;
    if (W(2)) END_STATEMENT(OP_ASSIGN, 3);
    NEXT(OP_ASSIGN);
  }
  if (CVar *target = !W(1) ? PlainMemberTarget(sp[-2], sp[-1]) : nullptr) {
    STORE_MEMBER_PLAIN(target);
  } else if (!W(1) && sp[-2].tag == TAG_OBJECT && sp[-2].w12.obj.member && sp[-1].tag != TAG_OBJECT)
    SLOW(AssignToMember());
  else
    SLOW(AssignOp(W(1)));
  if (W(2)) END_STATEMENT(OP_ASSIGN, 3);
  CHECK_STOP(OP_ASSIGN);
#define INCREMENT(opcode)                                                                               \
  {                                                                                                     \
    CVar &reference = sp[-1];                                                                           \
    CVar *target = reference.tag == TAG_REFERENCE ? reference.w0.cell : nullptr;                        \
    int32_t updated;                                                                                    \
    if (target && target->tag == TAG_INT && !target->readOnly && !(target->marks & kMarkWatched) &&     \
        !__builtin_add_overflow(target->w0.n, static_cast<int32_t>(SignedW(1)), &updated)) {            \
      reference.tag = TAG_INT;                                                                          \
      reference.w0.n = (opcode) == OP_POST_INCDEC ? target->w0.n : updated;                             \
      target->w0.n = updated;                                                                           \
      NEXT(opcode);                                                                                     \
    }                                                                                                   \
    SLOW(IncrementOp(SignedW(1), (opcode) == OP_POST_INCDEC));                                          \
    CHECK_STOP(opcode);                                                                                 \
  }
preIncDec: INCREMENT(OP_PRE_INCDEC)
postIncDec: INCREMENT(OP_POST_INCDEC)

  // ---- In-memory forms of common runs (fused_instructions.h) ----
  // Each does its whole run when the values allow, as the run's
  // instructions would one after the other, and otherwise goes on as the
  // run's first instruction. A form that stands for pushes needs the room
  // they would need, so a full stack still raises at its instruction; a
  // statement end or loop test in the run sets the statement pointer and
  // counts down the break check as the instruction does.
  // The integer in the variable of the run's PUSH_VAR_COPY, when the loop
  // may read it there and the run's two pushes have room.
#define VARIABLE_INT_WITH_ROOM_FOR_TWO(variable)                                         \
  (variable = plainNames ? MadeNameVariable(nameEntries[SignedW(1)]) : nullptr,                   \
   variable && variable->tag == TAG_INT && sp + 1 < R.pushLimit)
  // PUSH_VAR_COPY v; PUSH_CONST k; operator: the result is v's cell with
  // the new number, as the operator leaves the copy it worked in.
#define VAR_CONST_ARITHMETIC(computes)                                                   \
  {                                                                                      \
    const CVar *variable;                                                                \
    if (VARIABLE_INT_WITH_ROOM_FOR_TWO(variable)) {                                      \
      const int32_t left = variable->w0.n, right = ConstantInt(W(3));                    \
      int32_t result;                                                                    \
      if (computes) {                                                                    \
        PUSH_PLAIN_COPY(variable);                                                       \
        sp[-1].w0.n = result;                                                            \
        ip += 5;                                                                         \
        DISPATCH();                                                                      \
      }                                                                                  \
    }                                                                                    \
    goto pushVarCopy;                                                                    \
  }
varConstAdd: VAR_CONST_ARITHMETIC(!__builtin_add_overflow(left, right, &result))
varConstSub: VAR_CONST_ARITHMETIC(!__builtin_sub_overflow(left, right, &result))
varConstMul: VAR_CONST_ARITHMETIC(!__builtin_mul_overflow(left, right, &result))
varConstMod: VAR_CONST_ARITHMETIC(right > 0 && ((result = left % right), true))
  // PUSH_VAR_COPY v; PUSH_CONST k; comparison; loop test (4 words at 5).
#define VAR_CONST_JUMP(relation)                                                         \
  {                                                                                      \
    const CVar *variable;                                                                \
    if (VARIABLE_INT_WITH_ROOM_FOR_TWO(variable)) {                                      \
      TAKE_LOOP_TEST(variable->w0.n relation ConstantInt(W(3)), 6, ip + 9, OP_LOOP_IF_TRUE); \
      DISPATCH();                                                                        \
    }                                                                                    \
    goto pushVarCopy;                                                                    \
  }
varConstJumpLt: VAR_CONST_JUMP(<)
varConstJumpGt: VAR_CONST_JUMP(>)
varConstJumpLe: VAR_CONST_JUMP(<=)
varConstJumpGe: VAR_CONST_JUMP(>=)
varConstJumpEq: VAR_CONST_JUMP(==)
varConstJumpNe: VAR_CONST_JUMP(!=)
  // PUSH_VAR_REF a; PUSH_VAR_COPY b: the reference pushed as PUSH_VAR_REF
  // pushes it, then the copy by PUSH_VAR_COPY's own fast path, else by the
  // handler of the copy's opcode word (an object's copy, maybe the start
  // of a run of its own; a name that may be a field; a full stack).
varRefVarCopy: {
  CVar *referenced = MadeNameVariable(nameEntries[SignedW(1)]);
  if (referenced && !(referenced->tag == TAG_OBJECT && referenced->w12.obj.member) && sp < R.pushLimit) {
    CVar *reference = NewTopCell(sp);
    reference->tag = TAG_REFERENCE;
    reference->w0.cell = referenced;
    ip += 2;
    const CVar *copied = plainNames ? MadeNameVariable(nameEntries[SignedW(1)]) : nullptr;
    if (!copied || !HoldsNoReference(*copied) || sp >= R.pushLimit) DISPATCH();
    PUSH_PLAIN_COPY(copied);
    NEXT(OP_PUSH_VAR_COPY);
  }
  goto pushVarRef;
}
  // PUSH_VAR_REF s; PUSH_VAR_COPY s; PUSH_VAR_COPY a; PUSH_VAR_COPY i;
  // PUSH_INT16 1; PUSH_ELEMENT_VALUE; ADD; ASSIGN 0 line (s = s + a[i]): an
  // integer element that the element form reads added to the integer in s
  // in place, when the run's pushes have room, the sum is an integer and the
  // assignment would store it as a plain value; else the run as its
  // reference and copy begin it.
addElementToVar: {
  CVar *sum = plainNames ? MadeNameVariable(nameEntries[SignedW(1)]) : nullptr;
  const CVar *array = plainNames ? MadeNameVariable(nameEntries[SignedW(5)]) : nullptr;
  const CVar *index = plainNames ? MadeNameVariable(nameEntries[SignedW(7)]) : nullptr;
  if (sum && sum->tag == TAG_INT && !sum->readOnly && !(sum->marks & kMarkWatched) && array &&
      array->tag == TAG_OBJECT && !array->w12.obj.member && index && index->tag == TAG_INT && sp + 4 < R.pushLimit) {
    const ElementRun *elements = array->w12.obj.dispatch->Elements();
    const int32_t i = index->w0.n;
    int32_t result;
    if (elements && i >= 0 && i < elements->count && elements->cells[i].tag == TAG_INT &&
        !__builtin_add_overflow(sum->w0.n, elements->cells[i].w0.n, &result)) {
      sum->w0.n = result;
      ip += 12;  // the assignment ends the run and its statement
      if (W(2)) END_STATEMENT(OP_ASSIGN, 3);
      NEXT(OP_ASSIGN);
    }
  }
  goto varRefVarCopy;
}
  // PUSH_VAR_REF s; PUSH_VAR_COPY s; PUSH_VAR_COPY v; PUSH_CONST k; an
  // operator; ADD|SUB; ASSIGN 0 line (s = s + v % k): v op k worked out and
  // added to or taken from the integer in s in place, when the run's four
  // pushes have room, both operators would leave an integer in their fast
  // paths and the assignment would store the result as a plain value; else
  // the run as its reference and copy begin it.
varConstResultToVar: {
  CVar *sum = plainNames ? MadeNameVariable(nameEntries[SignedW(1)]) : nullptr;
  const CVar *operand = plainNames ? MadeNameVariable(nameEntries[SignedW(5)]) : nullptr;
  if (sum && sum->tag == TAG_INT && !sum->readOnly && !(sum->marks & kMarkWatched) && operand &&
      operand->tag == TAG_INT && sp + 3 < R.pushLimit) {
    int32_t part, result;
    if (IntegerOperation(OriginalOpcode(W(8)), operand->w0.n, ConstantInt(W(7)), part) &&
        IntegerOperation(OriginalOpcode(W(9)), sum->w0.n, part, result)) {
      sum->w0.n = result;
      ip += 10;  // the assignment ends the run and its statement
      if (W(2)) END_STATEMENT(OP_ASSIGN, 3);
      NEXT(OP_ASSIGN);
    }
  }
  goto varRefVarCopy;
}
  // The object in the variable of the run's PUSH_VAR_COPY, when the loop may
  // read it there and the run's `pushes` have room.
#define VARIABLE_OBJECT_WITH_ROOM(variable, pushes)                                       \
  (variable = plainNames ? MadeNameVariable(nameEntries[SignedW(1)]) : nullptr,                   \
   variable && variable->tag == TAG_OBJECT && !variable->w12.obj.member && sp + (pushes) - 1 < R.pushLimit)
  // A copy of the object in `variable` pushed as PUSH_VAR_COPY pushes it,
  // made the reference to its member `handle`. AddRef only counts (nothing
  // of the loop's state is read or changed), so it is called here.
#define PUSH_MEMBER_REF_OF(variable, handle)                                             \
  do {                                                                                   \
    CVar &cell = *sp++;                                                                  \
    cell = *variable;                                                                    \
    cell.readOnly = 0;                                                                   \
    if (cell.w0.object) cell.w0.object->AddRef();                                        \
    MakeMemberRef(cell, handle);                                                         \
  } while (0)
  // PUSH_VAR_COPY o; PUSH_MEMBER_VALUE x (its site at 2): a plain member's
  // number or logical, read as PUSH_MEMBER_VALUE reads it, without the
  // copy's hold on o (the variable holds it meanwhile); any other member
  // found at the site is fetched out of line as PUSH_MEMBER_VALUE fetches it.
varMemberValue: {
  const CVar *variable;
  if (VARIABLE_OBJECT_WITH_ROOM(variable, 1)) {
    IBDispatch *object = variable->w12.obj.dispatch;
    if (const uint32_t handle = SiteMember(MemberSiteAt(ip + 2), object, SignedW(3))) {
      const MemberCells *cells = object->OwnMemberCells();
      const uint32_t slot = handle - kHandleBagSlot;
      if (cells && slot < static_cast<uint32_t>(cells->count) && !(cells->flags[slot] & kSlotProtected) &&
          IsPlainNumberOrLogical(cells->values[slot])) {
        SetFreshCopy(*sp++, cells->values[slot]);
        ip += 5;
        DISPATCH();
      }
      PUSH_MEMBER_REF_OF(variable, handle);
      ip += 2;  // the fetch is the member instruction's
      SLOW(FetchMemberValue(Top()));
      CHECK_STOP(OP_PUSH_MEMBER_VALUE);
    }
  }
  // `length` of the variable's text, read from its record without the
  // copy's hold on the text's object.
  const bool textLength =
      variable && variable->tag == TAG_STRING && sp < R.pushLimit && IsTextLengthName(nameEntries, SignedW(3));
  if (textLength) [[unlikely]] {
    SetTextLength(*sp++, CVar::TextRecordOf(*variable)->length);
    ip += 5;
    DISPATCH();
  }
  goto pushVarCopy;
}
  // The same run fetching x for a call: a method o shows (member_sites.h)
  // is made the function bound to o here, holding o as the copy would;
  // anything else as the member read.
varMethod: {
  const CVar *variable;
  if (VARIABLE_OBJECT_WITH_ROOM(variable, 1)) {
    if (PushShownMethod(*variable, MemberSiteAt(ip + 2), SignedW(3), *sp)) {
      ++sp;
      ip += 5;
      DISPATCH();
    }
  }
  goto varMemberValue;
}
  // The same run followed by a name passed to the method and the call, the
  // name pushed as PUSH_NAME_REF's fast path pushes it (while no name may be
  // a field): a method the loop's call enters is entered from the site; any
  // other the method made the function bound to o as above, and on to the
  // call's count and CALL, without a dispatch between them; else the run's
  // instructions one by one.
varMethodCall: {
  const CVar *variable;
  if (VARIABLE_OBJECT_WITH_ROOM(variable, 2) && MadeNameVariable(nameEntries[SignedW(6)])) {
    switch (CallSiteMethod(*variable, ip, sp, countdown)) {
      case SiteCall::kNotShown: break;
      case SiteCall::kPushed:
        SetVariableNameRef(sp[1], SignedW(6));
        sp += 2;
        ip += 7;
        goto countThenCall;
      case SiteCall::kMadeInline:
        LOAD_AFTER_INLINE_CALL();
        DISPATCH();
      case SiteCall::kMade:
        LOAD();
        goto stopTest;
    }
  }
  goto varMethod;
}
  // PUSH_VAR_COPY o; PUSH_MEMBER_REF x (its site at 2): the reference holds
  // o as the copy would.
varMemberRef: {
  const CVar *variable;
  if (VARIABLE_OBJECT_WITH_ROOM(variable, 1)) {
    if (const uint32_t handle = SiteMember(MemberSiteAt(ip + 2), variable->w12.obj.dispatch, SignedW(3))) {
      PUSH_MEMBER_REF_OF(variable, handle);
      ip += 5;
      DISPATCH();
    }
  }
  goto pushVarCopy;
}
  // PUSH_VAR_COPY o; PUSH_MEMBER_REF x; PUSH_VAR_COPY o; PUSH_MEMBER_VALUE x
  // 0; PUSH_CONST k; ADD|SUB; ASSIGN 0 line (o.x = o.x + k): the integer in
  // o's member cell changed in place, when both member instructions' sites
  // hold the member, the run's three pushes have room, the member's integer
  // would be read as PUSH_MEMBER_VALUE reads it and the result, an integer,
  // stored as the assignment stores a number in place. The reference's hold
  // on o is not taken: nothing runs out of line meanwhile, and the variable
  // holds o throughout. Else the run as its first two instructions begin it.
memberConstToMember: {
  const CVar *variable;
  if (VARIABLE_OBJECT_WITH_ROOM(variable, 3)) {
    IBDispatch *object = variable->w12.obj.dispatch;
    const uint32_t handle = SiteMember(MemberSiteAt(ip + 2), object, SignedW(3));
    const MemberCells *cells = object->OwnMemberCells();
    const uint32_t slot = handle - kHandleBagSlot;
    if (handle && handle == SiteMember(MemberSiteAt(ip + 7), object, SignedW(3)) && cells && cells->storesInPlace &&
        slot < static_cast<uint32_t>(cells->count) &&
        !(cells->flags[slot] & (kSlotReadOnly | kSlotDeleted | kSlotProtected)) &&
        !(cells->flags2[slot] & kSlot2ReadOnlyAtRunTime)) {
      CVar &member = cells->values[slot];
      int32_t result;
      if (member.tag == TAG_INT && !member.readOnly && !(member.marks & kMarkWatched) &&
          IntegerOperation(OriginalOpcode(W(12)), member.w0.n, ConstantInt(W(11)), result)) {
        member.w0.n = result;
        ip += 13;  // the assignment ends the run and its statement
        if (W(2)) END_STATEMENT(OP_ASSIGN, 3);
        NEXT(OP_ASSIGN);
      }
    }
  }
  goto varMemberRef;
}
  // PUSH_VAR_COPY a; PUSH_VAR_COPY i; PUSH_INT16 1; PUSH_ELEMENT_VALUE: an
  // element that PUSH_ELEMENT_VALUE reads in the loop, without the copy's
  // hold on a.
varElementByVar: {
  const CVar *variable;
  const CVar *index = plainNames ? MadeNameVariable(nameEntries[SignedW(3)]) : nullptr;
  if (VARIABLE_OBJECT_WITH_ROOM(variable, 3) && index && index->tag == TAG_INT) {
    const ElementRun *elements = variable->w12.obj.dispatch->Elements();
    const int32_t i = index->w0.n;
    if (elements && i >= 0 && i < elements->count && IsPlainNumberOrLogical(elements->cells[i])) {
      SetFreshCopy(*sp++, elements->cells[i]);
      ip += 7;
      DISPATCH();
    }
  }
  goto pushVarCopy;
}
  // PUSH_VAR_REF_DEFINED v; PRE_INCDEC|POST_INCDEC n; EXPR_STMT: the
  // statement drops the value, so only the variable changes.
  // The variable of the run's PUSH_VAR_REF_DEFINED when the increment may
  // be made in it here, `updated` its new number.
#define INCREMENTABLE_WITH_ROOM(variable, updated, room)                                      \
  (variable = MadeNameVariable(nameEntries[SignedW(1)]),                                               \
   variable && variable->tag == TAG_INT && !variable->readOnly && !(variable->marks & kMarkWatched) && \
       (room) && !__builtin_add_overflow(variable->w0.n, static_cast<int32_t>(SignedW(3)), &updated))
  // The statement once INCREMENTABLE_WITH_ROOM allowed it, IP left at its
  // end (the EXPR_STMT).
#define INCREMENT_STATEMENT(variable, updated) \
  variable->w0.n = updated;                    \
  ip += 4;                                     \
  END_STATEMENT(OP_EXPR_STMT, 2)
incDecStatement: {
  CVar *variable;
  int32_t updated;
  if (INCREMENTABLE_WITH_ROOM(variable, updated, sp < R.pushLimit)) {
    INCREMENT_STATEMENT(variable, updated);
    NEXT(OP_EXPR_STMT);
  }
  goto pushVarRefDefined;
}
  // The increment statement (6 words), then the loop test of the variable
  // just changed (9 words) when the loop may read the variable there: the
  // statement end between them counts down the break check, and where it
  // runs the check the test follows through the stop test.
#define STEP_THEN_JUMP(relation)                                                         \
  {                                                                                      \
    CVar *variable;                                                                      \
    int32_t updated;                                                                     \
    if (INCREMENTABLE_WITH_ROOM(variable, updated, plainNames && sp + 1 < R.pushLimit)) { \
      INCREMENT_STATEMENT(variable, updated);                                            \
      TAKE_LOOP_TEST(updated relation ConstantInt(W(5)), 8, ip + 11, OP_LOOP_IF_TRUE);   \
      DISPATCH();                                                                        \
    }                                                                                    \
    goto incDecStatement;                                                                \
  }
stepThenJumpLt: STEP_THEN_JUMP(<)
stepThenJumpGt: STEP_THEN_JUMP(>)
stepThenJumpLe: STEP_THEN_JUMP(<=)
stepThenJumpGe: STEP_THEN_JUMP(>=)
stepThenJumpEq: STEP_THEN_JUMP(==)
stepThenJumpNe: STEP_THEN_JUMP(!=)
  // ADD|SUB; ASSIGN 0 line: the assignment takes the operator's result
  // without a dispatch between them.
  // The integer on top assigned by the ASSIGN 0 at `ip`: to a plain variable
  // here, to a member out of line, else by the assignment's handler.
#define ASSIGN_INTEGER_ON_TOP()                                                          \
  do {                                                                                   \
    if (CVar *target = PlainTargetOfPlainValue(sp[-2])) {                                \
      STORE_PLAIN(target, sp[-1]);                                                       \
      sp -= 2;                                                                           \
      if (W(2)) END_STATEMENT(OP_ASSIGN, 3);                                             \
      NEXT(OP_ASSIGN);                                                                   \
    }                                                                                    \
    if (sp[-2].tag != TAG_OBJECT || !sp[-2].w12.obj.member) goto assign;                \
    if (CVar *member = PlainMemberTarget(sp[-2], sp[-1]))                                \
      STORE_MEMBER_PLAIN(member);                                                        \
    else                                                                                 \
      SLOW(AssignToMember());                                                            \
    if (W(2)) END_STATEMENT(OP_ASSIGN, 3);                                               \
    CHECK_STOP(OP_ASSIGN);                                                               \
  } while (0)
#define OPERATOR_THEN_ASSIGN(computes, ordinary)                                         \
  {                                                                                      \
    CVar &left = sp[-2], &right = sp[-1];                                                \
    int32_t result;                                                                      \
    if (BothIntegers(left, right) && computes) {                                         \
      left.w0.n = result;                                                                \
      --sp;                                                                              \
      ++ip;                                                                              \
      ASSIGN_INTEGER_ON_TOP();                                                           \
    }                                                                                    \
    goto ordinary;                                                                       \
  }
addThenAssign: OPERATOR_THEN_ASSIGN(!__builtin_add_overflow(left.w0.n, right.w0.n, &result), joinThenAssign)
  // A text joined and stored into a variable whose String object takes it
  // in place; anything else as ADD and then ASSIGN.
joinThenAssign:
  if (sp[-2].tag == TAG_STRING || sp[-1].tag == TAG_STRING) [[unlikely]] {
    bool joined;
    SLOW(joined = ConcatenateIntoVariable());
    if (joined) {
      ++ip;  // past the ADD
      if (W(2)) END_STATEMENT(OP_ASSIGN, 3);
      CHECK_STOP(OP_ASSIGN);
    }
  }
  goto add;
subThenAssign: OPERATOR_THEN_ASSIGN(!__builtin_sub_overflow(left.w0.n, right.w0.n, &result), sub)
  // PUSH_CONST k; ADD|SUB: the top's number changes in place, as the
  // operator's would, when the constant's push has room; `then` goes on
  // from the instruction after the operator (an ASSIGN 0 line, for the
  // forms that assign the result).
#define CONST_OPERATOR(computes, then)                                                   \
  {                                                                                      \
    int32_t result;                                                                      \
    if (sp[-1].tag == TAG_INT && sp < R.pushLimit && computes) {                         \
      sp[-1].w0.n = result;                                                              \
      ip += 3;                                                                           \
      then;                                                                              \
    }                                                                                    \
    goto pushConst;                                                                      \
  }
#define CONST_ADDED !__builtin_add_overflow(sp[-1].w0.n, ConstantInt(W(1)), &result)
#define CONST_TAKEN !__builtin_sub_overflow(sp[-1].w0.n, ConstantInt(W(1)), &result)
constAdd: CONST_OPERATOR(CONST_ADDED, DISPATCH())
constSub: CONST_OPERATOR(CONST_TAKEN, DISPATCH())
constAddThenAssign: CONST_OPERATOR(CONST_ADDED, ASSIGN_INTEGER_ON_TOP())
constSubThenAssign: CONST_OPERATOR(CONST_TAKEN, ASSIGN_INTEGER_ON_TOP())

  // ---- Calls and returns between script functions ----
  // The register set is the truth while a call or return runs (it pushes or
  // pops a frame and may raise); one the fast path leaves alone goes through
  // Step.
pushFuncRef:
  SetFunctionName(*PUSH(), SignedW(1));
  NEXT(OP_PUSH_FUNC_REF);
call:
  SAVE();
  if (const LoopCallOutcome made = EnterScriptFunction<true>(sp[-1].w0.n); made != LoopCallOutcome::kDeclined) {
    if (made == LoopCallOutcome::kMadeInline) {
      LOAD_AFTER_INLINE_CALL();
      DISPATCH();
    }
    LOAD();
    goto stopTest;
  }
callOther:
  SAVE();
  if (!CallNativeWithPlainValues()) CallOp();
  LOAD();
  goto stopTest;
  // PUSH_INT16 n; CALL: a script function's call made without pushing the
  // count (the room for it asked all the same); any other call has it
  // pushed as PUSH_INT16 pushes it and goes on as OP_CALL's other callees.
countThenCall:
  if (sp < R.pushLimit) {
    SAVE();
    R.ip = ip + 2;
    if (const LoopCallOutcome made = EnterScriptFunction<false>(SignedW(1)); made != LoopCallOutcome::kDeclined) {
      if (made == LoopCallOutcome::kMadeInline) {
        LOAD_AFTER_INLINE_CALL();
        DISPATCH();
      }
      LOAD();
      goto stopTest;
    }
    CVar *count = NewTopCell(sp);
    count->tag = TAG_RAW;
    count->w0.n = SignedW(1);
    ip += 2;
    goto callOther;
  }
  goto pushInt16;
  // A return that ran no code out of line goes on as the loop's call does.
#define RETURN_IN_LOOP(withValue, notify)                                                  \
  do {                                                                                   \
    SAVE();                                                                              \
    if (const LoopCallOutcome made = ReturnFromScriptFunction(withValue, notify);        \
        made != LoopCallOutcome::kDeclined) {                                            \
      if (made == LoopCallOutcome::kMadeInline) {                                        \
        LOAD_AFTER_INLINE_CALL();                                                        \
        DISPATCH();                                                                      \
      }                                                                                  \
      LOAD();                                                                            \
      goto stopTest;                                                                     \
    }                                                                                    \
    goto step;                                                                           \
  } while (0)
returnValue:
  RETURN_IN_LOOP(true, W(1));
returnNoValue:
  RETURN_IN_LOOP(false, 0);

step: {
  const unsigned op = OriginalOpcode(*ip);
  SLOW(Step(ip));
  ip += OpcodeInfo[op].advance;
}
stopTest:
  if (R.stop) {
    SAVE();
    InterruptHook();
    return;
  }
  // An error an object's destruction kept, raised between instructions.
  if (KeptRaiseWaiting()) SLOW(RaiseKeptError());
  DISPATCH();
}

// Runs instructions until a stop with keep-running clear.
void Execute() {
  R.statementPointer = R.ip;
  for (;;) {
    R.stop = 0;
    RunUntilStop();
    if (!R.keepRunning) return;
  }
}

// The pending action of an end-of-run code, after the stack was reset.
void Perform(int action, int raise) {
  switch (action) {
    case kEndExecDebuggerRestart:
      R.ip = R.statementPointer;  // the statement runs again
      return;
    case kEndExecFix:
      FixAndContinue();
      return;
    case kEndExecFixCompile:
      // The compile that failed runs again when its statement does, once
      // the source was fixed.
      if (!EditCompileError()) throw CEndPromptException(0);
      R.ip = R.statementPointer;
      return;
    case kEndExecSkipStatement: {
      SetErrorWord(0);
      const bool commandProgram = R.procCount & kProgramCommandFlag;
      if (R.fp->procName >= 0 || commandProgram) {
        SkipToNextStatement();
        return;
      }
      // Unnamed code (a code block) is left for the named code that ran it.
      while (R.fp != OutermostFrame() && R.fp->procName < 0 && !(R.procCount & kProgramCommandFlag))
        PopCallFrame(nullptr);
      SkipToNextStatement();
      return;
    }
    case kActionRaise:
      RaiseError(raise);
      throw CEndIntExecException(kEndExecSkipStatement);
    default:
      return;  // resume at IP
  }
}

// Restores the run-time mode record's tool-evaluation bit as the loop found
// it.
class CLoopModeBit {
 public:
  CLoopModeBit() : m_record(CurrentRuntimeMode()), m_bit(m_record.flags[1] & kModeToolEvaluation) {
    m_record.flags[1] &= static_cast<uint8_t>(~kModeToolEvaluation);
  }
  ~CLoopModeBit() {
    m_record.flags[1] = static_cast<uint8_t>((m_record.flags[1] & ~kModeToolEvaluation) | m_bit);
    Registers().stop = 0;
  }
  CLoopModeBit(const CLoopModeBit &) = delete;
  CLoopModeBit &operator=(const CLoopModeBit &) = delete;

 private:
  RuntimeModeRecord &m_record;
  uint8_t m_bit;
};

// Leaves the frames of a run that an exception ends: back to the frame the
// loop started from, the native activation's values dropped.
void UnwindToEntry(CallFrame *entry) {
  PopFramesTo(entry);
  if (R.fp == R.nativeFrame && R.nativeSp) DropValuesTo(R.nativeSp);
}

}  // namespace

// ---- Registers and jumps ----

void ResetStackToFrame() {
  CVar *to = R.fp == R.nativeFrame && R.nativeSp ? R.nativeSp : R.fp->base;
  if (R.sp > to) DropValuesTo(to);
}

void JumpToBlock(uint16_t offset, int block) {
  if (block < 0 || (R.currentBlock && block == R.currentBlock->blockNumber) || R.blockCount <= 1) {
    R.ip = R.statementPointer = CodeAt(offset);
    return;
  }
  SwitchCodeBlock(block, offset);
}

void SkipToNextStatement() {
  if (!R.ip) return;
  const uint16_t *at = R.ip;
  for (int guard = 0; guard < 0x8000; ++guard) {
    const unsigned op = OriginalOpcode(*at);
    if (op == OP_END || op == OP_RETURN_TO_HOST) break;  // the code ends here: nothing to skip into
    const unsigned length = OpcodeLength(op);
    const bool statement = op < kOpcodeCount && OpcodeInfo[op].statement && !(IsAssignOpcode(op) && at[length - 1] == 0);
    at += length;
    if (statement) break;
  }
  R.ip = R.statementPointer = at;
}

// ---- The loop ----

void RunDispatchLoop(const uint16_t *entryCode, BlockRecord *block, const ProgramTables *tables) {
  CLoopModeBit modeBit;
  CScriptRunForKeptRaises running;
  CallFrame *entry = R.fp;
  if (entryCode) {
    R.newFrameKeepRunning = 0;
    R.procName = -1;
    R.programFile = tables->fileName;
    PushCallFrame(0, false, false, nullptr);
    R.newFrameKeepRunning = 1;
    R.fp->nativeEntry = true;
    R.blockTable = tables->blockTable;
    R.blockCount = tables->blockCount;
    R.procTable = tables->procTable;
    R.procCount = tables->procCount;
    R.coverage = nullptr;
    R.currentBlock = block;
    R.poolEnd = block->code + block->capacity;
    R.ip = R.statementPointer = entryCode;
    R.keepRunning = 1;
  }
  int pending = 0;
  int raise = 0;
  for (;;) {
    try {
      if (NativeStackRemaining() < kNativeStackReserve) {
        RaiseErrorText(107, "stack");
        throw CEndIntExecException(kEndExecSkipStatement);
      }
      if (pending) {
        const int action = pending;
        pending = 0;
        if (action == kActionResumeAtHandler)
          ResetStackToHandler();
        else
          ResetStackToFrame();
        Perform(action, raise);
      }
      Execute();
      RunEndHook();
      break;
    } catch (const CEndIntExecException &e) {
      FrameHook(1);
      switch (e.m_code) {
        case kEndExecReturnToNative:
          return;
        case kEndExecNestedError:
          PopFramesTo(entry);
          return;
        case kEndExecUnwindNative:
          if (UnwindCount() > 0) {
            --UnwindCount();
            throw CEndIntExecException(kEndExecUnwindNative);
          }
          pending = kActionResumeAtHandler;
          break;
        case kEndExecTryHandler:
          pending = kActionResumeAtHandler;
          break;
        case kEndExecModalDialogError:
          UnwindToEntry(entry);
          throw;
        case kEndExecBackToNative:
          throw;
        default:
          pending = e.m_code ? e.m_code : kActionResume;
          break;
      }
    } catch (const CMemoryException &) {
      pending = kActionRaise;
      raise = 107;
    } catch (const std::bad_alloc &) {
      pending = kActionRaise;
      raise = 107;
    } catch (const CResourceException &) {
      pending = kActionRaise;
      raise = 265;
    } catch (const CFileException &e) {
      pending = kActionRaise;
      raise = FileErrorToRuntimeError(e.m_cause, 2);
    } catch (const CArchiveException &e) {
      pending = kActionRaise;
      raise = ArchiveErrorToRuntimeError(e.m_cause);
    } catch (...) {
      UnwindToEntry(entry);
      throw;
    }
  }
  // The run's last releases (its variables) may have kept an error: it is
  // raised where the run was started from.
  RaiseKeptError();
}

// The next sources of a unity build share this translation unit.
#undef W
#undef SignedW
#undef POISON
#undef SAVE
#undef LOAD
#undef SLOW
#undef DISPATCH
#undef NEXT
#undef CHECK_STOP
#undef BREAK_CHECK
#undef END_STATEMENT
#undef PUSH
#undef PUSH_PLAIN_COPY
#undef TOP_OBJECT_BECOMES
#undef POP_CONDITION
#undef TAKE_LOOP_TEST
#undef LOOP_JUMP
#undef LOOP_TEST
#undef COMPARE
#undef STORE_PLAIN
#undef INCREMENT
#undef VARIABLE_INT_WITH_ROOM_FOR_TWO
#undef VAR_CONST_ARITHMETIC
#undef VAR_CONST_JUMP
#undef VARIABLE_OBJECT_WITH_ROOM
#undef PUSH_MEMBER_REF_OF
#undef INCREMENTABLE_WITH_ROOM
#undef INCREMENT_STATEMENT
#undef STEP_THEN_JUMP
#undef ASSIGN_INTEGER_ON_TOP
#undef OPERATOR_THEN_ASSIGN
#undef CONST_OPERATOR
#undef CONST_ADDED
#undef CONST_TAKEN
