// Calls and returns between script functions as the dispatch loop runs them:
// the frame of a call to a planned p-code function in the caller's block is
// built here and its parameters bound, and its return pops it and resumes
// the caller, without leaving the loop. Whatever else a call or return meets
// (a native function, a program, a code block, a callee in another block, a
// frame with try records, a procedure not planned yet) is left to the general
// path in calls.cpp and call_frames.cpp, which shares the frame's writing and
// the caller's restoring with this one.
#pragma once

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "platform/mfc/supports.h"
#include "script/compiler/opcodes.h"
#include "script/compiler/save_stack.h"
#include "script/compiler/variable_area.h"
#include "script/vm/break_check.h"
#include "script/vm/call_frames.h"
#include "script/vm/calls.h"
#include "script/vm/object_model_access.h"
#include "script/vm/pending_holders.h"
#include "script/vm/program.h"
#include "script/vm/try_blocks.h"
#include "script/vm/value_stack.h"

#include <cassert>
#include <cstdint>

// The fast path's pieces are inlined into the dispatch loop whatever the
// compiler's size heuristics say: a call out of the loop is what they save.
#define VELMO_IN_LOOP [[gnu::always_inline]] inline

// What the loop's call or return did: declined it (the general path makes
// it), made it by inline code alone (what a call calls out of line makes a
// pending `arguments` holder at most: no object let go, no work-area context
// entered, no general binder, no break check that read the clock; a return
// lets no value or variable go), or made it with such code run. After the
// first nothing can have changed whether a name may be a field, set the stop
// flag or kept an error: the dispatch loop keeps what it knows of the names
// and goes on without its stop test. (A return that lets the frame's values
// or variables go, whose objects may do anything, has the loop ask again.)
enum class LoopCallOutcome { kDeclined, kMadeInline, kMade };

// ---- What both paths share ----

// An address in a block's code as its offset from the block's start.
inline int32_t CodeOffsetIn(const BlockRecord *block, const uint16_t *at) {
  if (!block || !block->code || !at) return 0;
  return static_cast<int32_t>(reinterpret_cast<const uint8_t *>(at) - block->code);
}

// Writes the frame above the current one for `argc` arguments on top of the
// stack, taking `size` of the 16 KB, and makes it current (the general
// path's push). Every field is written in place: a whole record built aside
// and copied in (160 bytes, on every call) costs its stores twice.
inline void WriteCallFrame(int argc, bool ownScope, uint32_t size) {
  InterpreterRegisters &r = Registers();
  CallFrame &frame = *(r.fp + 1);
  frame.resumeOffset = CodeOffsetIn(r.currentBlock, r.ip);
  frame.statementOffset = CodeOffsetIn(r.currentBlock, r.statementPointer);
  frame.returnTop = r.sp - argc;
  frame.previous = r.fp;
  frame.block = r.currentBlock;
  frame.programKept = false;
  frame.thisInFrame = false;
  frame.blockTable = r.blockTable;
  frame.procTable = r.procTable;
  frame.procCount = r.procCount;
  frame.blockCount = r.blockCount;
  frame.argc = static_cast<int16_t>(argc);
  frame.ownScope = ownScope;
  frame.keepRunning = r.newFrameKeepRunning;
  frame.session = -1;
  frame.privilege = 0;
  frame.programFile = r.programFile;
  frame.procName = r.procName;
  frame.base = r.sp;
  frame.size = size;
  frame.depth = ValueStackUsed() + size;
  frame.unpinned = false;
  frame.nativeEntry = false;
  frame.loopCall = false;
  frame.program = nullptr;
  frame.keptCount = 0;
  frame.keptSaves[0].name = kSaveCancelled;
  // Outside every `with` block the cell is idle: nothing to keep, and the
  // return gives the caller an idle cell back.
  frame.withKept = !IsIdleWith(WithCell());
  if (frame.withKept) KeepCallersWith(frame);
  frame.callerPushLimit = r.pushLimit;
  frame.callerPushSlack = static_cast<uint8_t>(r.pushSlack);
  r.frameBytes += size;
  r.fp = &frame;
  UpdatePushLimit();
  r.publishedArgs = frame.returnTop;
  r.publishedArgc = frame.argc;
}

