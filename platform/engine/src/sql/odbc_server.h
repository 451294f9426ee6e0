// ODBC aliases through unixODBC: the connection to a data source (its name
// and the login as arguments of their own), statements whose
// values are bound apart from the text, the driver's failures as engine
// errors, transactions through the connection's commit mode, the catalogue
// through the driver's own catalogue calls, and what each table's columns
// and key are.
#pragma once

#include "platform/engine/src/sql/odbc_headers.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/src/sql/row_cursor.h"
#include "platform/engine/src/sql/server_driver.h"

// A value as bound to a marker: its text in the engine's code page (raw
// bytes for binary data), none for NULL, and the column's SQL type. A marker that
// also gives a value back (a procedure's output) has its direction and the
// room the answer may take.
struct OdbcValue {
  std::optional<std::string> data;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  bool binary = false;
  SQLSMALLINT direction = SQL_PARAM_INPUT;
  size_t room = 0;
  bool asRead = false;  // text as the data source gave it (UTF-8), sent back unchanged
};

// A table as the driver's catalogue describes it: its columns and the
// columns of its primary key (none: its rows are a read-only copy).
struct OdbcTable {
  std::optional<std::string> catalog, schema;
  std::string name;
  std::vector<RowField> fields;
  std::vector<std::string> key;
  std::vector<ServerIndex> indexes;
};

class OdbcServer;

// One statement handle of the connection, freed when it goes; the values
// bound to it live as long as it does.
class OdbcCall {
 public:
  explicit OdbcCall(OdbcServer &server);
  ~OdbcCall();
  OdbcCall(const OdbcCall &) = delete;
  OdbcCall &operator=(const OdbcCall &) = delete;

  void Bind(const std::vector<OdbcValue> &values);
  // What marker n (from 0) gave back after a run, in the engine's code
  // page (what names it in a refusal); none for NULL.
  std::optional<std::string> Output(size_t n, const std::string &what) const;
  // Runs a text directly, or prepares it and runs it later. While it runs
  // the host's cancel callback is asked every 250 ms, and its stop cancels
  // the statement.
  void Run(const std::string &text);
  void Prepare(const std::string &text);
  void Execute();
  // The next row of the answer; false at its end.
  bool Fetch();
  SQLLEN RowCount();
  SQLSMALLINT Columns();
  // Column n (from 1) as text in the engine's code page; none for NULL.
  std::optional<std::string> Text(SQLUSMALLINT column);
  // The same as the data source gives it (UTF-8).
  std::optional<std::string> Raw(SQLUSMALLINT column);
  // Column n into the field's place in a record.
  void Store(SQLUSMALLINT column, const RowField &f, void *record);
  // Fails with the driver's report when a call did not work.
  void Check(SQLRETURN rc);

  SQLHSTMT handle = SQL_NULL_HSTMT;

 private:
  struct Bound {
    std::string data;
    SQLLEN indicator = 0;
    bool binary = false;
  };
  // Runs a call of the driver that executes the statement, watching the
  // host's cancel callback meanwhile.
  SQLRETURN Watched(const std::function<SQLRETURN()> &run);

  OdbcServer &server_;
  std::string text_;
  std::deque<Bound> bound_;  // a deque keeps the bound places where they are
  bool cancelled_ = false;    // the host stopped the last run
};

class OdbcServer : public ServerDriver, public std::enable_shared_from_this<OdbcServer> {
 public:
  // Connects to the data source with the login; 0x2B01 with the driver's
  // text when it refuses.
  OdbcServer(ENGHandle database, const std::string &dsn, const std::string &user, const std::string &password);
  ~OdbcServer() override;

  std::string Name() const override { return "ODBC"; }
  std::unique_ptr<RowCursor> OpenTable(const std::string &name, bool readOnly) override;
  void ListTables(bool systemTables, const std::string &pattern, ListCursor &list) override;
  std::unique_ptr<ServerStatement> Prepare(const std::string &text) override;
  void ListProcedures(ListCursor &list) override;
  void ListParameters(const std::string &procedure, ListCursor &list) override;
  std::unique_ptr<ServerStatement> PrepareProcedure(const std::string &procedure, uint16_t count,
                                                    const EngineProcedureParameter *descriptors,
                                                    uint8_t *values) override;
  void ForgetTable(const std::string &name) override;
  uint16_t Version() override;
  std::string Schema() override;
  uint32_t NativeHandle() override;

  // The driver's report on a handle as the engine's error.
  [[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string &statement);
  // A name quoted with the driver's quote character, that character doubled inside.
  std::string Quote(const std::string &name) const;
  std::string Quoted(const OdbcTable &t) const;
  const OdbcTable &Table(const std::string &name);
  // A text the driver answers about itself (SQLGetInfo).
  std::string Info(SQLUSMALLINT type);

  // How the key of a row the data source made is read back after its
  // INSERT: with the statement's own RETURNING clause (PostgreSQL), by the
  // last row id of the connection (SQLite), or not at all.
  enum class MadeKeys { None, Returning, LastRowid };
  MadeKeys madeKeys = MadeKeys::None;

  SQLHDBC connection = SQL_NULL_HDBC;
  ENGHandle database;

 protected:
  void Run(const std::string &text) override;
  void StartTransaction(uint16_t isolation) override;
  void FinishTransaction(bool commit) override;

 private:
  void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string &statement);

  SQLHENV environment_ = SQL_NULL_HENV;
  std::string quote_ = "\"";
  std::map<std::string, OdbcTable> tables_;  // by the name asked for, upper case
  uint32_t token_ = 0;
};

// An object of the driver's catalogue (columns 1 to 3 of SQLTables and
// SQLProcedures) as the data source spells it.
struct OdbcCatalogueName {
  std::optional<std::string> catalog, schema;
  std::string name;
};
// The row of a catalogue call's answer naming the object asked for
// ("schema.name", or a name of any schema), its name compared without
// regard to case and an exact spelling first; none when no row names it.
// Objects whose names the engine's code page cannot spell are never asked for.
std::optional<OdbcCatalogueName> FindInCatalogue(OdbcCall &call, const std::string &asked);

// Texts travel to data sources in UTF-8 and are the engine's code page 1252
// inside (SourceAnsi brings them back).
std::string OdbcWire(const std::string &ansi);

// A field of an ODBC SQL type and column size.
RowField OdbcField(const std::string &name, SQLSMALLINT sqlType, SQLULEN size);
// A field's value in a record as the value bound for it, and the text of a
// value (as Text and Output give it) into the field's place in a record.
OdbcValue OdbcValueOf(const RowField &f, const void *record);
void OdbcStoreText(const RowField &f, const std::optional<std::string> &text, void *record);
// The rows of a table, keyed by its primary key, or a read-only copy of
// them when it has none.
std::shared_ptr<RowStore> OdbcRows(std::shared_ptr<OdbcServer> server, const OdbcTable &table);
// A row cursor over the rows of a statement's answer (the cursor's own copy).
std::unique_ptr<RowCursor> OdbcAnswer(OdbcCall &call, ENGHandle database);
