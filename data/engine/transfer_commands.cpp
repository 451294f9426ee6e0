// The handlers of the copying commands: each reads its clauses (the
// grammar's argument order, xbase_syntax.h), decides the table type of the
// target and hands the selected table's driver to the transfer.
#include "data/engine/transfer_commands.h"

#include <strings.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/engine/command_scope.h"
#include "data/engine/reindex_suspension.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_transfer.h"
#include "data/engine/text_transfer.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name_resolution.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "platform/mfc/supports.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kTransferCommandsErrorFieldNotFound = 25;
constexpr int kErrorAliasNotFound = 178;
constexpr uint16_t kCopySdf = 4;
constexpr uint16_t kCopyDelimited = 8;
constexpr uint16_t kAppendSdf = 1;
constexpr uint16_t kAppendDelimited = 2;
constexpr uint16_t kAppendReindex = 4;
constexpr uint16_t kSortDescending = 2;
constexpr char kDefaultDelimiter = '"';
constexpr int kTransferCommandsTextFileType = 38;

// The request of the table or, with a text form, the text file a command
// reads or writes; a text file is always a file of the session's own
// database.
TableRequest TableOrTextFile(const CVar &name, bool text, uint32_t flags) {
  return text ? TargetRequest(CommandArgumentText(name), kTransferCommandsTextFileType, flags | kTableNameFileOnly)
              : TargetRequest(CommandArgumentText(name), DefaultTableFileType(), flags);
}

bool TransferCommandsIsNull(const CVar &cell) { return cell.tag == TAG_NULL; }
uint16_t Flags(const CVar &cell) { return static_cast<uint16_t>(ValueToInt32(cell)); }
CMerlaDriver &TransferCommandsCurrentDriver() { return GetAreaTableDriver(CurrentWorkArea()); }

// The scope from its four clause values at `first` (NEXT, RECORD, FOR,
// WHILE); without ALL, NEXT, RECORD or REST a WHILE means the rest of the
// table and anything else all of it.
std::unique_ptr<CScope> ReadScope(const CMethodArguments &arguments, int first, uint16_t flags) {
  return BuildScope(arguments, first, flags, kScopeOfCommand, kScopeFromTop);
}

// WITH's character: the delimiter of a delimited file, '"' without one.
char Delimiter(const CVar &with) {
  const std::string text = TransferCommandsIsNull(with) ? std::string() : CommandArgumentText(with);
  return text.empty() ? kDefaultDelimiter : text[0];
}

bool WithProduction(const CVar &with) {
  return !TransferCommandsIsNull(with) && strcasecmp(CommandArgumentText(with).c_str(), "PRODUCTION") == 0;
}

// COPY TO <target> <scope> [FIELDS ...] [SDF | DELIMITED] [WITH ...]
void CopyTo(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = TransferCommandsCurrentDriver();
  const uint16_t flags = Flags(arguments[7]);
  TableRequest request = TableOrTextFile(arguments[0], flags & (kCopySdf | kCopyDelimited), kResolveWrite);
  const TransferFields fields = DecideFieldList(driver, arguments[5]);
  std::unique_ptr<CScope> scope = ReadScope(arguments, 1, flags);
  if (flags & (kCopySdf | kCopyDelimited))
    CopyToText(driver, request, fields, flags & kCopyDelimited, Delimiter(arguments[6]), std::move(scope));
  else
    CopyToTable(driver, request, fields, std::move(scope), WithProduction(arguments[6]));
}

// APPEND FROM <source> [FOR ...] [SDF | DELIMITED] [WITH ...] [REINDEX]
void AppendFromSource(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = TransferCommandsCurrentDriver();
  const uint16_t flags = Flags(arguments[3]);
  TableRequest request = TableOrTextFile(arguments[0], flags & (kAppendSdf | kAppendDelimited), 0);
  const CVar *condition = TransferCommandsIsNull(arguments[1]) ? nullptr : &arguments[1];
  std::optional<CReindex> suspension;
  SuspendIndexesForBulkChange(driver, flags & kAppendReindex, suspension);
  if (flags & (kAppendSdf | kAppendDelimited))
    AppendFromText(driver, request, flags & kAppendDelimited, Delimiter(arguments[2]), condition);
  else
    AppendFrom(driver, request, condition);
  if (suspension) suspension->Restore();
}