// The same for the dispatch loop's call of a planned function, whose caller
// runs in a loaded block, IP and the statement pointer inside it; `used`
// bytes of the 16 KB taken with the arguments on top, from `arguments` up.
// What the callee decides comes from the plan's record in one piece. The call leaves its
// arguments for the binder to publish: the frame is a call (it lies above
// its run's frame).
VELMO_IN_LOOP void WriteLoopCallFrame(const CallPlan &plan, CVar *arguments, int argc, uint32_t used,
                                      bool programKept) {
  InterpreterRegisters &r = Registers();
  CallFrame &frame = *(r.fp + 1);
  static_cast<CalleeFrameRecord &>(frame) = plan.frame;
  const uint32_t size = plan.frame.size;
  BlockRecord *block = r.currentBlock;
  const uint8_t *code = block->code;
  frame.resumeOffset = static_cast<int32_t>(reinterpret_cast<const uint8_t *>(r.ip) - code);
  frame.statementOffset = static_cast<int32_t>(reinterpret_cast<const uint8_t *>(r.statementPointer) - code);
  CVar *sp = r.sp;
  frame.returnTop = arguments;
  frame.previous = r.fp;
  frame.block = block;
  if (!programKept) {
    frame.programKept = false;
    frame.blockTable = r.blockTable;
    frame.procTable = r.procTable;
    frame.procCount = r.procCount;
    frame.blockCount = r.blockCount;
  }
  frame.argc = static_cast<int16_t>(argc);
  frame.keepRunning = r.newFrameKeepRunning;
  frame.base = sp;
  frame.depth = used + size;
  frame.program = nullptr;
  frame.keptSaves[0].name = kSaveCancelled;
  frame.withKept = !IsIdleWith(WithCell());
  if (frame.withKept) KeepCallersWith(frame);
  // The room above the frames stays (the plan's frames are smaller than the
  // reserve the call asked for): the callee's limit lies the frame's cells
  // below the caller's, one more when the bytes beyond them fill the slack.
  frame.callerPushLimit = r.pushLimit;
  frame.callerPushSlack = static_cast<uint8_t>(r.pushSlack);
  CVar *limit = r.pushLimit - plan.frameCells;
  uint32_t slack = r.pushSlack + plan.frameRest;
  if (slack >= kCellBytes) {
    slack -= kCellBytes;
    --limit;
  }
  r.pushLimit = limit;
  r.pushSlack = slack;
  r.frameBytes += size;
  r.fp = &frame;
  assert(limit == r.stackBase + PushLimitCells(r.frameBytes));
  r.publishedArgc = kCurrentFrameArguments;
}

// The caller's registers and `with` object back from the frame that goes
// (its values already dropped), which stops being current. True when the
// `with` cell was idle on both sides: no object was let go.
VELMO_IN_LOOP bool RestoreCallerRegisters(const CallFrame &frame) {
  InterpreterRegisters &r = Registers();
  const bool withIdle = !frame.withKept && IsIdleWith(WithCell());
  if (!withIdle) GiveCallerItsWith(frame);
  r.currentBlock = frame.block;
  if (!frame.programKept) {
    r.blockTable = frame.blockTable;
    r.blockCount = frame.blockCount;
    r.procTable = frame.procTable;
    r.procCount = frame.procCount;
  }
  r.keepRunning = frame.keepRunning;
  r.fp = frame.previous;
  r.frameBytes -= frame.size;
  r.pushLimit = frame.callerPushLimit;
  r.pushSlack = frame.callerPushSlack;
  r.procName = r.fp->procName;
  r.programFile = r.fp->programFile;
  return withIdle;
}

// The argument list parameter binding reads is the current frame's again
// once a frame above it went.
VELMO_IN_LOOP void PublishFrameArguments() {
  InterpreterRegisters &r = Registers();
  if (IsCallActive()) {
    r.publishedArgs = r.fp->returnTop;
    r.publishedArgc = r.fp->argc;
  } else {
    r.publishedArgs = nullptr;
    r.publishedArgc = -1;
  }
}

// The cell that shows a bound object to the frame's push as `this`: the
// object with its dispatch interface, asked for; null when it has none (the
// call binds no `this`). The caller holds the object meanwhile. Only what
// the push reads of it is written: the object, its interface, the tag and
// the member handle that tells a plain object.
inline const CVar *ThisCellOf(ISupports *object, CVar &cell) {
  IBDispatch *dispatch = object ? GetInterfaceAs<IBDispatch>(object, IID_IBDispatch) : nullptr;
  if (!dispatch) return nullptr;
  cell.tag = TAG_OBJECT;
  cell.w0.object = object;
  cell.w12.obj.dispatch = dispatch;
  cell.w12.obj.member = 0;
  return &cell;
}

// What the second flag byte of a name's entry, the interpreter's and
// otherwise unused, keeps of its spelling: whether it was read for `super`,
// and whether it spells it. An id keeps its text for the table's life, and a
// new table starts with clear bytes.
constexpr uint8_t kNameSpellingRead = 0x01;
constexpr uint8_t kNameSpellsSuper = 0x02;

// Whether a name passed as an argument is `this` or `super` (in any case),
// which name the caller's object. The name table keeps each spelling apart,
// so `super` is told by the text, read at the name's first test and kept in
// its entry.
VELMO_IN_LOOP bool NamesCallersObject(int16_t name) {
  if (name == ThisNameId()) return true;
  NameEntry &entry = GetNameEntry(name);
  const uint8_t spelling = entry.flags[1];
  if (spelling & kNameSpellingRead) [[likely]]
    return spelling & kNameSpellsSuper;
  const char *text = entry.text;
  const bool super = text && (text[0] | 0x20) == 's' && (text[1] | 0x20) == 'u' && (text[2] | 0x20) == 'p' &&
                     (text[3] | 0x20) == 'e' && (text[4] | 0x20) == 'r' && text[5] == '\0';
  entry.flags[1] = super ? kNameSpellingRead | kNameSpellsSuper : kNameSpellingRead;
  return super;
}

