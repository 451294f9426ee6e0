// The table operations of the Database class: copying (retried while the
// table is busy, replacing the destination only when asked), renaming,
// dropping, emptying, packing and re-indexing a table of the database,
// making and dropping its indexes, and asking whether one exists. Names reach the engine in the database's
// character set; every operation on a closed database reports failure.
#include <cstring>
#include <memory>
#include <string>

#include "data/access/database_object.h"
#include "data/access/query_object.h"
#include "data/access/index_definition.h"
#include "data/access/xeno_table.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/table_names.h"
#include "data/engine/temporary_callback_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "platform/mfc/cmd_target.h"
#include "script/vm/break_check.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kDatabaseTablesWrongTypeError = 163;
// This and the next code are treated alike by CopyTable: either one means the destination is in
// the way, and an overwriting copy then deletes it and tries again.
constexpr uint16_t kEngineTableExists = 13057;
constexpr uint16_t kEngineFileExists = 13060;
// Results of a copy whose source is locked or busy: the copy is tried again.
constexpr uint16_t kBusyResults[] = {10025, 10241, 10243, 10245, 11058};
// A server agent has nobody to press Esc: a setting that retries "until
// Esc" stops after this many attempts there.
constexpr int32_t kServerAgentRetryBound = 20;

// The array is taken by reference so that its length is deduced; a code added to the list is
// picked up without a count to maintain.
template <size_t N>
bool IsOneOf(uint16_t result, const uint16_t (&list)[N]) {
  for (uint16_t code : list)
    if (code == result) return true;
  return false;
}

// The first `count` arguments, every one a table name.
std::vector<std::string> TableNames(const CMethodArguments &arguments, int32_t count, int32_t maximum) {
  // A wrong argument count gives an empty list, which every caller tests for before it indexes the
  // names.
  if (!arguments.CheckCount(count, maximum)) return {};
  std::vector<std::string> names;
  for (int32_t n = 0; n < count; ++n) {
    // Just the first `count` arguments are held to character type. The optional third argument of
    // copyTable is left for its caller to read as a logical.
    if (!(CVar::Flags(arguments[n]) & TF_CHARACTER)) RaiseError(kDatabaseTablesWrongTypeError);
    names.emplace_back(ArgumentText(arguments[n]));
  }
  return names;
}

// How many more times a busy table is tried; negative: until Esc.
int32_t CopyRetries() {
  const int32_t setting = GetRuntimeSettings().lockRetry;
  // A negative setting is replaced on a server agent alone; zero and positive settings pass
  // through unchanged everywhere.
  if (setting < 0 && IsServerAgent()) return kServerAgentRetryBound;
  return setting;
}

}  // namespace

