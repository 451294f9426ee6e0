// Building a record command's scope from its arguments and walking it on the
// driver of the selected table: the one walk every scoped command shares.
#include "data/engine/command_scope.h"

#include "data/engine/record_filter.h"
#include "data/engine/table_driver.h"
#include "foundation/runtime_error.h"
#include "objects/method_arguments.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {

bool CommandScopeIsNull(const CVar &cell) { return cell.tag == TAG_NULL; }
// Both tags mark a bookmark, which BuildScope must not convert to a number.
bool IsBookmark(const CVar &cell) { return cell.tag == TAG_POINTER_PAIR || cell.tag == TAG_BLANK_POINTER_PAIR; }

}  // namespace

CScope::CScope(int32_t kind, uint16_t flags) : kind(kind), flags(flags) {
  CVar::Init(forBlock);
  CVar::Init(whileBlock);
  CVar::Init(recordValue);
  // The NULL tag stands until BuildScope stores a bookmark here.
  recordValue.tag = TAG_NULL;
}

CScope::~CScope() {
  // The filter is dropped first because members are destroyed only after this body, when the block
  // of the FOR condition would already be released.
  forFilter.reset();
  CVar::Release(forBlock);
  CVar::Release(whileBlock);
  CVar::Release(recordValue);
}

bool ScopeConditionHolds(CMerlaDriver &driver, const CVar &block) {
  int truth;
  {
    ConditionEvaluationScope judging(driver);
    truth = EvalCodeBlockLogical(CVar::GetCodeBlock(block));
  }
  if (truth < 0) RaiseLastError();
  return truth == 1;
}

std::unique_ptr<CScope> BuildScope(const CMethodArguments &arguments, int first, uint16_t clauses, int32_t kind,
                                   uint16_t byDefault) {
  const CVar &next = arguments[first];
  const CVar &record = arguments[first + 1];
  const CVar &forBlock = arguments[first + 2];
  const CVar &whileBlock = arguments[first + 3];
  uint16_t flags = 0;
  int32_t count = 0;
  // The first clause that applies decides the extent: ALL, REST, NEXT, RECORD, then WHILE alone,
  // which acts like REST. FOR alone starts from the top, and the caller's default counts only when
  // nothing was given.
  if (clauses & kClauseAll) {
    flags = kScopeFromTop;
  } else if (clauses & kClauseRest) {
    flags = 0;
  } else if (!CommandScopeIsNull(next)) {
    flags = kScopeNext;
    count = ValueToInt32(next);
  } else if (!CommandScopeIsNull(record)) {
    flags = kScopeRecord;
    // A record number travels in count, while a bookmark leaves count at 0 and is stored in the
    // scope further down.
    if (!IsBookmark(record)) count = ValueToInt32(record);
  } else if (!CommandScopeIsNull(whileBlock)) {
    flags = 0;
  } else {
    flags = CommandScopeIsNull(forBlock) ? byDefault : kScopeFromTop;
  }
  auto scope = std::make_unique<CScope>(kind, flags);
  scope->count = count;
  // Testing the flag keeps a bookmark out of the scope when an earlier clause such as ALL or NEXT
  // has won.
  if ((flags & kScopeRecord) && IsBookmark(record)) CVar::Assign(record, scope->recordValue);
  if (!CommandScopeIsNull(forBlock)) {
    // Conditions are added to the extent and do not replace it: NEXT 5 with a FOR block gives both
    // flags and a count of 5.
    scope->flags |= kScopeFor;
    CVar::Assign(forBlock, scope->forBlock);
  }
  if (!CommandScopeIsNull(whileBlock)) {
    scope->flags |= kScopeWhile;
    CVar::Assign(whileBlock, scope->whileBlock);
  }
  return scope;
}

bool WalkScope(CMerlaDriver &driver, std::unique_ptr<CScope> scope, const std::function<bool()> &visit) {
  // Declared before the walk guard, this object is destroyed after it, so an error ends the scope
  // while raw mode still lasts.
  RawModeWhile raw(driver);
  // The kind is copied now because the scope is moved into BeginScope and can no longer be read
  // afterwards.
  const int32_t kind = scope->kind;
  // A walk an error leaves ends its scope without a second error.
  struct Walk {
    CMerlaDriver &driver;
    int32_t kind;
    bool ended = false;
    ~Walk() {
      if (!ended) driver.EndScopeQuietly(kind, true);
    }
  } walk{driver, kind};
  bool stopped = false;
  for (bool in = driver.BeginScope(std::move(scope)); in; in = driver.NextInScope()) {
    if (!visit()) {
      stopped = true;
      break;
    }
  }
  // Marked before the call, so that an error from EndScope does not make the guard end the scope a
  // second time.
  walk.ended = true;
  driver.EndScope(kind, true);
  // True means that visit ended the walk early; running out of records gives false.
  return stopped;
}

bool IsRecordRun(const CScope &scope) { return !(scope.flags & (kScopeFor | kScopeWhile)); }

uint32_t RecordRunLimit(const CScope &scope) {
  if (scope.flags & (kScopeRecord | kScopeCurrentOnly)) return 1;
  // A negative count becomes 0 first, since the unsigned cast would turn -3 into 4294967293.
  if (scope.flags & kScopeNext) return scope.count > 0 ? static_cast<uint32_t>(scope.count) : 0;
  return 0;
}