// The next of the frame's kept saves of its scope's own names, for a save
// about to be written.
VELMO_IN_LOOP SaveEntry &KeepSave(CallFrame &frame) {
  assert(frame.keptCount < kFrameKeptSaves - 1);
  return frame.keptSaves[++frame.keptCount];
}

// Opens the scope of the frame just pushed: its declarations opened on the
// save stack (`kMarked`: with a mark entry, as the general path opens them;
// the loop's call, which most calls take, opens them without an entry),
// `this` and `form` hidden. A name that has no variable and gets none from
// the call has nothing to hide: whatever the frame gives it later saves it
// first, so most calls of plain functions push no entry for either. No
// call's holder hangs on `this` or `form`: neither is ever pending.
// `referenceTaken` as HideThisAndForm has it.
template <bool kMarked = true>
VELMO_IN_LOOP void OpenCallScope(const CVar *thisObject, bool *referenceTaken = nullptr) {
  if (kMarked)
    PushFrameMark();
  else
    OpenFrameWithoutMark();
  if (thisObject || MadeNameVariable(GetNameEntry(ThisNameId())) || MadeNameVariable(GetNameEntry(FormNameId())))
    HideThisAndForm(thisObject, referenceTaken);
}

// The current frame's own cell for `this`, which the frame lets go when it
// ends (LetFrameThisGo): for a frame that saved the name's variable and
// binds `this` no other way.
VELMO_IN_LOOP CVar &TakeFrameThisCell(CallFrame &frame) {
  assert(!frame.thisInFrame);
  frame.thisInFrame = true;
  CVar &cell = frame.thisCell;
  cell.marks = 0;
  cell.readOnly = 0;
  return cell;
}

// `this` (its entry `entry`, saved or refused a save, holding no variable
// of the frame yet) given `cell` holding the object and its interface:
// nothing to convert, notify or ask the object for. `ownerFlags`: the
// name's flag byte, kNameOwnsCell for a pool cell, none for the frame's
// own. The cell takes over the caller's reference of the object when
// `referenceTaken` is given, which becomes true; else it takes one of its
// own.
VELMO_IN_LOOP void GiveThisTheObject(NameEntry &entry, CVar &cell, uint8_t ownerFlags, ISupports *object,
                                     IBDispatch *dispatch, bool *referenceTaken) {
  entry.variable = &cell;
  entry.flags[0] = ownerFlags;
  if (referenceTaken)
    *referenceTaken = true;
  else
    object->AddRef();
  cell.w0.object = object;
  cell.w12.obj.dispatch = dispatch;
  cell.w12.obj.member = 0;
  cell.record = nullptr;
  cell.tag = TAG_OBJECT;
}

// The privileged state of an object that shows its flag entered for the
// frame, which keeps the flag's value for its return; no work-area context
// changes.
VELMO_IN_LOOP void EnterPlainPrivilege(CallFrame &frame, int *privilege) {
  frame.privilege = *privilege;
  *privilege = 1;
  frame.session = -1;
}

// The same for the loop's call, which holds the callee's object and its
// interface apart (both or neither): `this` becomes the object. An object
// that shows its privileged flag has no form and no work-area context of
// its own: while `form` has no variable to hide either, its scope is opened
// here as BindObjectAsThis opens it, without asking the object. True when
// this inline code opened it, which enters no work-area context and lets go
// of nothing (`this` takes over the caller's reference); false when the
// object was asked.
VELMO_IN_LOOP bool OpenMethodScope(ISupports *object, IBDispatch *dispatch, bool *referenceTaken) {
  if (!object || !dispatch) {
    OpenCallScope<false>(nullptr);
    return true;
  }
  OpenFrameWithoutMark();
  int *privilege = dispatch->PlainPrivilegeFlag();
  if (!privilege || MadeNameVariable(GetNameEntry(FormNameId()))) {
    BindObjectAsThis(object, dispatch, referenceTaken);
    return false;
  }
  const int16_t thisId = ThisNameId();
  // Inside the call just pushed, never at the command level: the save is
  // due (the general path asks). The frame keeps it: the scope has saved
  // nothing on the stack yet.
  assert(IsCallActive() && !(CurrentRuntimeMode().flags[0] & kModeCommandLevel));
  NameEntry &entry = GetNameEntry(thisId);
  WriteKeptSave(KeepSave(*Registers().fp), thisId, -1, MadeNameVariable(entry), entry);
  entry.variable = nullptr;
  CallFrame &frame = *Registers().fp;
  GiveThisTheObject(entry, TakeFrameThisCell(frame), 0, object, dispatch, referenceTaken);
  EnterPlainPrivilege(frame, privilege);
  return true;
}