// Converts in place: the name is cut to leave room for the terminator, the buffer is padded with
// zeros to the full engine length so the conversion has space to write, and strlen then trims the
// padding off the result.
std::string EngineTableName(ENGHandle database, const std::string &name) {
  std::string buffer(name.substr(0, kEngineNameLength - 1));
  buffer.resize(kEngineNameLength, '\0');
  if (const uint16_t failed = ConvertNameForDatabase(database, buffer.data())) RaiseEngineError(failed, true);
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// The extension counts on a directory of tables alone. On a server, or when the extension says
// nothing, the database's default type is the answer.
int32_t TableTypeFor(const SessionDatabase &database, const std::string &table) {
  const int32_t type = database.standard ? TableTypeFromExtension(table) : kUnknownTableType;
  return type == kUnknownTableType ? database.defaultTableType : type;
}

// Null on a server, so callers must expect it. On a directory every type but Paradox, type 3
// included, comes out as "KORAL".
const char *TableDriverTypeFor(const SessionDatabase &database, const std::string &table) {
  if (!database.standard) return nullptr;
  return TableTypeFor(database, table) == kParadoxTableType ? "PARADOX" : "KORAL";
}

// Works from the type already in a TableNameRecord, so the operations below follow the record they
// were handed and do not look at the name's extension again.
const char *CDatabase::TableDriverTypeOf(int32_t type) const {
  if (!m_record->standard) return nullptr;
  return type == kParadoxTableType ? "PARADOX" : "KORAL";
}

const char *CDatabase::TableDriverType(const std::string &table) const { return TableDriverTypeFor(*m_record, table); }

TableNameRecord CDatabase::NameRecord(const std::string &name) const { return {name, TableTypeFor(*m_record, name)}; }

// ---- The IDatabase operations ----

uint16_t CDatabase::DeleteTable(const TableNameRecord &table, int raise) {
  // The handle is not tested here; the script methods test it before they call the record
  // operations.
  const ENGHandle database = GetHandle();
  // Nothing refers to this local again. It is named so that it lives until the function returns
  // and so spans the engine call.
  TemporaryCallbackDriver keys(table.name);
  const uint16_t result = DeleteTableWithCharset(database, table.name.c_str(), TableDriverTypeOf(table.type));
  if (result) ReportEngineError(result, raise != 0);
  return result;
}

uint16_t CDatabase::CopyTable(const TableNameRecord &source, const std::string &destination, int overwrite) {
  const ENGHandle database = GetHandle();
  const char *driverType = TableDriverTypeOf(source.type);
  CWaitCursor wait;
  TemporaryCallbackDriver keys(source.name);
  // Counts attempts, the first included: with 3, the busy results take it to 2, 1 and 0 and the
  // third ends the loop. Both 0 and 1 give a single attempt, and a negative count never runs out.
  int32_t retries = CopyRetries();
  // Lets the destination be deleted at most once, so a copy that goes on reporting an existing
  // table cannot loop for ever.
  bool deleted = false;
  uint16_t result;
  for (;;) {
    result = CopyTableWithCharset(database, 0, source.name.c_str(), driverType, destination.c_str());
    if (IsOneOf(result, kBusyResults)) {
      // Esc leaves the loop with the busy result still in place, so it is reported below like any
      // other failure.
      if (IsBreakPending()) break;
      if (retries < 0 || --retries > 0) continue;
      break;
    }
    // Without overwrite an existing destination falls through to the break and its code is
    // reported.
    if ((result == kEngineTableExists || result == kEngineFileExists) && overwrite && !deleted) {
      deleted = true;
      // When the deletion fails, the copy's own "exists" result is what gets reported, not the
      // deletion's. A successful one goes back to copying with the retries that are left.
      if (DeleteTableWithCharset(database, destination.c_str(), driverType) == 0) continue;
    }
    break;
  }
  if (result) ReportEngineError(result, true);
  return result;
}

uint16_t CDatabase::RenameTable(const TableNameRecord &table, const std::string &newName) {
  const ENGHandle database = GetHandle();
  TemporaryCallbackDriver keys(table.name);
  const uint16_t result =
      RenameTableWithCharset(database, table.name.c_str(), TableDriverTypeOf(table.type), newName.c_str());
  if (result) ReportEngineError(result, true);
  return result;
}

// The request points at the database record without owning it, so the record must outlive the
// request.
TableRequest TableRequestOn(SessionDatabase &database, const TableNameRecord &table) {
  TableRequest request;
  request.tableName = table.name;
  request.tableType = table.type;
  request.database = &database;
  return request;
}

bool CDatabase::ProbeTable(const TableNameRecord &table, int32_t &status, uint16_t mode, int raise) {
  // The leading :: is needed: inside the class the plain name finds the member, which hides the
  // free function.
  return ::ProbeTable(TableRequestOn(*m_record, table), status, mode, raise != 0);
}

// ---- The script methods ----

int32_t CDatabase::CopyTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 2, 3);
  // Arguments are checked before the handle, so a wrong type is raised even on a closed database,
  // while a closed database by itself just answers 0.
  if (names.empty() || !GetHandle()) return 0;
  // An existing destination is replaced only when the script says so.
  const int overwrite = arguments.Has(2) && ValueToLogical(arguments[2]);
  // The TableNameRecord argument selects the engine overload above, whose 0 for success becomes
  // the script's 1.
  return CopyTable(NameRecord(names[0]), names[1], overwrite) == 0;
}

int32_t CDatabase::RenameTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 2, 2);
  if (names.empty() || !GetHandle()) return 0;
  return RenameTable(NameRecord(names[0]), names[1]) == 0;
}

int32_t CDatabase::DropTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1, 1);
  if (names.empty() || !GetHandle()) return 0;
  return DeleteTable(NameRecord(names[0]), 1) == 0;
}

int32_t CDatabase::EmptyTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1, 1);
  const ENGHandle database = GetHandle();
  if (names.empty() || !database) return 0;
  const char *driverType = TableDriverType(names[0]);
  CWaitCursor wait;
  // The emptied table's tags are made again: their keys are the script's.
  TemporaryCallbackDriver keys(names[0]);
  const uint16_t result =
      EmptyTableWithCharset(database, 0, names[0].c_str(), driverType ? driverType : GetDriverTypeText());
  if (result) RaiseEngineError(result, true);
  return 1;
}

int32_t CDatabase::TableExists(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1, 1);
  if (names.empty() || !GetHandle()) return 0;
  int32_t status = 0;
  // The status is dropped; the script gets the yes or no alone, and with raise off a failed probe
  // is not raised.
  return ProbeTable(NameRecord(names[0]), status, 8, 0);
}

