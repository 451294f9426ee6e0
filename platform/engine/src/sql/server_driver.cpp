// The parts every server alias shares: transaction levels over BEGIN and
// savepoints, the SQL trace through the session's callback 27, and the
// answers of a server without stored procedures.
#include "platform/engine/src/sql/server_driver.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/table_files.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/engine/src/sql/sql_connection.h"

namespace {

constexpr uint32_t kCallbackTrace = 27;
constexpr size_t kTraceHeader = 6;  // u32 category, u16 length, then the text

std::string Savepoint(int level) { return "level" + std::to_string(level); }

}  // namespace

void ServerDriver::ListProcedures(ListCursor &list) { list.recordSize = sizeof(EngineProcedureListRecord); }

void ServerDriver::ListParameters(const std::string &procedure, ListCursor &) {
  FailWith(kEngFileNotFound, kContextObject, procedure, "The server has no stored procedures.");
}

std::unique_ptr<ServerStatement> ServerDriver::PrepareProcedure(const std::string &procedure, uint16_t,
                                                                const EngineProcedureParameter *, uint8_t *) {
  FailWith(kEngFileNotFound, kContextObject, procedure, "The server has no stored procedures.");
}

ENGHandle ServerDriver::Begin(uint16_t isolation) {
  if (depth_ == 0) StartTransaction(isolation);
  else RunTransactionText("SAVEPOINT " + Savepoint(depth_));
  return ENGHandle(++depth_);
}

void ServerDriver::RunTransactionText(const std::string &text) {
  Trace(kTraceTransaction, text);
  Run(text);
}

void ServerDriver::End(ENGHandle level, uint16_t how) {
  if (depth_ == 0 || level != ENGHandle(depth_)) Fail(kEngNotApplicable, "Only the innermost open transaction can end.");
  if (how != kCommit && how != kRollback) Fail(kEngNotApplicable);
  std::string savepoint = Savepoint(depth_ - 1);
  if (depth_ == 1) {
    FinishTransaction(how == kCommit);
  } else {
    if (how == kRollback) RunTransactionText("ROLLBACK TO " + savepoint);
    RunTransactionText("RELEASE " + savepoint);
  }
  --depth_;
}

bool IsServerDatabase(ENGHandle database) { return DatabaseOf(database).type != "STANDARD"; }

void ServerDriver::CopyTable(const std::string &from, const std::string &to) {
  Run("CREATE TABLE " + QuoteName(to) + " AS SELECT * FROM " + QuoteName(from));
}

void ServerDriver::RenameTable(const std::string &from, const std::string &to) {
  Run("ALTER TABLE " + QuoteName(from) + " RENAME TO " + QuoteName(to));
  ForgetTable(from);
}

void ServerDriver::DropTable(const std::string &name, bool ifExists) {
  Run(std::string("DROP TABLE ") + (ifExists ? "IF EXISTS " : "") + QuoteName(name));
  ForgetTable(name);
}

void ServerDriver::EmptyTable(const std::string &name) { Run("DELETE FROM " + QuoteName(name)); }

void ServerDriver::CreateIndex(RowCursor &cursor, const EngineIndexDescription &description) {
  if (description.expression || description.subset || description.primary)
    Fail(kEngNotApplicable, "A server index is made over fields only.");
  const std::string name(description.indexName, strnlen(description.indexName, sizeof description.indexName));
  if (name.empty()) Fail(kEngNotApplicable, "A server index needs a name.");
  const size_t count = std::min<size_t>(description.keyFieldCount, sizeof description.keyFields / sizeof description.keyFields[0]);
  if (count == 0) Fail(kEngNotApplicable, "A server index needs at least one field.");
  ServerIndex listed{name, false, description.unique != 0, {}, {}};
  std::string columns;
  for (size_t k = 0; k < count; ++k) {
    const uint16_t number = description.keyFields[k];
    if (number == 0 || number > cursor.fields.size()) FailWith(kEngBadField, kContextField, std::to_string(number));
    const bool descending = description.fieldDescending[k] != 0 || description.descending != 0;
    listed.columns.push_back(cursor.fields[number - 1u].name);
    listed.descending.push_back(descending);
    columns += (k ? ", " : "") + QuoteName(cursor.fields[number - 1u].name) + (descending ? " DESC" : "");
  }
  try {
    Run(std::string("CREATE ") + (listed.unique ? "UNIQUE " : "") + "INDEX " + QuoteName(name) + " ON " +
        IndexedTable(cursor) + " (" + columns + ")");
  } catch (EngineError &e) {
    // A name the server already gives to another object is refused as an
    // index that exists (the server's own words stay as the cause), never
    // as a table the caller did not ask to make.
    if (e.code == kEngTableExists || e.code == kEngIndexExists || (e.code == kEngSqlError && NameTaken(name))) {
      e.code = kEngIndexExists;
      e.context[kContextIndex] = name;
      e.detail.clear();
    }
    throw;
  }
  ForgetTable(cursor.tableName);
  AddIndex(cursor, listed);
}

std::string ServerDriver::IndexedTable(const RowCursor &cursor) {
  return cursor.source.empty() ? QuoteName(cursor.tableName) : cursor.source;
}

void ServerDriver::Trace(uint32_t category, const std::string &text) {
  if (!(traceFlags & category)) return;
  Session &s = CurrentSession();
  auto found = s.callbacks.find({0, kCallbackTrace});
  if (found == s.callbacks.end() || !found->second.function || !found->second.record ||
      found->second.recordSize <= kTraceHeader)
    return;
  auto *record = static_cast<uint8_t *>(found->second.record);
  uint16_t length = uint16_t(std::min<size_t>(text.size(), found->second.recordSize - kTraceHeader - 1));
  std::memcpy(record, &category, 4);
  std::memcpy(record + 4, &length, 2);
  std::memcpy(record + kTraceHeader, text.data(), length);
  record[kTraceHeader + length] = 0;
  found->second.function(kCallbackTrace, found->second.clientData, record);
}

ServerDriver &ServerOf(ENGHandle database) {
  CurrentSession();
  Database &d = Engine().handles.As<Database>(database);
  if (!d.server) Fail(kEngNotApplicable, "Not possible on a standard database.");
  return *d.server;
}