// The frame's own `this` cell let go as the frame ends, once the name has
// its saved variable back, as a pool cell would be freed. True when that
// only counted the object's references down: Release answers the count
// left, 0 once the object ended (whose clean-up may run anything). A cell
// that holds anything else or is watched is let go out of line.
VELMO_IN_LOOP bool LetFrameThisGo(CallFrame &frame) {
  frame.thisInFrame = false;
  CVar &cell = frame.thisCell;
  if (cell.tag != TAG_OBJECT || (cell.marks & kMarkWatched)) {
    LetFrameCellGo(cell);
    return false;
  }
  ISupports *object = cell.w0.object;
  cell.tag = TAG_RAW;
  return !object || object->Release() != 0;
}

// Closes the scope of the frame about to be popped: a bound `this` leaves
// its privileged state and work-area context, the names the frame hid get
// their variables back, those whose saves the frame kept last (the frame's
// entries on the stack came after them or name none of their names), and a
// `this` of the frame's own lets its object go. True when no code out of
// line ran: no context restored, no object asked or ended, no variable let
// go.
VELMO_IN_LOOP bool LeaveCallScope(CallFrame &frame) {
  bool ranNothing = true;
  CVar *thisCell = MadeNameVariable(GetNameEntry(ThisNameId()));
  if (thisCell && thisCell->tag == TAG_OBJECT && !thisCell->w12.obj.member) {
    if (frame.session >= 0) {
      RestoreSession(frame.session);
      ranNothing = false;
    }
    IBDispatch *dispatch = thisCell->w12.obj.dispatch;
    if (int *plainPrivilege = dispatch->PlainPrivilegeFlag()) {
      *plainPrivilege = frame.privilege;
    } else {
      dispatch->SetPrivileged(frame.privilege);
      ranNothing = false;
    }
  }
  if (!RestoreToFrameMark()) ranNothing = false;
  // Each save by its own address: a loop over the count or a jump by it
  // costs a call more than the restore itself.
  static_assert(kFrameKeptSaves == 3);
  auto giveBack = [&](const SaveEntry &kept) {
    if (kept.name >= 0 && RestoreSavedName(kept)) ranNothing = false;
  };
  giveBack(frame.keptSaves[0]);
  frame.keptSaves[0].name = kSaveCancelled;
  if (const int count = frame.keptCount) {
    if (count > 1) giveBack(frame.keptSaves[2]);
    giveBack(frame.keptSaves[1]);
    frame.keptCount = 0;
  }
  if (frame.thisInFrame && !LetFrameThisGo(frame)) ranNothing = false;
  return ranNothing;
}

// ---- The fast path ----

// An argument its parameter takes as it lies: no name or variable passed by
// reference, no field value, no text the cell does not own.
VELMO_IN_LOOP bool TakenAsItLies(const CVar &argument) {
  if (argument.tag == TAG_NAMEREF || argument.tag == TAG_REFERENCE) return false;
  if (CVar::IsStringTag(argument.tag) && (argument.marks & 1)) return false;
  return !(CVar::Flags(argument) & TF_FIELD);
}

