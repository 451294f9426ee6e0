// Building a record command's scope from its arguments and walking it on the
// driver of the selected table: the one walk every scoped command shares.
#include "data/engine/command_scope.h"

#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "script/vm/conversions.h"
#include "script/vm/command_strings.h"

namespace {

constexpr int kErrorRecordOutOfRange = 5;

bool IsNull(const CVar &cell) { return cell.tag == TAG_NULL; }

}  // namespace

bool ScopeConditionHolds(const CVar &block) {
  const int truth = EvalCodeBlockLogical(CVar::GetCodeBlock(block));
  if (truth < 0) RaiseLastError();
  return truth == 1;
}

CScope BuildScope(const CMethodArguments &arguments, int first, uint16_t flags, ScopeKind byDefault) {
  CScope scope{byDefault, 0, nullptr, nullptr};
  if (!IsNull(arguments[first + 2])) scope.forBlock = &arguments[first + 2];
  if (!IsNull(arguments[first + 3])) scope.whileBlock = &arguments[first + 3];
  if (flags & kScopeAll) {
    scope.kind = ScopeKind::kAll;
  } else if (flags & kScopeRest) {
    scope.kind = ScopeKind::kRest;
  } else if (!IsNull(arguments[first])) {
    scope.kind = ScopeKind::kNext;
    scope.count = ValueToInt32(arguments[first]);
  } else if (!IsNull(arguments[first + 1])) {
    scope.kind = ScopeKind::kRecord;
    scope.count = ValueToInt32(arguments[first + 1]);
  } else if (scope.whileBlock) {
    scope.kind = ScopeKind::kRest;
  } else if (scope.forBlock) {
    scope.kind = ScopeKind::kAll;
  }
  return scope;
}

bool WalkScope(CMerlaDriver &driver, const CScope &scope, const std::function<bool()> &visit, int32_t *looked) {
  // Each record once: a relation's skip mode does not repeat the parent.
  struct RawMode {
    CMerlaDriver &driver;
    bool before;
    ~RawMode() { driver.SetRawMode(before); }
  } raw{driver, driver.SetRawMode(true)};
  switch (scope.kind) {
    case ScopeKind::kAll: {
      const uint16_t result = driver.GoTop(true);
      if (result && result != kEngEndOfCursor && result != kEngBeginOfCursor) ReportEngineError(result, true);
      break;
    }
    case ScopeKind::kRecord:
      if (driver.GoToRecord(static_cast<uint32_t>(scope.count), true) < 0)
        RaiseErrorText(kErrorRecordOutOfRange, std::to_string(scope.count).c_str());
      break;
    default: break;
  }
  if (scope.kind == ScopeKind::kNext && scope.count <= 0) return false;
  int32_t ignored = 0;
  int32_t &seen = looked ? *looked : ignored;
  for (seen = 0; !driver.IsEof();) {
    if (scope.whileBlock && !ScopeConditionHolds(*scope.whileBlock)) return false;
    ++seen;
    if (!scope.forBlock || ScopeConditionHolds(*scope.forBlock)) {
      if (!visit()) return true;
    }
    if (scope.kind == ScopeKind::kCurrent || scope.kind == ScopeKind::kRecord) return false;
    if (scope.kind == ScopeKind::kNext && seen >= scope.count) return false;
    driver.SkipNext(true);
  }
  return false;
}
