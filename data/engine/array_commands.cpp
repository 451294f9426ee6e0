// APPEND FROM ARRAY and REPLACE FROM ARRAY: the rows of a script array
// become new records, or replace the fields of the records in a scope, one
// row per record, the elements of a row taken by the fields in order. With
// REINDEX the table's indexes are set aside for the bulk change and rebuilt
// once at its end.
#include "data/engine/array_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/engine/command_lock.h"
#include "data/engine/command_scope.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/field_values.h"
#include "data/engine/reindex_suspension.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_areas.h"
#include "foundation/compiler_messages.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/talk.h"
#include "foundation/var.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "platform/mfc/supports.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kArrayCommandsErrorFieldNotFound = 25;
constexpr int kErrorWrongType = 163;
constexpr int kArrayTypeMessage = 134;
constexpr uint16_t kArrayCommandsAppendReindex = 1;
constexpr uint16_t kReplaceReindex = 4;
// The scope clauses of REPLACE FROM ARRAY: after the array and FIELDS.
constexpr int kReplaceScopeFirst = 2;
constexpr const char *kAppendedCount = "%d records added";
constexpr const char *kReplacedCount = "%d records replaced";

// The array's elements as rows: one row for a one-dimensional array, else
// the first dimension's count of rows of the second's count of columns.
struct ArrayRows {
  IArrayInfo *array;
  int32_t rows;
  int32_t columns;
  const CVar *Element(int32_t row, int32_t column) const { return array->ElementAt(row * columns + column + 1); }
};

ArrayRows RowsOf(const CVar &value) {
  IArrayInfo *array = value.tag == TAG_OBJECT ? GetInterfaceAs<IArrayInfo>(CVar::GetObject(value), IID_IArrayInfo)
                                              : nullptr;
  if (!array) RaiseErrorText(kErrorWrongType, CompilerMessage(kArrayTypeMessage));
  if (array->GetDimCount() < 2) return {array, 1, array->GetCount()};
  int32_t dims[2] = {};
  array->GetDims(dims);
  return {array, dims[0], dims[1]};
}

bool Fillable(CMerlaDriver &driver, const CVar &reference) {
  return !IsBlobFieldTag(reference.tag) && !(ReadFieldRef(reference).flags & kFieldReadOnly) &&
         driver.GetFieldName(reference, true).size() > 0;
}

// The fields a row fills: the ones named, else the table's fields in order
// (for REPLACE the field list's fields of this table while SET FIELDS is on).
// BLOB and read-only fields take no element.
std::vector<CVar> RowFields(CMerlaDriver &driver, const CVar &names, bool honourFieldList) {
  std::vector<CVar> fields;
  if (names.tag != TAG_NULL) {
    auto *list = GetInterfaceAs<IArrayInfo>(CVar::GetObject(names), IID_IArrayInfo);
    for (int32_t k = 1; k <= list->GetCount(); ++k) {
      const std::string name = CommandArgumentText(*list->ElementAt(k));
      const CVar *reference = driver.FindFieldReference(name.c_str());
      if (!reference) RaiseErrorText(kArrayCommandsErrorFieldNotFound, name.c_str());
      if (Fillable(driver, *reference)) fields.push_back(*reference);
    }
    return fields;
  }
  if (honourFieldList) {
    // The visible fields, of this table only.
    CurrentFieldList().CopyVisibleFields(fields);
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const CVar &reference) {
                                  return CVar::FieldSlot(reference) != static_cast<int16_t>(driver.GetDriverSlot()) ||
                                         !Fillable(driver, reference);
                                }),
                 fields.end());
    return fields;
  }
  for (const CVar &reference : driver.FieldReferences())
    if (Fillable(driver, reference)) fields.push_back(reference);
  return fields;
}