// SORT ON <key>[/A][/D][/C], ... TO <target> [ASCENDING | DESCENDING]
void Sort(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = TransferCommandsCurrentDriver();
  const uint16_t flags = Flags(arguments[2]);
  if (TransferCommandsIsNull(arguments[0]) || TransferCommandsIsNull(arguments[1])) RaiseError(kTransferCommandsErrorFieldNotFound);
  IArrayInfo *list = static_cast<IArrayInfo *>(arguments[0].w0.object->GetInterface(IID_IArrayInfo));
  std::vector<SortKey> keys;
  for (int32_t k = 1; k <= list->GetCount(); ++k) {
    std::string name = CommandArgumentText(*list->ElementAt(k));
    SortKey key;
    key.descending = flags & kSortDescending;
    // Each key's own /A, /D and /C (in any combination: /DC) come last.
    const size_t slash = name.find('/');
    if (slash != std::string::npos) {
      for (char c : name.substr(slash + 1)) {
        if (c == 'A' || c == 'a') key.descending = false;
        else if (c == 'D' || c == 'd') key.descending = true;
        else if (c == 'C' || c == 'c') key.caseInsensitive = true;
        else if (c != '/') RaiseErrorText(kTransferCommandsErrorFieldNotFound, name.c_str());
      }
      name.resize(slash);
    }
    const CVar *reference = driver.FindFieldReference(name.c_str());
    if (!reference) RaiseErrorText(kTransferCommandsErrorFieldNotFound, name.c_str());
    key.field = ReadFieldRef(*reference).number;
    keys.push_back(key);
  }
  TableRequest request = TableOrTextFile(arguments[1], false, kResolveWrite);
  SortToTable(driver, request, keys);
}

// TOTAL ON <key> TO <target> <scope> [FIELDS ...]
void Total(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = TransferCommandsCurrentDriver();
  const uint16_t flags = Flags(arguments[7]);
  if (TransferCommandsIsNull(arguments[4]) || TransferCommandsIsNull(arguments[5])) RaiseError(kTransferCommandsErrorFieldNotFound);
  TableRequest request = TableOrTextFile(arguments[5], false, kResolveWrite);
  std::vector<std::string> totalled;
  if (!TransferCommandsIsNull(arguments[6])) {
    IArrayInfo *list = static_cast<IArrayInfo *>(arguments[6].w0.object->GetInterface(IID_IArrayInfo));
    for (int32_t k = 1; k <= list->GetCount(); ++k) totalled.push_back(CommandArgumentText(*list->ElementAt(k)));
  }
  TotalToTable(driver, request, arguments[4], totalled, ReadScope(arguments, 0, flags));
}

// JOIN WITH <alias> TO <target> FOR <condition> [FIELDS ...]
void Join(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = TransferCommandsCurrentDriver();
  if (TransferCommandsIsNull(arguments[0]) || TransferCommandsIsNull(arguments[1]) || TransferCommandsIsNull(arguments[2])) RaiseError(kTransferCommandsErrorFieldNotFound);
  const std::string alias = CommandArgumentText(arguments[0]);
  const uint16_t area = ResolveWorkArea(arguments[0]);
  if (area == kNoWorkArea) RaiseErrorText(kErrorAliasNotFound, alias.c_str());
  CMerlaDriver *other = GetAreaDriver(area);
  if (!other || !other->IsOpen()) return;
  TableRequest request = TableOrTextFile(arguments[1], false, kResolveWrite);
  JoinWith(driver, request, *other, arguments[2], arguments[3]);
}

}  // namespace

// COPY STRUCTURE TO <target> [FIELDS ...] [WITH PRODUCTION]
void CopyStructureTo(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = TransferCommandsCurrentDriver();
  TableRequest request = TableOrTextFile(arguments[0], false, kResolveWrite);
  CopyStructure(driver, request, DecideFieldList(driver, arguments[1]), WithProduction(arguments[2]));
}

void InstallTransferCommands() {
  InstallXbaseCommand(XbaseCommand::kCopyTo, &CopyTo);
  InstallXbaseCommand(XbaseCommand::kAppendFrom, &AppendFromSource);
  InstallXbaseCommand(XbaseCommand::kSort, &Sort);
  InstallXbaseCommand(XbaseCommand::kTotal, &Total);
  InstallXbaseCommand(XbaseCommand::kJoin, &Join);
}