// Binds `n` parameter names to the first of the call's arguments when all
// of them are taken as they lie and none of the names is protected: each
// name is saved (the frame holds none of them) and gets its argument's
// cell, as the general binder would give it. False, having changed nothing,
// otherwise.
VELMO_IN_LOOP bool BindPlainNames(const int16_t *names, CVar *arguments, int n) {
  for (int i = 0; i < n; ++i)
    if (!TakenAsItLies(arguments[i]) || (GetNameEntry(names[i]).flags[0] & kScopeProtected)) return false;
  // Names that fit in the top block are saved there one by one as they are
  // bound; the others all before any is bound.
  const bool inTopBlock = SaveStackTopBlockHolds(n);
  if (!inTopBlock) SaveNewNamesMakingRoom(names, nullptr, n);
  for (int i = 0; i < n; ++i) {
    NameEntry &entry = GetNameEntry(names[i]);
    if (inTopBlock) SaveNewNameInTopBlock(names[i], entry);
    CVar &argument = arguments[i];
    argument.readOnly = 0;
    argument.marks &= static_cast<uint8_t>(~kMarkWatched);
    entry.variable = &argument;
    entry.flags[0] = kScopeByValue;
  }
  return true;
}
// Saves the one parameter of a plan (`entry` its name's) for the frame just
// pushed, with the flag byte of the name passed to it (`passed`, -1 none):
// in the frame itself, which gives it back after the scope's entries on the
// stack and before its other kept saves. Those so far are `this`'s,
// `form`'s and the holder's, which the parameter is not named like (the
// plan's parameters are unsaved); a name passed to it that is the holder's
// or `form` (never `this`: the binders refuse it), whose save may lie on the
// stack, has its flags saved on the stack after it, as the general binder
// saves them, so that each save is given back in turn.
VELMO_IN_LOOP void SaveOneParameter(const CallPlan &plan, int16_t parameter, NameEntry &entry, int16_t passed) {
  if (passed >= 0 && (passed == plan.holderName || passed == FormNameId()))
    return SaveNewNamesInCall(&parameter, &passed, 1);
  // A pending holder is made first (making it interns no name): a save of
  // the name keeps its cell.
  CVar *variable = NameVariable(entry);
  WriteKeptSave(Registers().fp->keptSaves[0], parameter, passed, variable, entry);
}
// The same binding for a plan of one parameter, saved by SaveOneParameter.
VELMO_IN_LOOP bool BindOnePlainParameter(const CallPlan &plan, CVar &argument) {
  const int16_t parameter = plan.parameters.data()[0];
  NameEntry &entry = GetNameEntry(parameter);
  if (!TakenAsItLies(argument) || (entry.flags[0] & kScopeProtected)) return false;
  SaveOneParameter(plan, parameter, entry, -1);
  argument.readOnly = 0;
  argument.marks &= static_cast<uint8_t>(~kMarkWatched);
  entry.variable = &argument;
  entry.flags[0] = kScopeByValue;
  return true;
}
// The same for the plan's parameters, whose names the frame holds none of.
VELMO_IN_LOOP bool BindPlainParameters(const CallPlan &plan, CVar *arguments, int argc) {
  const int n = plan.parameterCount;
  if (argc < n || !plan.parametersUnsaved) return false;
  return n == 1 ? BindOnePlainParameter(plan, arguments[0]) : BindPlainNames(plan.parameters.data(), arguments, n);
}

// The sharing binder (calls.h) for a plan of one parameter, inlined in the
// loop's call: a method called with a variable passed by name (`o.m(s)`)
// has it bound here, by the same rules, its save made by SaveOneParameter.
VELMO_IN_LOOP bool BindOneSharingParameter(const CallPlan &plan, CVar *arguments, int argc) {
  assert(plan.sharingCount == 1 && plan.parameterCount == 1);
  if (argc < 1) return false;
  const int16_t parameter = plan.parameters.data()[0];
  if (GetNameEntry(parameter).flags[0] & kScopeProtected) return false;
  CVar &argument = arguments[0];
  int16_t passed = -1;
  CVar *cell = &argument;
  if (!TakenAsItLies(argument)) {
    // A variable name that has a variable, is not protected and names no
    // object of the caller's; any other argument is the general binder's.
    if (!IsVariableNameRef(argument)) return false;
    passed = NameRefId(argument);
    // Reading the variable may make a pending holder, which interns no name.
    cell = NameVariable(GetNameEntry(passed));
    if (!cell || (GetNameEntry(passed).flags[0] & kScopeProtected) || NamesCallersObject(passed)) return false;
  }
  SaveOneParameter(plan, parameter, GetNameEntry(parameter), passed);
  cell->readOnly = 0;
  cell->marks &= static_cast<uint8_t>(~kMarkWatched);
  if (passed >= 0) GetNameEntry(passed).flags[0] = kScopePassed;
  NameEntry &entry = GetNameEntry(parameter);
  entry.variable = cell;
  entry.flags[0] = passed < 0 ? kScopeByValue : kScopeByReference;
  return true;
}

// The holder of the current frame's `argc` arguments made in the holder
// name's variable, with the member names the plan keeps; both paths build it
// here.
VELMO_IN_LOOP void BuildArgumentsIn(CVar &variable, const CallPlan &plan, int argc) {
  ObjectModelAccess().BuildArgumentsObject(variable, argc, Registers().fp->returnTop, plan.lengthName,
                                           plan.argumentsName);
}

// The call's `arguments`: a name that has a variable made (a call from a
// function of the name that read it) hands it to the holder's builder at
// once; one without, or whose holder is pending, is left to the general
// builder. True when only a record of numbers was written: no holder, and
// so no value it replaced, was let go.
VELMO_IN_LOOP bool BuildLoopCallArguments(const CallPlan &plan, int argc) {
  const int16_t name = plan.holderName;
  NameEntry &entry = GetNameEntry(name);
  if (CVar *variable = MadeNameVariable(entry)) {
    BuildArgumentsIn(*variable, plan, argc);
    return false;
  }
  // A call of a few numbers whose name has a record already: a recursion
  // whose holder no one read replaces the record (`this` and `form` are
  // never pending); a name without a variable becomes pending, saved as the
  // general builder saves it (inside the call, the save is due).
  if (RecordReservedNumbers(name, argc, Registers().fp->returnTop)) {
    if (entry.flags[0] & kNameHolderPending) return true;
    if (name != ThisNameId() && name != FormNameId()) {
      assert(IsCallActive() && !(CurrentRuntimeMode().flags[0] & kModeCommandLevel));
      // Kept in the frame: the scope's saves so far are `this`'s and
      // `form`'s, kept too or on the stack, and name neither this name nor
      // one the holder's save touches. The name has no variable to save.
      WriteKeptSave(KeepSave(*Registers().fp), name, -1, nullptr, entry);
      entry.flags[0] = kNameOwnsCell | kNameHolderPending;
      return true;
    }
  }
  BuildCallArguments(plan, argc, true);
  return false;
}

