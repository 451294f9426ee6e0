// The try records, the search for a handler and the parking of what a
// finally block interrupts.
#include "script/vm/try_blocks.h"

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "script/compiler/variable_area.h"
#include "script/vm/call_frames.h"
#include "script/vm/calls.h"
#include "script/vm/conversions.h"
#include "script/vm/interpreter.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/name_lookup.h"
#include "script/vm/object_model_access.h"
#include "script/vm/orvik_exception.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"

#include <strings.h>

#include <vector>

namespace {

// Record states: one of the low five bits, and two marks.
constexpr int kStateBody = 0x01;
constexpr int kStateException = 0x02;
constexpr int kStateReturn = 0x04;
constexpr int kStateReturnValue = 0x08;
constexpr int kStateJump = 0x10;
constexpr int kStateAction = 0x1F;
constexpr int kStateInCatch = 0x20;
constexpr int kStateInFinally = 0x40;

struct CCatchInfo {
  int16_t classId;  // -1: the finally clause
  uint16_t offset;
  int32_t block;
};

struct CTryInfo {
  CallFrame *frame = nullptr;
  // The frame's stack top and the `with` object when the try began: the
  // loops and `with` blocks around the try keep their values there, and a
  // handler goes on with them.
  CVar *stackTop = nullptr;
  CVar withObject{};
  int state = 0;
  uint16_t jumpOffset = 0;
  int16_t jumpBlock = -1;
  int finallyIndex = -1;
  CVar exception{};
  CVar returnValue{};
  std::vector<CCatchInfo> clauses;
};

// The list keeps its records once made, so that a try statement in a loop
// reuses them.
struct CTryList {
  std::vector<CTryInfo> records;
  size_t count = 0;
  int unwindCount = 0;
};

// At namespace scope: every return asks it, and a function's own static
// would be guarded on each ask.
constinit CTryList tryList;
CTryList &TryBlocksList() { return tryList; }

CTryInfo &Innermost() { return TryBlocksList().records[TryBlocksList().count - 1]; }

void PopRecord() {
  CTryInfo &record = Innermost();
  CVar::Clear(record.exception);
  CVar::Clear(record.returnValue);
  CVar::Clear(record.withObject);
  record.clauses.clear();
  --TryBlocksList().count;
  innermostTryFrame = TryBlocksList().count > 0 ? Innermost().frame : nullptr;
}

void SetAction(CTryInfo &record, int action) { record.state = (record.state & ~kStateAction) | action; }

// Leaves the frames above the record's frame; the number of them that
// native code entered.
int UnwindFramesTo(CallFrame *frame) {
  int nativeFrames = 0;
  while (Registers().fp != frame && Registers().fp != OutermostFrame()) {
    if (Registers().fp->nativeEntry) ++nativeFrames;
    PopCallFrame(frame);
  }
  return nativeFrames;
}

// The values the interrupted statements pushed since the try began are
// dropped, and the `with` blocks they were in end with them.
void RestoreTryStart(CTryInfo &record) {
  if (Registers().sp > record.stackTop) DropValuesTo(record.stackTop);
  CVar::Assign(record.withObject, WithCell());
}

// Makes the clause's handler current in the record's frame.
void GoToClause(CTryInfo &record, const CCatchInfo &clause) {
  RestoreTryStart(record);
  JumpToBlock(clause.offset, clause.block);
}

void GoToFinally(CTryInfo &record) { GoToClause(record, record.clauses[static_cast<size_t>(record.finallyIndex)]); }

bool IsExceptionClass(int16_t classId) { return strcasecmp(NameText(classId), "Exception") == 0; }

bool Matches(const CVar &exception, int16_t classId) {
  if (IsExceptionClass(classId)) return true;
  IBDispatch *dispatch = exception.w12.obj.dispatch;
  return dispatch && ObjectModelAccess().IsClassOrBase(dispatch->GetClassId(), classId);
}

[[noreturn]] void Uncaught(CVar &exception) {
  auto *object = GetInterfaceAs<IOrvikException>(exception.w0.object, IID_IOrvikException);
  const CString message(object ? object->Message(nullptr, 0) : "");
  CVar::Release(exception);
  throw CUnCaughtException(message);
}

// After the handler was made current: native activations in between are
// unwound first.
void UnwindNatives(int nativeFrames) {
  if (nativeFrames <= 0) return;
  TryBlocksList().unwindCount = nativeFrames;
  throw CEndIntExecException(kEndExecUnwindNative);
}

void Search(CVar &exception) {
  while (TryBlocksList().count > 0) {
    CTryInfo &record = Innermost();
    for (size_t i = 0; i < record.clauses.size(); ++i) {
      const CCatchInfo &clause = record.clauses[i];
      if (clause.classId == -1) {
        SetAction(record, kStateException);
      } else if (!Matches(exception, clause.classId)) {
        continue;
      }
      // An error from here on (the catch's variable being made, most
      // often) is one of the catch clause: it leaves the record rather
      // than entering the clause again.
      if (clause.classId != -1) record.state |= kStateInCatch;
      CVar::Clear(record.exception);
      record.exception = exception;
      CVar::Init(exception);
      const int nativeFrames = UnwindFramesTo(record.frame);
      GoToClause(record, clause);
      UnwindNatives(nativeFrames);
      return;
    }
    PopRecord();
  }
  Uncaught(exception);
}

// Leaves by a return the try blocks of the current frame, running each
// finally block on the way; the return happens when none is left.
void ContinueReturn(bool withValue, uint16_t notify) {
  while (TryBlocksList().count > 0 && Innermost().frame == Registers().fp) {
    CTryInfo &record = Innermost();
    if (record.finallyIndex < 0 || (record.state & kStateInFinally)) {
      PopRecord();
      continue;
    }
    if (withValue) {
      CVar::Assign(Top(), record.returnValue);
      DropTop();
      SetAction(record, kStateReturnValue);
    } else {
      SetAction(record, kStateReturn);
    }
    GoToFinally(record);
    return;
  }
  if (withValue)
    ReturnValueOp(notify);
  else
    ReturnOp();
}

}  // namespace

