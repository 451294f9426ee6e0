// Pushing and popping call frames, switching code blocks, and the
// `arguments` object of named functions.
#include "script/vm/call_frames.h"

#include "foundation/database_layer_services.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "script/compiler/identifiers.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/watched_cells.h"
#include "script/compiler/save_stack.h"
#include "script/compiler/run_hooks.h"
#include "script/compiler/variable_area.h"
#include "script/vm/calls.h"
#include "script/compiler/loaded_code_table.h"
#include "script/vm/name_lookup.h"
#include "script/vm/pending_holders.h"
#include "script/vm/program.h"
#include "script/vm/script_calls.h"
#include "script/vm/try_blocks.h"
#include "script/vm/value_stack.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

CallFrame *theFrameTable = nullptr;

namespace {

const uint16_t *AtOffset(const BlockRecord &block, int32_t offset) {
  return reinterpret_cast<const uint16_t *>(block.code + offset);
}

// Saves the name's variable for the frame just pushed (which holds no entry
// of it yet: only its mark and the other hidden name) and takes it away; a
// name whose save was refused keeps its variable. A name that has no
// variable and gets none from the push has nothing to hide.
inline void HideName(int16_t name, bool getsVariable) {
  NameEntry &entry = GetNameEntry(name);
  if (!getsVariable && !NameVariable(entry)) return;
  if (SaveNewNameInCall(name, -1, IsCallActive())) entry.variable = nullptr;
}

bool HoldsPlainObject(const CVar *cell) { return cell && cell->tag == TAG_OBJECT && !cell->w12.obj.member; }

// Hides `form` for a method's frame (after `this`): out of the way of the
// usual method, whose object belongs to no form and whose `form` has no
// variable.
[[gnu::noinline]] void HideForm(bool getsVariable) { HideName(FormNameId(), getsVariable); }

// The name a function's `arguments` hang on: the file part without
// extension of a program, the part after "::" of a method, made an
// identifier when it is none.
int16_t WorkOutHolderName(int16_t procName) {
  const char *text = NameText(procName);
  if (IsIdentifier(text)) return procName;  // no identifier holds a separator
  std::string name = text;
  if (size_t slash = name.find_last_of("\\/:"); slash != std::string::npos && name.find("::") == std::string::npos)
    name = name.substr(slash + 1);
  if (size_t scope = name.find("::"); scope != std::string::npos) name = name.substr(scope + 2);
  if (size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  if (!IsIdentifier(name.c_str())) MakeIdentifier(name);
  return InternCString(name);
}

// What every call of a named procedure needs of its name: the length of its
// text (part of the frame's size) and the name its `arguments` hang on.
struct CallName {
  int16_t holderName = -1;  // -1: not yet worked out
  uint32_t length = 0;
};

// Worked out once per name: a name id keeps its text for its table's life,
// and a new table starts the list afresh. Unnamed code (-1) has an empty
// name and no holder.
const CallName &CallNameOf(int16_t procName) {
  static std::vector<CallName> names;  // by name id
  static uint32_t table = 0;
  static const CallName unnamed{};
  if (procName < 0) return unnamed;
  if (table != CFixedName::tablesMade) {
    names.clear();
    table = CFixedName::tablesMade;
  }
  const auto index = static_cast<size_t>(procName);
  if (index >= names.size()) names.resize(index + 1);
  CallName &name = names[index];
  if (name.holderName < 0) {
    name.length = static_cast<uint32_t>(std::strlen(NameText(procName)));
    name.holderName = WorkOutHolderName(procName);
  }
  return name;
}

}  // namespace

// ---- The frame table ----

namespace {
// The saves the frames keep, for the save stack's walks: the frame whose
// declarations are current is the newest with a scope of its own (a frame
// without one declares in its caller's).
SaveEntry *CurrentKeptSaves(int &count) {
  for (CallFrame *frame = Registers().fp; frame && frame > theFrameTable; --frame) {
    if (!frame->ownScope) continue;
    count = 1 + frame->keptCount;
    return frame->keptSaves;
  }
  count = 0;
  return nullptr;
}

SaveEntry *KeptSavesBelow(int32_t depth, int &count) {
  CallFrame *frame = Registers().fp;
  if (!frame || frame - depth <= theFrameTable) return nullptr;
  count = 1 + (frame - depth)->keptCount;
  return (frame - depth)->keptSaves;
}

const FrameKeptSaves frameKeptSaves{CurrentKeptSaves, KeptSavesBelow};
}  // namespace

bool AllocFrameTable() {
  FreeFrameTable();
  theFrameTable = new (std::nothrow) CallFrame[kMaxCallFrames + 1];
  if (theFrameTable) SetFrameKeptSaves(&frameKeptSaves);
  return theFrameTable != nullptr;
}

void FreeFrameTable() {
  SetFrameKeptSaves(nullptr);
  delete[] theFrameTable;
  theFrameTable = nullptr;
}

// ---- Pushing and popping ----

void BuildCallArguments(const CallPlan &plan, int argc, bool ownScope) {
  const int16_t holderName = plan.holderName;
  NameEntry &holder = GetNameEntry(holderName);
  CVar *variable = MadeNameVariable(holder);
  if (!variable && ownScope && holderName != ThisNameId() && holderName != FormNameId()) {
    // A pending name has its variable already, saved by the frame that made
    // it pending; the call's values replace the record or the holder.
    const bool pending = holder.flags[0] & kNameHolderPending;
    if (RecordPendingHolder(holderName, plan.lengthName, plan.argumentsName, argc, Registers().fp->returnTop)) {
      if (pending) return;
      // The frame's own scope holds no entry but those of `this` and `form`
      // yet: the holder's save need not look for an earlier one.
      SaveNewNameInCall(holderName, -1, IsCallActive());
      holder.flags[0] = kNameOwnsCell | kNameHolderPending;
      return;
    }
    if (!pending) SaveNewNameInCall(holderName, -1, IsCallActive());
    variable = holder.variable = AllocVarCell();
    holder.flags[0] = kNameOwnsCell;
  } else if (!variable) {
    variable = EnsureVariable(holderName);
  }
  BuildArgumentsIn(*variable, plan, argc);
}

void PlanCallName(CallPlan &plan, int16_t procName) {
  const CallName &name = CallNameOf(procName);
  plan.nameTable = CFixedName::tablesMade;
  plan.frameSize = kFrameBytes + name.length;
  plan.holderName = name.holderName;
  static CFixedName lengthName("length"), argumentsName("arguments");
  plan.lengthName = lengthName.Id();
  plan.argumentsName = argumentsName.Id();
}

// Hides `this` and `form` and gives the frame's `this` the object, and enters
// the object's privileged state; `form` names the object's form when it
// belongs to one.
void BindObjectAsThis(ISupports *object, IBDispatch *dispatch, bool *referenceTaken) {
  CallFrame &frame = *Registers().fp;
  // Asked before the names are hidden: an object of no form gives `form`
  // nothing, so a `form` without a variable needs no entry either. Asked
  // first, so that the names are worked on with nothing called between.
  int *plainPrivilege = dispatch->PlainPrivilegeFlag();
  ISupports *form = plainPrivilege ? nullptr : dispatch->GetFormObject();
  const int16_t thisId = ThisNameId();
  NameEntry &entry = GetNameEntry(thisId);
  // A save refused keeps the name's variable until the binding below, and
  // the binding outlives the frame: its cell is the pool's.
  const bool saved = SaveNewNameInCall(thisId, -1, IsCallActive());
  if (saved) entry.variable = nullptr;
  if (form || MadeNameVariable(GetNameEntry(FormNameId()))) HideForm(form != nullptr);
  if (saved && !frame.thisInFrame)
    GiveThisTheObject(entry, TakeFrameThisCell(frame), 0, object, dispatch, referenceTaken);
  else
    GiveThisTheObject(entry, *TakeVarCell(), kNameOwnsCell, object, dispatch, referenceTaken);
  if (plainPrivilege) return EnterPlainPrivilege(frame, plainPrivilege);
  frame.privilege = dispatch->EnterPrivileged();
  // The method runs in its object's work-area context; the one it replaces
  // is current again when the frame goes.
  frame.session = dispatch->ActivateContext();
  if (form) {
    NameEntry &formEntry = GetNameEntry(FormNameId());
    formEntry.variable = AllocVarCell();
    formEntry.flags[0] = kNameOwnsCell;
    CVar::SetObject(*formEntry.variable, form);
  }
}

void HideThisAndForm(const CVar *thisObject, bool *referenceTaken) {
  if (HoldsPlainObject(thisObject))
    return BindObjectAsThis(thisObject->w0.object, thisObject->w12.obj.dispatch, referenceTaken);
  HideName(ThisNameId(), false);
  HideName(FormNameId(), false);
}

void PushCallFrame(int argc, bool ownScope, bool unpin, const CVar *thisObject, const CallPlan *plan) {
  InterpreterRegisters &r = Registers();
  ++r.callDepth;
  CallPlan unplanned;
  if (!plan) {
    PlanCallName(unplanned, r.procName);
    plan = &unplanned;
  }
  const uint32_t size = plan->frameSize;
  if (size >= ValueStackRoom() || r.fp == theFrameTable + kMaxCallFrames) {
    r.newFrameKeepRunning = 1;
    --r.callDepth;
    RaiseError(146);
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  WriteCallFrame(argc, ownScope, size);
  // Until the frame is whole it shares its caller's pin: an error opening its
  // scope or taking its arguments pops it with the caller's block current,
  // which keeps its pin. Only then is the pin let go when the callee runs
  // elsewhere.
  r.fp->unpinned = true;
  if (ownScope) OpenCallScope(thisObject);
  if (r.procName >= 0) BuildCallArguments(*plan, argc, ownScope);
  if (unpin && r.currentBlock)
    LeaveBlock(*r.currentBlock);
  else
    r.fp->unpinned = false;
}

void RestoreSession(int32_t session) { DatabaseLayerServices().SwitchSession(session); }

void LetFrameCellGo(CVar &cell) {
  const bool watched = cell.marks & kMarkWatched;
  CVar::Release(cell);
  cell.tag = TAG_RAW;
  if (watched) NotifyWatchedCell(&cell, 2);
}

void KeepCallersWith(CallFrame &frame) {
  frame.withObject = WithCell();
  if (CVar::HoldsReference(frame.withObject)) CVar::AddRefOwned(frame.withObject);
}

void GiveCallerItsWith(const CallFrame &frame) {
  CVar &with = WithCell();
  if (!frame.withKept) {
    CVar::Clear(with);
    return;
  }
  CVar::Release(with);
  with = frame.withObject;
}

void PopCallFrame(CallFrame *stopFrame) {
  InterpreterRegisters &r = Registers();
  CallFrame &frame = *r.fp;
  if (&frame == theFrameTable) return;  // the outermost frame is never popped
  FrameHook(0);
  if (r.callDepth > 0) --r.callDepth;

  DropTryRecordsOf(&frame);
  assert(frame.ownScope || !frame.thisInFrame);
  if (frame.ownScope) LeaveCallScope(frame);
  if (LoadedProgram *program = frame.program) {
    if (--program->activations == 0) ProgramRunEnded(*program);
  }
  // A callee that ends in its caller's block hands the pin straight back.
  const bool sameBlock = frame.unpinned && r.currentBlock && r.currentBlock == frame.block && r.currentBlock->loaded;
  if (r.currentBlock && !sameBlock) LeaveBlock(*r.currentBlock);

  // The frame's values and its arguments go with it, and the `with` object
  // its code left in force.
  DropValuesTo(frame.returnTop);
  RestoreCallerRegisters(frame);

  if ((!stopFrame || r.fp->depth <= stopFrame->depth) && r.currentBlock) {
    if (frame.unpinned && !sameBlock) EnterBlock(*r.currentBlock);
    r.ip = AtOffset(*r.currentBlock, frame.resumeOffset);
    r.statementPointer = AtOffset(*r.currentBlock, frame.statementOffset);
    r.poolEnd = r.currentBlock->code + r.currentBlock->capacity;
  } else if (frame.unpinned && !sameBlock && r.currentBlock && r.currentBlock->loaded) {
    // Passing through on the way down: the block is entered again only when
    // its frame runs.
    EnterBlock(*r.currentBlock);
  }
  PublishFrameArguments();
}

void PopFramesTo(CallFrame *frame) {
  while (Registers().fp != frame && Registers().fp != theFrameTable) PopCallFrame(frame);
}

// ---- Blocks ----

void EnterBlock(BlockRecord &block) {
  // In-memory code (commands, evaluations, code blocks) belongs to whoever
  // runs it; only program blocks are pinned and read again.
  if (!block.tracked) return;
  if (!block.loaded) {
    LoadedProgram *program = ProgramOfBlock(&block);
    if (!program) RaiseError(151);
    program->LoadBlock(block);
  } else {
    LoadedCodeTouch(LoadedBlockEntry(block));
  }
  ++block.useCount;
  ++LoadedCodeEntryAt(LoadedBlockEntry(block)).pinned;
}

void LeaveBlock(BlockRecord &block) {
  if (!block.tracked || !block.loaded) return;
  if (block.useCount > 0) --block.useCount;
  LoadedCodeEntry &entry = LoadedCodeEntryAt(LoadedBlockEntry(block));
  if (entry.pinned > 0) --entry.pinned;
}

void SwitchCodeBlock(int blockNumber, uint16_t offset) {
  InterpreterRegisters &r = Registers();
  if (blockNumber < 0 || blockNumber >= r.blockCount || !r.blockTable) RaiseError(151);
  BlockRecord &block = r.blockTable[blockNumber];
  // Staying in a loaded block keeps its pin as it is.
  const bool stays = r.currentBlock == &block && block.loaded;
  if (!stays) {
    if (r.currentBlock) LeaveBlock(*r.currentBlock);
    r.currentBlock = &block;
    EnterBlock(block);
  }
  r.poolEnd = block.code + block.capacity;
  r.ip = r.statementPointer = AtOffset(block, offset);
}