// The p-code function `name` names when the loop's call can enter it: one
// that runs in the caller's block, whose plan was made under the current
// name table, its frame fitting in the 16 KB with what the stack holds and
// `beyond` bytes more (the call's cells not pushed yet) and its scope's
// opening in the save stack's top block. `programKept`: the call stays
// within the running program. Null, having changed nothing, for any other
// callee: the general path calls it, and raises the errors a call can meet
// before its frame exists.
VELMO_IN_LOOP ProcRecord *LoopCallee(int16_t name, uint32_t beyond, bool &programKept) {
  if (name < 0) return nullptr;
  InterpreterRegisters &r = Registers();
  auto *definition = static_cast<ProcRecord *>(GetNameEntry(name).function);
  if (!definition || definition->kind != kProcFunction) return nullptr;
  const CallPlan &plan = definition->plan;
  // The plan names the block its body runs in when the loop can bind its
  // parameters: the caller's own block and table (loaded: its code runs).
  BlockRecord *block = r.currentBlock;
  if (block != plan.home || !block || plan.nameTable != CFixedName::tablesMade) return nullptr;
  assert(block->loaded);
  // A call within the running program (the usual one) leaves its tables in
  // the registers as they are. A procedure table in the registers always
  // comes with its program's block table and counts, so the table alone
  // tells.
  programKept = plan.procTable && plan.procTable == r.procTable;
  assert(!programKept || (plan.procCount == r.procCount && plan.blockCount == r.blockCount &&
                          definition->blockTable == r.blockTable && definition->block < r.blockCount));
  if (!programKept && (definition->blockTable != r.blockTable || definition->block >= r.blockCount))
    return nullptr;
  // The frame's room as the general path asks for it: a planned frame fits
  // in the reserve.
  assert(plan.frameSize < kCallStackReserve && plan.frame.size == plan.frameSize);
  if (ValueStackUsed() + kCallStackReserve + beyond > kValueStackBytes) return nullptr;
  // A full top block of the save stack: the general path's call, whose
  // scope opens with a mark entry, meets it first (error 111 without a
  // further block) and leaves as it always has.
  if (!SaveStackTopBlockHolds(1)) return nullptr;
  // Every frame takes at least kFrameBytes of the 16 KB: while the reserve is
  // left, the frame table has room too.
  static_assert((kValueStackBytes - kCallStackReserve) / kFrameBytes < kMaxCallFrames);
  assert(r.fp < OutermostFrame() + kMaxCallFrames);
  return definition;
}