// Holds the table for as long as the operation runs, then lets it go on return. The operation must
// not keep the reference it is given. The wait cursor is declared first, so it outlasts the
// table's release.
template <typename Operation>
void CDatabase::WithWholeTable(const std::string &name, Operation operation) {
  CWaitCursor wait;
  constexpr int32_t kExclusive = 1;
  HeldTable table = OpenTableAlone(m_record, name, TableDriverType(name), kExclusive, false);
  operation(*InternalTableOf(table.get()));
}

int32_t CDatabase::PackTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1, 1);
  if (names.empty() || !GetHandle()) return 0;
  WithWholeTable(names[0], [](CXenoTable &table) { table.Pack(); });
  return 1;
}

int32_t CDatabase::Reindex(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1, 1);
  if (names.empty() || !GetHandle()) return 0;
  WithWholeTable(names[0], [](CXenoTable &table) { table.Regenerate(); });
  return 1;
}

int32_t CDatabase::DropIndex(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 2, 2);
  if (names.empty() || !GetHandle()) return 0;
  // Capturing by reference is sound because the operation runs before WithWholeTable returns.
  WithWholeTable(names[0], [&](CXenoTable &table) { table.DeleteIndex(names[1].c_str()); });
  return 1;
}

namespace {

using HeldIndex = std::unique_ptr<ISupports, ReleaseFace>;

// The Index object createIndex was given, or one made from an index name
// and a ";"-separated field list; *replace says whether an index of that
// name may be replaced (the argument after the index, false when absent).
HeldIndex IndexArgument(const CMethodArguments &arguments, bool &replace) {
  const CVar &first = arguments[1];
  // Position of the replace argument: 2 after an Index object, moved to 3 when a name and a field
  // list take two places.
  int32_t next = 2;
  HeldIndex index;
  if (first.tag == TAG_OBJECT && CVar::GetObject(first)) {
    ISupports *object = CVar::GetObject(first);
    if (!GetInterfaceAs<IDbIndex>(object, IID_IDbIndex)) RaiseError(kDatabaseTablesWrongTypeError);
    // The holder releases one reference at the end, so one is added here to leave the script's own
    // untouched.
    object->AddRef();
    index.reset(object);
  } else if (CVar::Flags(first) & TF_CHARACTER) {
    if (!arguments.Has(2) || !(CVar::Flags(arguments[2]) & TF_CHARACTER)) RaiseError(kDatabaseTablesWrongTypeError);
    index.reset(NewIndexDefinition(nullptr, IndexKind::kFieldList));
    // Borrowed from the holder, which keeps the new definition's one reference.
    auto *made = GetInterfaceAs<IDbIndex>(index.get(), IID_IDbIndex);
    made->IndexName(std::string(ArgumentText(first)).c_str(), 1);
    made->FieldsText(std::string(ArgumentText(arguments[2])).c_str(), 1);
    next = 3;
  } else {
    RaiseError(kDatabaseTablesWrongTypeError);
  }
  // The caller's limit of 4 suits the name form; the object form takes 3. So a table, an Index
  // object, a logical and one more argument make 4 > 3 and are refused here.
  if (arguments.Count() > next + 1) RaiseErrorText(59, std::to_string(next + 1).c_str());
  replace = arguments.Has(next) && ValueToLogical(arguments[next]);
  return index;
}

}  // namespace

int32_t CDatabase::CreateIndex(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(2, 4)) return 0;
  if (!(CVar::Flags(arguments[0]) & TF_CHARACTER)) RaiseError(kDatabaseTablesWrongTypeError);
  const std::string name(ArgumentText(arguments[0]));
  bool replace = false;
  // Read before the handle is tested, so bad index arguments are raised on a closed database too.
  // The holder releases the index on every way out.
  HeldIndex index = IndexArgument(arguments, replace);
  const ENGHandle database = GetHandle();
  if (!database) return 0;
  WithWholeTable(name, [&](CXenoTable &table) { table.CreateIndex(index.get(), replace); });
  // Made on servers alone, and after WithWholeTable has let the table go. The name is converted
  // here because this call takes it as it stands.
  if (!m_record->standard) EngineOrdinal1229(database, EngineTableName(database, name).c_str());
  return 1;
}

int32_t CDatabase::ExecuteSQL(const CMethodArguments &arguments) {
  // TableNames serves here merely as a check for one character argument; the text is a statement,
  // not a table name.
  const std::vector<std::string> texts = TableNames(arguments, 1, 1);
  if (texts.empty() || !GetHandle()) return 0;
  // No answer table, no flags and no alias id are given, and the returned driver is not used.
  RunStatement(texts[0], nullptr, 0, -1);
  return 1;
}

CMerlaDriver *CDatabase::RunStatement(const std::string &text, const TableRequest *answerRequest, uint32_t flags,
                                      int16_t aliasNameId) {
  // The alias id and the flags change places between the two signatures. Both are integers, so a
  // mix-up would still compile.
  return RunSqlStatement(m_record, text, answerRequest, aliasNameId, flags);
}
