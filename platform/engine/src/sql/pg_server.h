// PostgreSQL aliases through libpq: the connection (made from keyword/value
// pairs, never from pasted text), statements with their parameters sent
// apart from the text, the server's failures as engine errors, the cancel
// callback while a statement runs, and what is known of each table.
#pragma once

#include "platform/engine/src/sql/pq_entries.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/src/sql/row_cursor.h"
#include "platform/engine/src/sql/server_driver.h"

using PgValue = std::optional<std::string>;  // a value as the server's text; none for NULL

struct PgResultDeleter {
  void operator()(PGresult *r) const { pq::PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// A table as the catalogue describes it: its columns and the columns of
// its primary key (none: the rows are keyed by their place, read-only).
struct PgTable {
  std::string schema, name;
  std::vector<RowField> fields;
  std::vector<std::string> key;
  std::vector<ServerIndex> indexes;
  std::string Quoted() const;
};

class PgServer : public ServerDriver, public std::enable_shared_from_this<PgServer> {
 public:
  // Connects with the alias's settings and the login; 0x2B01 with the
  // server's text when the server refuses.
  PgServer(ENGHandle database, const std::vector<std::pair<std::string, std::string>> &settings);
  ~PgServer() override;

  std::string Name() const override { return "PGSQL"; }
  std::unique_ptr<RowCursor> OpenTable(const std::string &name, bool readOnly) override;
  void ListTables(bool systemTables, const std::string &pattern, ListCursor &list) override;
  std::unique_ptr<ServerStatement> Prepare(const std::string &text) override;
  void ListProcedures(ListCursor &list) override;
  void ListParameters(const std::string &procedure, ListCursor &list) override;
  std::unique_ptr<ServerStatement> PrepareProcedure(const std::string &procedure, uint16_t count,
                                                    const EngineProcedureParameter *descriptors,
                                                    uint8_t *values) override;
  void ForgetTable(const std::string &name) override;
  uint16_t Version() override { return uint16_t(pq::PQserverVersion(connection_) / 10000); }
  std::string Schema() override;

  // Runs a text with its parameters; the result of a statement that worked.
  // While it runs the host's cancel callback is asked every 250 ms.
  PgResult Exec(const std::string &text, const std::vector<PgValue> &parameters = {});
  // The same for a statement prepared under a name.
  PgResult ExecPrepared(const std::string &name, const std::string &text, const std::vector<PgValue> &parameters);
  // Prepares a text under a name (its failures are the text's).
  void PrepareNamed(const std::string &name, const std::string &text);
  // The table a column of a prepared statement's answer comes from; empty for an expression.
  std::string Origin(const std::string &name, const std::string &column);
  std::string NewStatementName() { return "velmora_" + std::to_string(++statements_); }

  // The server's failure as the engine's error.
  [[noreturn]] void Fail(const PGresult *result, const std::string &statement);

  const PgTable &Table(const std::string &name);
  ENGHandle database;

 protected:
  void Run(const std::string &text) override { Exec(text); }
  void StartTransaction(uint16_t isolation) override;
  void FinishTransaction(bool commit) override { RunTransactionText(commit ? "COMMIT" : "ROLLBACK"); }

 private:
  PgResult Wait(const std::string &statement);

  PGconn *connection_ = nullptr;
  std::map<std::string, PgTable> tables_;  // by the name asked for, upper case
  uint32_t statements_ = 0;
};

// Connects to a PostgreSQL alias: its CONNINFO setting (taken apart into
// keyword/value pairs), then the login's user and password as pairs of
// their own.
std::shared_ptr<ServerDriver> ConnectPg(ENGHandle database, const std::string &conninfo, const std::string &user,
                                        const std::string &password);
// The rows of a table, keyed by its primary key.
std::shared_ptr<RowStore> PgRows(std::shared_ptr<PgServer> server, const PgTable &table);
// A field of the server's column type (its oid) and type modifier.
RowField PgField(const std::string &name, uint32_t type, int modifier);
// A value of the server into the field's place in a record, and back.
void PgStore(const RowField &f, const char *text, int length, void *record);
PgValue PgText(const RowField &f, const void *record);
// A row cursor over the rows of a result (the cursor's own copy).
std::unique_ptr<RowCursor> PgAnswer(const PGresult *result, ENGHandle database);
// Turns "?" markers into the server's numbered ones ($1, $2...), leaving
// literals, quoted names and comments alone.
std::string PgMarkers(const std::string &text);