// The loop's call of `definition` (LoopCallee found it) with the `argc`
// arguments from above `callee` up to the stack's top (the count popped or
// never pushed), `used` bytes of the 16 KB taken with them: the call's frame, its scope (`this`
// bound to `boundObject` when there is one, whose reference the call was
// given and lets go of once the frame holds what it needs), its `arguments`
// and its opening parameters, IP after the parameter statement. `callee`
// becomes the call marker. The register set is the truth, IP at the call.
VELMO_IN_LOOP LoopCallOutcome EnterPlannedFunction(ProcRecord *definition, bool programKept, CVar &callee, int argc,
                                                   uint32_t used, ISupports *boundObject,
                                                   IBDispatch *boundDispatch) {
  InterpreterRegisters &r = Registers();
  const CallPlan &plan = definition->plan;
  BlockRecord *block = r.currentBlock;
  LoadedProgram *program = definition->program;
  callee.tag = TAG_CALL_MARKER;
  callee.marks = 0;
  callee.readOnly = 0;
  ++r.ip;
  // Whether the frame's `this` took over the callee value's reference of the
  // bound object: the value then has none left to let go.
  bool thisTookObject = false;
  // A bound object asked to open the scope enters its work-area context,
  // and one `this` did not take over is let go; so may a holder the call's
  // `arguments` replace be.
  bool madeInline = true;
  try {
    CurrentRuntimeMode().flags[0] &= static_cast<uint8_t>(~kModeCommandLevel);
    r.procName = definition->nameId;
    r.programFile = definition->fileName;
    ++r.callDepth;
    // The caller's pin serves the callee (the record says so, before the
    // scope opens, so that an error opening it pops the frame without the
    // caller's pin): the return finds the same block current and leaves the
    // pin as it is.
    WriteLoopCallFrame(plan, &callee + 1, argc, used, programKept);
    // A function reference bound to an object carries the object's
    // interface (asked for when it was bound): it is not asked for again.
    if (!OpenMethodScope(boundObject, boundDispatch, &thisTookObject)) madeInline = false;
    if (r.procName >= 0 && !BuildLoopCallArguments(plan, argc)) madeInline = false;
    r.fp->program = program;
    if (program) ++program->activations;
    if (!programKept) {
      r.blockCount = plan.blockCount;
      r.procTable = plan.procTable;
      r.procCount = plan.procCount;
    }
    // The pool end is the running block's already: the callee runs in it.
    assert(r.poolEnd == block->code + block->capacity);
    // Each register is written once from locals: a binder or the break check
    // may store to memory, after which a register read back would be loaded.
    const auto *start = reinterpret_cast<const uint16_t *>(block->code + definition->offset);
    r.statementPointer = start;
    // Too little room for the parameter statement's pushes: its
    // instructions run and meet it, as they would in the general path.
    const int n = plan.parameterCount;
    if (r.sp + n < r.pushLimit) {
      const uint16_t *bind = start + plan.bindAt;
      r.ip = bind;  // an error while binding is the bind's own
      CVar *arguments = r.fp->returnTop;
      if (!BindPlainParameters(plan, arguments, argc) &&
          !(plan.sharingCount == 1 && BindOneSharingParameter(plan, arguments, argc))) {
        madeInline = false;
        if (plan.sharingCount == 1 || !BindSharingParameters(plan, arguments, argc))
          BindParameterNames(plan.parameters.data(), n, plan.parametersUnsaved);
      }
      const uint16_t *body = bind + OpcodeInfo[OP_BIND_PARAMETERS].length;
      r.statementPointer = body;
      if (BreakCheckDue()) {
        CheckForBreakByClock(1);
        madeInline = false;
      }
      r.ip = body;
    } else {
      r.ip = start;
    }
  } catch (...) {
    if (boundObject && !thisTookObject) boundObject->Release();
    throw;
  }
  if (boundObject && !thisTookObject) boundObject->Release();
  return madeInline ? LoopCallOutcome::kMadeInline : LoopCallOutcome::kMade;
}

// OP_CALL of a p-code function that runs in the caller's block and whose
// plan was made under the current name table: the call's frame, its scope
// (`this` bound to the callee's object when it has one), its `arguments` and
// its opening parameters, IP after the parameter statement. The register
// set is the truth (the loop saved its own copies), IP at the call. The
// count of `argc` arguments lies on top when `kCountPushed`; otherwise the
// call's count instruction (PUSH_INT16 before it) has not pushed it, and the
// room is asked as if it had. False, having changed nothing, for any other
// call: the general path makes it, and raises the errors a call can meet
// before its frame exists.
template <bool kCountPushed>
VELMO_IN_LOOP LoopCallOutcome EnterScriptFunction(int argc) {
  constexpr LoopCallOutcome kDeclined = LoopCallOutcome::kDeclined;
  InterpreterRegisters &r = Registers();
  // What the callee is comes first: a native function or a method of a
  // built-in class leaves here at once.
  if (argc > kMaxCallArguments) return kDeclined;
  CVar &callee = r.sp[(kCountPushed ? -2 : -1) - argc];
  if (callee.tag != TAG_FUNCTION) return kDeclined;
  // The room as the general path asks for it, the count popped (one cell
  // more room, as the reserve leaves it).
  bool programKept;
  ProcRecord *definition =
      LoopCallee(static_cast<int16_t>(callee.w0.n & 0xFFFF), kCountPushed ? 0 : kCellBytes, programKept);
  if (!definition) return kDeclined;
  uint32_t used = ValueStackUsed();
  if (kCountPushed) {
    --r.sp;
    used -= kCellBytes;
  }
  return EnterPlannedFunction(definition, programKept, callee, argc, used, callee.w12.bound.object,
                              callee.w12.bound.dispatch);
}

