// The handlers of the record commands and functions: moving (GO, SKIP),
// adding and marking records (APPEND BLANK, INSERT, DELETE, RECALL), changing
// fields (REPLACE), searching and counting (LOCATE, CONTINUE, COUNT), locks
// (UNLOCK, rlock(), flock()) and the position functions. The commands that
// take a scope walk it here: ALL, NEXT n, RECORD n, REST, FOR and WHILE.
#include "data/engine/record_commands.h"

#include <cctype>
#include <cstdlib>

#include <string>

#include "data/engine/command_scope.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/relation_layer.h"
#include "data/engine/transaction_log.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "platform/mfc/supports.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"
#include "script/vm/name_lookup.h"

namespace {

constexpr int kErrorRecordOutOfRange = 5;
constexpr int kErrorAtEnd = 4;
constexpr int kErrorFieldNotFound = 25;
constexpr int kRecordCommandsErrorNotAllowed = 16;
constexpr uint16_t kGoTop = 1;
constexpr uint16_t kGoBottom = 2;
constexpr uint16_t kBlank = 1;
constexpr uint16_t kBefore = 2;
constexpr uint16_t kUnlockAll = 1;

bool RecordCommandsIsNull(const CVar &cell) { return cell.tag == TAG_NULL; }

CMerlaDriver &RecordCommandsCurrentDriver() { return GetAreaTableDriver(CurrentWorkArea()); }

// The driver of a function's optional area argument; null when no table is
// open there.
CMerlaDriver *FunctionDriver(const CMethodArguments &arguments) {
  const uint16_t area = arguments.Count() == 0 ? CurrentWorkArea() : ResolveWorkArea(arguments[0]);
  if (area == kNoWorkArea) return nullptr;
  CMerlaDriver *driver = GetAreaDriver(area);
  return driver && driver->IsOpen() ? driver : nullptr;
}

void RaiseResult(uint16_t result) {
  if (result && result != kEngEndOfCursor && result != kEngBeginOfCursor) ReportEngineError(result, true);
}

// The scope of a command whose scope clauses start at argument `first` and
// whose flags word is argument `flagsAt`.
std::unique_ptr<CScope> CommandScope(const CMethodArguments &arguments, int first, int flagsAt, uint16_t byDefault) {
  return BuildScope(arguments, first, static_cast<uint16_t>(ValueToInt32(arguments[flagsAt])), kScopeOfCommand,
                    byDefault);
}

void Go(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = RecordCommandsCurrentDriver();
  const uint16_t flags = static_cast<uint16_t>(ValueToInt32(arguments[1]));
  if (flags & kGoTop) {
    RaiseResult(driver.GoTop(true));
  } else if (flags & kGoBottom) {
    RaiseResult(driver.GoBottom(true));
  } else {
    if (RecordCommandsIsNull(arguments[0])) RaiseError(kRecordCommandsErrorNotAllowed);
    const int32_t number = ValueToInt32(arguments[0]);
    if (number < 1 || driver.GoToRecord(static_cast<uint32_t>(number), true) < 0)
      RaiseErrorText(kErrorRecordOutOfRange, std::to_string(number).c_str());
  }
}

void Skip(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = RecordCommandsCurrentDriver();
  const int32_t count = RecordCommandsIsNull(arguments[0]) ? 1 : ValueToInt32(arguments[0]);
  if (count == 1) {
    RaiseResult(driver.SkipNext(true));
    return;
  }
  if (count > 0 && driver.IsEof()) RaiseError(kErrorAtEnd);
  RaiseResult(driver.SkipRecords(count, true));
}

void Append(CVar &, const CMethodArguments &arguments) {
  if (!(ValueToInt32(arguments[0]) & kBlank)) RaiseError(kRecordCommandsErrorNotAllowed);
  RaiseResult(RecordCommandsCurrentDriver().AppendBlank());
}

// Without BLANK the record would be filled in an edit window, which does
// not exist here.
void Insert(CVar &, const CMethodArguments &arguments) {
  const uint16_t flags = static_cast<uint16_t>(ValueToInt32(arguments[0]));
  if (!(flags & kBlank)) RaiseError(kRecordCommandsErrorNotAllowed);
  RaiseResult(RecordCommandsCurrentDriver().InsertBlank(flags & kBefore));
}

void Delete(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = RecordCommandsCurrentDriver();
  WalkScope(driver, CommandScope(arguments, 0, 4, kScopeCurrentOnly), [&] {
    if (!driver.IsDeleted() && CascadeToChildren(driver)) RaiseResult(driver.DeleteRecord());
    return true;
  });
}

void Recall(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = RecordCommandsCurrentDriver();
  WalkScope(driver, CommandScope(arguments, 0, 4, kScopeCurrentOnly), [&] {
    RaiseResult(driver.RecallRecord());
    return true;
  });
}

struct Replacement {
  CMerlaDriver *owner;
  CVar reference;
  const CVar *value;
};

void Replace(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = RecordCommandsCurrentDriver();
  IArrayInfo *list = static_cast<IArrayInfo *>(arguments[0].w0.object->GetInterface(IID_IArrayInfo));
  std::vector<Replacement> replacements;
  for (int32_t k = 1; k + 2 <= list->GetCount(); k += 3) {
    const std::string written = CommandArgumentText(*list->ElementAt(k));
    std::string name = written;
    CMerlaDriver &owner = GetAreaTableDriver(TakeFieldArea(name));
    const CVar *reference = owner.FindFieldReference(name.c_str());
    if (!reference) RaiseErrorText(kErrorFieldNotFound, written.c_str());
    Replacement replacement{&owner, *reference, list->ElementAt(k + 1)};
    // While SET FIELDS is on, a field listed with /R may not change either.
    if (GetRuntimeSettings().fieldsOn)
      if (const CDbSetField::Entry *entry =
              CurrentFieldList().FindFieldListEntry(name, static_cast<int16_t>(owner.GetDriverSlot())))
        if (ReadFieldRef(entry->reference).flags & kFieldReadOnly) MarkFieldReadOnly(replacement.reference, true);
    // The additive mark of a memo field appends the value to the memo.
    if (ValueToLogical(*list->ElementAt(k + 2)) && IsBlobFieldTag(reference->tag))
      reinterpret_cast<uint8_t *>(&replacement.reference)[5] = 1;
    replacements.push_back(replacement);
  }
  WalkScope(driver, CommandScope(arguments, 1, 5, kScopeCurrentOnly), [&] {
    // Every record the values read is locked (and so read again) first, or
    // two processes adding to one field would both start from its old value.
    driver.LockRecordBeforeComputing();
    for (const Replacement &replacement : replacements)
      if (replacement.owner != &driver) replacement.owner->LockRecordBeforeComputing();
    // Each value is computed on the record as the assignments before it
    // left it.
    for (const Replacement &replacement : replacements) {
      CVar value;
      CVar::Init(value);
      if (!EvalCodeBlockValue(CVar::GetCodeBlock(*replacement.value), value)) {
        CVar::Release(value);
        RaiseLastError();
      }
      struct Release {
        CVar &cell;
        ~Release() { CVar::Release(cell); }
      } release{value};
      replacement.owner->AssignField(replacement.reference, value);
      // Another area's record is written at once, before this one.
      if (replacement.owner != &driver) replacement.owner->CommitRecord();
    }
    driver.CommitRecord();
    return true;
  });
}

void Locate(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = RecordCommandsCurrentDriver();
  RawModeWhile raw(driver);
  std::unique_ptr<CScope> scope =
      BuildScope(arguments, 0, static_cast<uint16_t>(ValueToInt32(arguments[4])), kScopeOfLocate, kScopeFromTop);
  try {
    driver.SetFound(driver.BeginScope(std::move(scope)));
  } catch (...) {
    driver.EndScopeQuietly(kScopeOfLocate, true);
    throw;
  }
  // What is left of the scope stays for CONTINUE.
  driver.EndScope(kScopeOfLocate, false);
}

void Continue(CVar &, const CMethodArguments &) { RecordCommandsCurrentDriver().ContinueLocate(); }

void Count(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = RecordCommandsCurrentDriver();
  int32_t count = 0;
  WalkScope(driver, CommandScope(arguments, 0, 5, kScopeFromTop), [&] {
    ++count;
    return true;
  });
  if (RecordCommandsIsNull(arguments[4])) return;
  const std::string name = CommandArgumentText(arguments[4]);
  CVar *variable = EnsureVariable(InternCString(name));
  CVar::SetInt(*variable, count);
}

void SetFilter(CVar &, const CMethodArguments &arguments) {
  if (RecordCommandsIsNull(arguments[0]))
    RecordCommandsCurrentDriver().ClearFilter();
  else
    SetFilterOfCurrent(arguments[0]);
}

void UnlockArea(CMerlaDriver &driver) { RaiseResult(driver.Unlock()); }

void Unlock(CVar &, const CMethodArguments &arguments) {
  if (!(ValueToInt32(arguments[0]) & kUnlockAll)) {
    UnlockArea(RecordCommandsCurrentDriver());
    return;
  }
  for (uint16_t area = 0; area < kWorkAreaCount; ++area)
    if (CMerlaDriver *driver = GetAreaDriver(area); driver && driver->IsOpen()) UnlockArea(*driver);
}

void Recno(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetInt(result, driver ? static_cast<int32_t>(driver->GetRecordNumber()) : 0);
}

void Reccount(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetInt(result, driver ? static_cast<int32_t>(driver->GetRecordCount()) : 0);
}

void Fcount(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetInt(result, driver ? driver->GetFieldCount() : 0);
}

// field(n [, area]): the n-th field's name, "" past the last field, for an
// area without a table, or for a field the user may not see.
void Field(CVar &result, const CMethodArguments &arguments) {
  CVar::SetCString(result, "");
  if (arguments.Count() == 0) return;
  const int32_t n = ValueToInt32(arguments[0]);
  const uint16_t area = arguments.Count() == 1 ? CurrentWorkArea() : ResolveWorkArea(arguments[1]);
  CMerlaDriver *driver = area == kNoWorkArea ? nullptr : GetAreaDriver(area);
  if (!driver || !driver->IsOpen() || n < 1 || n > driver->GetFieldCount()) return;
  CVar::SetCString(result, driver->GetFieldName(driver->GetFieldReference(static_cast<uint16_t>(n - 1)), true).c_str());
}

void Eof(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetLogical(result, driver && driver->IsEof());
}

void Bof(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetLogical(result, driver && driver->IsBof());
}

void Deleted(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetLogical(result, driver && driver->IsDeleted());
}

void Found(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetLogical(result, driver && driver->GetFound());
}

// The type letter of the value the expression text gives; "U" when it
// cannot be evaluated.
void Type(CVar &result, const CMethodArguments &arguments) {
  CVar::SetCString(result, "U");
  if (arguments.Count() == 0) return;
  const std::string text = CommandArgumentText(arguments[0]);
  CVar value;
  CVar::Init(value);
  const uint16_t errorBefore = GetErrorWord();
  if (!EvaluateExpressionText(text.c_str(), value)) {
    CVar::Release(value);
    SetErrorWord(errorBefore);
    return;
  }
  CVar::SetCString(result, GetValueTypeName(value, true).c_str());
  CVar::Release(value);
}

// rlock([list] [, alias]): the list is a text of record numbers separated
// by commas ("1,3,5"); a lone text that does not start with a digit names
// the work area.
void Rlock(CVar &result, const CMethodArguments &arguments) {
  const bool listed = arguments.Count() == 2 || (arguments.Count() == 1 && (CVar::Flags(arguments[0]) & TF_CHARACTER) &&
                                                 std::isdigit(static_cast<unsigned char>(CVar::GetText(arguments[0])[0])));
  if (!listed) {
    CMerlaDriver *driver = FunctionDriver(arguments);
    CVar::SetLogical(result, driver && driver->LockRecord(false) == 0);
    return;
  }
  if (!(CVar::Flags(arguments[0]) & TF_CHARACTER)) RaiseError(163);
  const uint16_t area = arguments.Count() == 2 ? ResolveWorkArea(arguments[1]) : CurrentWorkArea();
  CMerlaDriver *driver = area == kNoWorkArea ? nullptr : GetAreaDriver(area);
  std::vector<uint32_t> records;
  const std::string list = CVar::GetText(arguments[0]);
  for (size_t at = 0; at <= list.size();) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    std::string entry = list.substr(at, comma - at);
    entry.erase(entry.find_last_not_of(' ') + 1);
    char *end = nullptr;
    const unsigned long number = std::strtoul(entry.c_str(), &end, 10);
    // An entry that is not a number counts as record 0, which no table has.
    records.push_back(end && *end == 0 && !entry.empty() ? static_cast<uint32_t>(number) : 0);
    at = comma + 1;
  }
  CVar::SetLogical(result, driver && driver->IsOpen() && driver->LockRecords(records));
}