bool IsTryActive() { return TryBlocksList().count > 0; }

int &UnwindCount() { return TryBlocksList().unwindCount; }

void ResetStackToHandler() { RestoreTryStart(Innermost()); }

void ThrowIntoScript(CVar &exception) {
  if (TryBlocksList().count == 0) Uncaught(exception);
  CTryInfo &record = Innermost();
  if (record.state & kStateInFinally) {
    PopRecord();
  } else if (record.state & kStateInCatch) {
    if (record.finallyIndex < 0) {
      PopRecord();
    } else {
      CVar::Clear(record.exception);
      record.exception = exception;
      CVar::Init(exception);
      record.state = kStateException;
      const int nativeFrames = UnwindFramesTo(record.frame);
      GoToFinally(record);
      UnwindNatives(nativeFrames);
      return;
    }
  }
  Search(exception);
}

void ThrowOp() {
  CVar &top = Top();
  if (top.tag != TAG_OBJECT || top.w12.obj.member ||
      !GetInterfaceAs<IOrvikException>(top.w0.object, IID_IOrvikException))
    RaiseStatementTypeError(kExpectObject);
  CVar exception = top;
  if (TryBlocksList().count == 0) {
    // The cell stays for the unwinding to drop.
    auto *object = GetInterfaceAs<IOrvikException>(exception.w0.object, IID_IOrvikException);
    throw CUnCaughtException(CString(object->Message(nullptr, 0)));
  }
  --Registers().sp;
  ThrowIntoScript(exception);
}

void TryOp() {
  CTryList &list = TryBlocksList();
  if (list.count == list.records.size()) list.records.emplace_back();
  CTryInfo &record = list.records[list.count++];
  record.frame = Registers().fp;
  innermostTryFrame = record.frame;
  record.stackTop = Registers().sp;
  CVar::Init(record.withObject);
  CVar::Assign(WithCell(), record.withObject);
  record.state = kStateBody;
  record.jumpOffset = 0;
  record.jumpBlock = -1;
  record.finallyIndex = -1;
  CVar::Init(record.exception);
  CVar::Init(record.returnValue);
  record.clauses.clear();
}

void CatchClauseOp(int16_t className, uint16_t block, uint16_t offset) {
  CTryInfo &record = Innermost();
  int16_t classId = className;
  if (strcasecmp(NameText(className), "finally") == 0) {
    record.finallyIndex = static_cast<int>(record.clauses.size());
    classId = -1;
  }
  record.clauses.push_back(CCatchInfo{classId, offset, block});
}

void CatchStoreOp() {
  CTryInfo &record = Innermost();
  CVar::Assign(record.exception, Top());
  DropTop();
  CVar::Clear(record.exception);
  record.state |= kStateInCatch;
}

void TryEndOp() {
  if (TryBlocksList().count > 0 && Innermost().frame == Registers().fp) PopRecord();
}

void FinallyBeginOp() {
  CTryInfo &record = Innermost();
  record.state = (record.state & ~kStateInCatch) | kStateInFinally;
}

void FinallyEndOp() {
  InterpreterRegisters &r = Registers();
  CTryInfo &record = Innermost();
  switch (record.state & kStateAction) {
    case kStateException: {
      CVar exception = record.exception;
      CVar::Init(record.exception);
      PopRecord();
      Search(exception);
      return;
    }
    case kStateReturn:
      PopRecord();
      ContinueReturn(false, 0);
      return;
    case kStateReturnValue: {
      CVar value = record.returnValue;
      CVar::Init(record.returnValue);
      PopRecord();
      *PushValueSlot() = value;
      ContinueReturn(true, 0);
      return;
    }
    case kStateJump: {
      const uint16_t offset = record.jumpOffset;
      const int16_t block = record.jumpBlock;
      PopRecord();
      JumpToBlock(offset, block);
      return;
    }
    default:
      r.ip += 1;  // the try body or a catch block ended normally
      return;
  }
}

void LeaveTryJump(uint16_t offset, int16_t block) {
  if (TryBlocksList().count > 0) {
    CTryInfo &record = Innermost();
    if (record.finallyIndex >= 0 && !(record.state & kStateInFinally)) {
      record.jumpOffset = offset;
      record.jumpBlock = block;
      SetAction(record, kStateJump);
      GoToFinally(record);
      return;
    }
    PopRecord();
  }
  JumpToBlock(offset, block);
}

void LeaveTryReturn(bool withValue, uint16_t notify) { ContinueReturn(withValue, notify); }

void DropTryRecordsOf(const CallFrame *frame) {
  while (TryBlocksList().count > 0 && Innermost().frame->depth >= frame->depth) PopRecord();
}

void ClearTryRecords() {
  while (TryBlocksList().count > 0) PopRecord();
  TryBlocksList().records.clear();
}