// OP_CALL of a built-in method that has a plain-value form (calls.h), with
// only numbers and logicals as arguments (ArgumentNumber): the form runs on
// the bound object and its result takes the callee's cell, as the whole call
// leaves it, the arguments dropped and the callee value's hold on the object
// let go. The register set is the truth. False for any other call and when
// the form declines, with nothing changed but what reading a variable passed
// by name makes (its pending `arguments` holder), which the whole call then
// finds made. An error the form raises finds IP past the call, as the whole
// call's would, and the callee's value still on the stack, whose reset lets
// go of its hold.
VELMO_IN_LOOP bool CallNativeWithPlainValues() {
  InterpreterRegisters &r = Registers();
  const int argc = r.sp[-1].w0.n;
  if (argc > INativeFunction::kPlainValueArguments || ValueStackRoom() < kCallStackReserve) return false;
  CVar *arguments = r.sp - 1 - argc;
  CVar &callee = arguments[-1];
  if (callee.tag != TAG_FUNCTION || !callee.w12.bound.object) return false;
  const auto name = static_cast<int16_t>(callee.w0.n & 0xFFFF);
  if (name < 0) return false;
  const auto *definition = static_cast<const ProcRecord *>(GetNameEntry(name).function);
  if (!definition || definition->kind != kProcNative) return false;
  const INativeFunction::PlainValueCall form = definition->native->PlainValueForm();
  if (!form) return false;
  // No argument holds a reference: dropping them lets go of nothing.
  const CVar *values[INativeFunction::kPlainValueArguments];
  for (int i = 0; i < argc; ++i)
    if (CVar::HoldsReference(arguments[i]) || !(values[i] = ArgumentNumber(arguments[i]))) return false;
  ++r.ip;
  CVar result{};
  result.tag = TAG_LOGICAL;  // as the call marker starts
  if (!form(callee.w12.bound.object, values, argc, result)) {
    --r.ip;
    return false;
  }
  // As the whole call leaves them for the native built-ins that read them.
  r.pendingArgCount = 0;
  r.argCursor = arguments;
  ISupports *object = callee.w12.bound.object;
  // The result's words and bytes; the cell's reserved byte stays, as a
  // result written into the marker leaves it.
  callee.w0 = result.w0;
  callee.w12 = result.w12;
  callee.record = result.record;
  callee.tag = result.tag;
  callee.marks = result.marks;
  callee.readOnly = result.readOnly;
  r.sp = arguments;
  object->Release();
  return true;
}

// OP_RETURN_VALUE (`withValue`), OP_RETURN and OP_RETURN_AT_END from a
// frame the fast path can pop: one the loop's call pushed (a function's own
// scope, the caller's pin, in its caller's stack), in the block it was
// called from, with no try record, returning to a call marker. The marker
// takes the value (or a raw cell, which no operator takes) and the caller's
// code resumes; the stop flag is set when the frame was the last of a run.
// Declined, having changed nothing, for any other return. Made inline when
// the return let no value or variable go (a method's `this` of the frame's
// own only counting its object down), ended no program's run, gave no
// `with` object back and asked no object: no code but this ran, so what the
// loop knows of the names holds and the stop flag stays clear, as after the
// loop's own call.
VELMO_IN_LOOP LoopCallOutcome ReturnFromScriptFunction(bool withValue, uint16_t notify) {
  constexpr LoopCallOutcome kDeclined = LoopCallOutcome::kDeclined;
  InterpreterRegisters &r = Registers();
  CallFrame &frame = *r.fp;
  BlockRecord *block = r.currentBlock;
  if (!frame.loopCall || block != frame.block || (innermostTryFrame && innermostTryFrame->depth >= frame.depth))
    return kDeclined;
  assert(block->loaded);  // its code runs
  CVar *marker = frame.returnTop - 1;
  if (marker->tag != TAG_CALL_MARKER) return kDeclined;
  if (withValue) {
    CVar &top = r.sp[-1];
    if (notify && top.tag == TAG_OBJECT && !top.w12.obj.member) return kDeclined;
    // A text in the callee's constant pool may go with the callee's block.
    if (CVar::IsStringTag(top.tag) && (top.marks & 1)) CVar::MakeUnique(top);
    // The value goes straight to the marker, moved once; an error leaving
    // the frame below lets it go and leaves the marker as the call made it.
    *marker = top;
    --r.sp;
  } else {
    marker->tag = TAG_RAW;
  }
  bool madeInline = true;
  try {
    --r.callDepth;  // the loop's call raised it
    if (!LeaveCallScope(frame)) madeInline = false;
    if (LoadedProgram *program = frame.program) {
      if (--program->activations == 0) {
        ProgramRunEnded(*program);
        madeInline = false;
      }
    }
    // The stack top is written back only before a release, whose object's
    // code may read it: every cell above it is gone by then.
    CVar *sp = r.sp;
    CVar *const returnTop = frame.returnTop;
    while (sp > returnTop) {
      CVar &cell = *--sp;
      if (CVar::HoldsReference(cell)) {
        r.sp = sp;
        CVar::Release(cell);
        madeInline = false;
      }
    }
    r.sp = sp;
    if (!RestoreCallerRegisters(frame)) madeInline = false;
  } catch (...) {
    if (withValue) CVar::Release(*marker);
    marker->tag = TAG_CALL_MARKER;
    marker->marks = 0;
    marker->readOnly = 0;
    throw;
  }
  r.ip = reinterpret_cast<const uint16_t *>(block->code + frame.resumeOffset);
  r.statementPointer = reinterpret_cast<const uint16_t *>(block->code + frame.statementOffset);
  // The callee ran in the caller's block, whose pool end it left as it was.
  assert(r.poolEnd == block->code + block->capacity);
  r.publishedArgc = kCurrentFrameArguments;
  if (!r.keepRunning) {
    r.stop = 1;
    madeInline = false;
  }
  if (!withValue) SetErrorWord(0);
  return madeInline ? LoopCallOutcome::kMadeInline : LoopCallOutcome::kMade;
}