void Flock(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments);
  CVar::SetLogical(result, driver && driver->LockTable(false) == 0);
}

}  // namespace

void InstallRecordCommands() {
  InstallXbaseCommand(XbaseCommand::kGo, &Go);
  InstallXbaseCommand(XbaseCommand::kSkip, &Skip);
  InstallXbaseCommand(XbaseCommand::kAppend, &Append);
  InstallXbaseCommand(XbaseCommand::kInsert, &Insert);
  InstallXbaseCommand(XbaseCommand::kDelete, &Delete);
  InstallXbaseCommand(XbaseCommand::kRecall, &Recall);
  InstallXbaseCommand(XbaseCommand::kReplace, &Replace);
  InstallXbaseCommand(XbaseCommand::kLocate, &Locate);
  InstallXbaseCommand(XbaseCommand::kContinue, &Continue);
  InstallXbaseCommand(XbaseCommand::kCountRecords, &Count);
  InstallXbaseCommand(XbaseCommand::kUnlock, &Unlock);
  InstallXbaseCommand(XbaseCommand::kSetFilter, &SetFilter);
  InstallXbaseFunction(XbaseFunction::kRecno, &Recno);
  InstallXbaseFunction(XbaseFunction::kReccount, &Reccount);
  InstallXbaseFunction(XbaseFunction::kFcount, &Fcount);
  InstallXbaseFunction(XbaseFunction::kField, &Field);
  InstallXbaseFunction(XbaseFunction::kEof, &Eof);
  InstallXbaseFunction(XbaseFunction::kBof, &Bof);
  InstallXbaseFunction(XbaseFunction::kDeleted, &Deleted);
  InstallXbaseFunction(XbaseFunction::kFound, &Found);
  InstallXbaseFunction(XbaseFunction::kType, &Type);
  InstallXbaseFunction(XbaseFunction::kRlock, &Rlock);
  InstallXbaseFunction(XbaseFunction::kFlock, &Flock);
}