void FillRow(CMerlaDriver &driver, const std::vector<CVar> &fields, const ArrayRows &rows, int32_t row) {
  for (size_t k = 0; k < fields.size() && static_cast<int32_t>(k) < rows.columns; ++k)
    driver.AssignField(fields[k], *rows.Element(row, static_cast<int32_t>(k)));
}


// APPEND FROM ARRAY <array> [FIELDS ...] [FOR ...] [REINDEX]: a row becomes a
// record when the FOR condition holds for it as the new record.
void AppendFromArray(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
  const ArrayRows rows = RowsOf(arguments[0]);
  const CVar &condition = arguments[2];
  std::optional<CReindex> suspension;
  SuspendIndexesForBulkChange(driver, ValueToInt32(arguments[3]) & kArrayCommandsAppendReindex, suspension);
  const std::vector<CVar> fields = RowFields(driver, arguments[1], false);
  if (!SendTableWindowsMessage(driver.GetWorkArea(), kTableWindowsBeforeChange, 0)) return;
  int32_t appended = 0;
  {
    CommandLock lock(driver, rows.rows > 1);
    for (int32_t row = 0; row < rows.rows; ++row) {
      // The row is tried in the record buffer first, so that a row the
      // condition refuses never becomes a record.
      driver.BeginBufferedRecord();
      bool taken = true;
      try {
        FillRow(driver, fields, rows, row);
        taken = condition.tag == TAG_NULL || ScopeConditionHolds(driver, condition);
      } catch (...) {
        driver.DropBufferedRecord();
        throw;
      }
      if (!taken) {
        driver.DropBufferedRecord();
        continue;
      }
      if (const uint16_t result = driver.InsertBufferedRecord()) ReportEngineError(result, true);
      ShowProgressCount(++appended, kAppendedCount);
    }
    ShowFinalProgressCount(appended, kAppendedCount);
    lock.Release();
  }
  if (suspension) suspension->Restore();
  driver.GoBottom(false);
  NotifyTableWindows(driver.GetWorkArea(), kTableWindowsBulkChangeDone, 0);
}

// REPLACE FROM ARRAY <array> [FIELDS ...] <scope> [REINDEX]: one row a
// record of the scope, while rows last.
void ReplaceFromArray(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
  const ArrayRows rows = RowsOf(arguments[0]);
  const uint16_t clauses = static_cast<uint16_t>(ValueToInt32(arguments[kReplaceScopeFirst + 4]));
  std::optional<CReindex> suspension;
  SuspendIndexesForBulkChange(driver, clauses & kReplaceReindex, suspension);
  const std::vector<CVar> fields = RowFields(driver, arguments[1], true);
  if (!SendTableWindowsMessage(driver.GetWorkArea(), kTableWindowsBeforeChange, 0)) return;
  std::unique_ptr<CScope> scope =
      BuildScope(arguments, kReplaceScopeFirst, clauses, kScopeOfCommand, kScopeCurrentOnly);
  // Without a scope, the rows fill the current record and the ones after it.
  if (scope->flags == kScopeCurrentOnly && rows.rows > 1) {
    scope->flags = kScopeNext;
    scope->count = rows.rows;
  }
  int32_t row = 0;
  {
    CommandLock lock(driver, scope->flags != kScopeCurrentOnly);
    WalkScope(driver, std::move(scope), [&] {
      FillRow(driver, fields, rows, row);
      driver.CommitRecord();
      ShowProgressCount(row + 1, kReplacedCount);
      return ++row < rows.rows;
    });
    ShowFinalProgressCount(row, kReplacedCount);
    lock.Release();
  }
  if (suspension) suspension->Restore();
  NotifyTableWindows(driver.GetWorkArea(), kTableWindowsBulkChangeDone, 0);
}

}  // namespace

void InstallArrayCommands() {
  InstallXbaseCommand(XbaseCommand::kAppendFromArray, &AppendFromArray);
  InstallXbaseCommand(XbaseCommand::kReplaceFromArray, &ReplaceFromArray);
}
