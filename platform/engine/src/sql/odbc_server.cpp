// The ODBC server driver: connecting to a data source, the driver's
// failures, transactions through the connection's commit mode, the table
// and procedure catalogues, and the connection's token for the system's
// "ODBC32.DLL" calls.
#include "platform/engine/src/sql/odbc_server.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/odbc_entries.h"
#include "platform/engine/src/sql/odbc_token.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

// Longest piece of a statement, in bytes, that an error carries as context; Fail cuts longer texts
// to this length.
constexpr size_t kStatementContext = 255;

// SQL_SUCCESS_WITH_INFO counts as success because the call did its work and merely left a warning,
// such as a text cut to fit its buffer. SQL_NO_DATA is not success here; Check lets it through
// separately.
bool OdbcServerWorked(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The engine's code of a driver failure, by its SQLSTATE.
ENGResult CodeOf(const std::string &state) {
  // Several conditions are listed under two states, because a driver may report ODBC's own
  // SQLSTATE or pass on PostgreSQL's: a missing table comes as 42S02 or 42P01. The comparison is
  // exact, so a state not listed ends as kEngSqlError, and so does the empty state Fail passes
  // when there is no diagnostic record.
  if (state == "23505") return kEngKeyViolation;
  if (state == "HY008" || state == "57014") return kEngStatementCancelled;
  if (state == "25006") return kEngTableReadOnly;
  if (state == "42S02" || state == "42P01") return kEngFileNotFound;
  if (state == "42S22" || state == "42703") return kEngBadField;
  if (state == "42S01" || state == "42P07") return kEngTableExists;
  if (state == "42S11") return kEngIndexExists;
  if (state == "40001" || state == "40P01" || state == "55P03") return kEngRecordLocked;
  // Compares the two-character class, so 28000 and 28P01 both count as a refused login.
  if (state.compare(0, 2, "28") == 0) return kEngLogonFailed;
  return kEngSqlError;
}

// A table name pattern with * and ?, matched without regard to case.
bool Matches(const char *pattern, const char *name) {
  if (!*pattern) return !*name;
  // A star first tries to stand for nothing, then takes one character of the name and tries again.
  // With "a*c" and "abc", "c" fails against "bc", the star takes "b", and "c" then matches "c".
  if (*pattern == '*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
  if (!*name) return false;
  return (*pattern == '?' || strncasecmp(pattern, name, 1) == 0) && Matches(pattern + 1, name + 1);
}

// The ODBC isolation level for the engine's: the asked one, or the least
// stricter one the driver offers.
SQLUINTEGER IsolationFor(uint16_t isolation, SQLUINTEGER offered) {
  // Ordered from least to most strict, with the engine's isolation number as the index; the search
  // in the loop relies on this order.
  static constexpr SQLUINTEGER kLevels[] = {SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED, SQL_TXN_REPEATABLE_READ,
                                            SQL_TXN_SERIALIZABLE};
  // The engine's levels are 0 to 2, so serializable is reached only as a stricter substitute. If 1
  // is asked and the driver offers serializable alone, the loop passes over read committed and
  // repeatable read and returns SQL_TXN_SERIALIZABLE. A weaker level is never substituted.
  if (isolation > 2) Fail(kEngNotApplicable, "Unknown isolation level.");
  for (size_t i = isolation; i < std::size(kLevels); ++i)
    if (offered & kLevels[i]) return kLevels[i];
  Fail(kEngNotApplicable, "The data source offers no transaction of that isolation level.");
}

}  // namespace

// Builds the handles in the order ODBC demands: environment, its version, connection handle, then
// the login. An object whose constructor throws gets no destructor call, so the failure branches
// for the connection handle and the login free what was allocated before them.
OdbcServer::OdbcServer(ENGHandle database_, const std::string &dsn, const std::string &user,
                       const std::string &password)
    : database(database_) {
  if (!OdbcServerWorked(odbc::SQLAllocHandle(SQL_HANDLE_ENV, SQLHANDLE(SQL_NULL_HANDLE), &environment_)))
    ::Fail(kEngDriverUnavailable, "The ODBC driver manager cannot be used.");
  // Must come before the connection handle is allocated, since the driver manager refuses that
  // allocation while no version is declared. Version 3 also selects the 42S02 style of SQLSTATE
  // that CodeOf compares.
  odbc::SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!OdbcServerWorked(odbc::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection))) {
    odbc::SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    ::Fail(kEngOutOfMemory);
  }
  // The data source and the login travel as arguments of their own, never
  // inside a connection text: a driver that does not read braced values
  // (the SQLite driver does not) would take a ";" in a password as the start
  // of another attribute.
  auto text = [](const std::string &s) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(s.c_str())); };
  SQLRETURN rc = odbc::SQLConnect(connection, text(dsn), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS);
  if (!OdbcServerWorked(rc)) {
    // The diagnostic record belongs to the connection handle, so Fail reads it before the handle
    // is freed. The exception is caught by reference: its code becomes kEngLogonFailed whatever
    // the SQLSTATE was, while the driver's message stays in its context.
    try {
      Fail(SQL_HANDLE_DBC, connection, "");
    } catch (EngineError &e) {
      odbc::SQLFreeHandle(SQL_HANDLE_DBC, connection);
      odbc::SQLFreeHandle(SQL_HANDLE_ENV, environment_);
      connection = SQL_NULL_HDBC;
      e.code = kEngLogonFailed;
      throw;
    }
  }
  std::string quote = Info(SQL_IDENTIFIER_QUOTE_CHAR);
  // ODBC reports a single space when the data source has no quoting. It is kept as an empty
  // string, which sends Quote down its plain-names path.
  quote_ = quote == " " ? "" : quote;
  std::string dbms = Info(SQL_DBMS_NAME);
  // Any other data source keeps MadeKeys::None.
  if (dbms == "PostgreSQL") madeKeys = MadeKeys::Returning;
  if (dbms == "SQLite") madeKeys = MadeKeys::LastRowid;
  Trace(kTraceConnection, "Connected to data source " + dsn + ", " + dbms + " " + Info(SQL_DBMS_VER) + ".");
}

OdbcServer::~OdbcServer() {
  if (connection == SQL_NULL_HDBC) return;
  // The token is withdrawn while the connection handle still exists, so it does not outlast the
  // handle it was registered for.
  if (token_) ForgetOdbcConnection(token_);
  // A data source refuses to disconnect inside a transaction: what was not committed is undone.
  if (depth_ > 0) odbc::SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
  odbc::SQLDisconnect(connection);
  odbc::SQLFreeHandle(SQL_HANDLE_DBC, connection);
  odbc::SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

// Reads the first diagnostic record only and always throws. Without a readable record the state is
// empty, the native code 0 and the message the generic one. The handle must still be allocated
// when this is called.
void OdbcServer::Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string &statement) {
  SQLCHAR state[6] = "", message[SQL_MAX_MESSAGE_LENGTH] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  std::string stateText, messageText = "The ODBC driver reported a failure without details.";
  if (OdbcServerWorked(odbc::SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
    stateText = reinterpret_cast<char *>(state);
    messageText = Utf8ToAnsi(reinterpret_cast<char *>(message));
  }
  std::map<int, std::string> context{{kContextServerMessage, messageText}, {kContextNativeCode, std::to_string(native)}};
  if (!statement.empty()) context[kContextStatement] = statement.substr(0, kStatementContext);
  throw EngineError{CodeOf(stateText), context, {}, {{kEngSqlError, 0, stateText + ": " + messageText}}};
}

void OdbcServer::Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string &statement) {
  // SQL_NO_DATA passes because an empty answer, or a statement that touched no row, is not a
  // failure.
  if (!OdbcServerWorked(rc) && rc != SQL_NO_DATA) Fail(type, handle, statement);
}

// Holds up to 255 characters; a longer answer is cut by the driver and still counts as success.
// Only for information types that answer with text: numeric ones such as SQL_TXN_ISOLATION_OPTION
// need a buffer of their own type.
std::string OdbcServer::Info(SQLUSMALLINT type) {
  char text[256] = "";
  SQLSMALLINT length = 0;
  Check(odbc::SQLGetInfo(connection, type, text, sizeof text, &length), SQL_HANDLE_DBC, connection, "");
  return text;
}

std::string OdbcServer::Quote(const std::string &name) const {
  if (quote_.empty()) {
    // Without a quote character only plain names can be written into a statement.
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
        FailWith(kEngInvalidName, kContextObject, name, "The data source cannot take this name.");
    return name;
  }
  std::string quoted = quote_;
  // An embedded quote character is doubled so that it cannot end the name early: with a double
  // quote as the quote character, a"b becomes "a""b".
  for (char c : name) quoted += quote_[0] == c ? quote_ + c : std::string(1, c);
  return quoted + quote_;
}

// Schema and name are quoted separately, so the dot between them stays a separator. The catalogue
// part is left out, and a missing or empty schema gives the bare table name.
std::string OdbcServer::Quoted(const OdbcTable &t) const {
  return (t.schema && !t.schema->empty() ? Quote(*t.schema) + "." : "") + Quote(t.name);
}

void OdbcServer::Run(const std::string &text) {
  OdbcCall call(*this);
  call.Run(text);
}

// No BEGIN is sent to the data source, the word appears in the trace only. With autocommit off,
// the next statement opens the transaction, and it lasts until FinishTransaction ends it.
void OdbcServer::StartTransaction(uint16_t isolation) {
  SQLUINTEGER offered = 0;
  Check(odbc::SQLGetInfo(connection, SQL_TXN_ISOLATION_OPTION, &offered, sizeof offered, nullptr), SQL_HANDLE_DBC, connection,
        "");
  SQLUINTEGER level = IsolationFor(isolation, offered);
  Trace(kTraceTransaction, "BEGIN (isolation " + std::to_string(level) + ")");
  // Set before autocommit goes off, because ODBC does not let the isolation level change while a
  // transaction is open.
  Check(odbc::SQLSetConnectAttr(connection, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(uintptr_t(level)), 0),
        SQL_HANDLE_DBC, connection, "");
  Check(odbc::SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, connection, "");
}

void OdbcServer::FinishTransaction(bool commit) {
  Trace(kTraceTransaction, commit ? "COMMIT" : "ROLLBACK");
  // The transaction is ended explicitly before autocommit returns: switching autocommit on with a
  // transaction still open would commit it, even when a rollback was asked for.
  SQLRETURN rc = odbc::SQLEndTran(SQL_HANDLE_DBC, connection, commit ? SQL_COMMIT : SQL_ROLLBACK);
  if (!OdbcServerWorked(rc)) Fail(SQL_HANDLE_DBC, connection, commit ? "COMMIT" : "ROLLBACK");
  Check(odbc::SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
        SQL_HANDLE_DBC, connection, "");
}

// atoi stops at the first character that is not a digit, so "15.04.0000" gives 15; a text without
// leading digits gives 0.
uint16_t OdbcServer::Version() { return uint16_t(std::atoi(Info(SQL_DBMS_VER).c_str())); }

// ODBC names no schema of the logged-on user; by the catalogue's convention it is the user's own name.
std::string OdbcServer::Schema() { return Info(SQL_USER_NAME); }

// Registered at the first request and reused afterwards; 0 marks a connection that has no token
// yet, which the destructor also checks.
uint32_t OdbcServer::NativeHandle() {
  if (!token_) token_ = RegisterOdbcConnection(connection);
  return token_;
}

// Reads the answer of a catalogue call already made on this statement, and uses up its rows. The
// text is split at its first dot, so "dbo.Orders" asks for schema "dbo" and name "Orders"; without
// a dot, any schema will do.
std::optional<OdbcCatalogueName> FindInCatalogue(OdbcCall &call, const std::string &asked) {
  size_t dot = asked.find('.');
  std::string schema = dot == std::string::npos ? "" : asked.substr(0, dot);
  std::string name = dot == std::string::npos ? asked : asked.substr(dot + 1);
  std::optional<OdbcCatalogueName> found;
  while (call.Fetch()) {
    std::optional<std::string> raw = call.Raw(3);
    std::string n;
    if (!raw || !ExactAnsi(*raw, n) || strcasecmp(n.c_str(), name.c_str()) != 0) continue;
    std::optional<std::string> s = call.Text(2);
    if (!schema.empty() && (!s || strcasecmp(s->c_str(), schema.c_str()) != 0)) continue;
    // The first match in another case is kept until an exact spelling replaces it. Asked for
    // "Orders" with rows "ORDERS", "orders", "Orders", the first is remembered, the second
    // skipped, and the third replaces it and ends the search.
    if (found && n != name) continue;
    found = OdbcCatalogueName{call.Text(1), s, n};
    if (n == name) break;
  }
  return found;
}

// Describes a table from four catalogue calls and keeps the result under the name asked for. Each
// call sits in its own block, so its statement is freed before the next begins. The returned
// reference stays valid while other tables are added, but not once ForgetTable erases the entry.
const OdbcTable &OdbcServer::Table(const std::string &asked) {
  std::string upper = UpperAscii(asked);
  auto known = tables_.find(upper);
  if (known != tables_.end()) return known->second;
  // The catalogue's patterns would take "_" and "%" as wildcards: every
  // table is listed and the name compared.
  OdbcTable t;
  {
    OdbcCall call(*this);
    call.Check(odbc::SQLTables(call.handle, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR *)"TABLE,VIEW", SQL_NTS));
    std::optional<OdbcCatalogueName> found = FindInCatalogue(call, asked);
    if (!found) FailWith(kEngFileNotFound, kContextTable, asked);
    t.catalog = found->catalog, t.schema = found->schema, t.name = found->name;
  }
  // The catalogue's calls take the names as the data source spells them.
  std::optional<std::string> catalog = t.catalog ? std::optional(OdbcWire(*t.catalog)) : std::nullopt;
  std::optional<std::string> schemaName = t.schema ? std::optional(OdbcWire(*t.schema)) : std::nullopt;
  std::string tableName = OdbcWire(t.name);
  // An absent catalogue or schema becomes a null pointer, which does not narrow the call. The
  // pointer refers into the optional passed in, so that must be a variable outliving the call, as
  // the three above are.
  auto text = [](const std::optional<std::string> &s) { return s ? (SQLCHAR *)s->c_str() : nullptr; };
  auto size = [](const std::optional<std::string> &s) { return SQLSMALLINT(s ? SQL_NTS : 0); };
  {
    OdbcCall call(*this);
    call.Check(odbc::SQLColumns(call.handle, text(catalog), size(catalog), text(schemaName), size(schemaName),
                          (SQLCHAR *)tableName.c_str(), SQL_NTS, nullptr, 0));
    while (call.Fetch()) {
      // SQLColumns takes the table name as a pattern, where "_" stands for any character: asking
      // for "a_b" also brings the columns of "axb". Those rows are dropped by comparing the raw
      // UTF-8 name.
      if (call.Raw(3) != tableName) continue;
      t.fields.push_back(OdbcField(call.Text(4).value_or(""), SQLSMALLINT(std::stoi(call.Text(5).value_or("0"))),
                                   SQLULEN(std::stoul(call.Text(7).value_or("0")))));
    }
  }
  std::string keyName;
  {
    OdbcCall call(*this);
    call.Check(odbc::SQLPrimaryKeys(call.handle, text(catalog), size(catalog), text(schemaName), size(schemaName),
                              (SQLCHAR *)tableName.c_str(), SQL_NTS));
    std::map<int, std::string> key;  // by the column's place in the key
    while (call.Fetch()) {
      // Sorting by key position makes the order of the rows irrelevant: place 2 "line" followed by
      // place 1 "order" still gives the key order, line.
      key[std::stoi(call.Text(5).value_or("0"))] = call.Text(4).value_or("");
      keyName = call.Text(6).value_or("");
    }
    for (const auto &[place, column] : key) t.key.push_back(column);
  }
  {
    // Each key column of each index, in the order of the index's columns; the table's statistics row is skipped.
    OdbcCall call(*this);
    call.Check(odbc::SQLStatistics(call.handle, text(catalog), size(catalog), text(schemaName), size(schemaName),
                             (SQLCHAR *)tableName.c_str(), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK));
    while (call.Fetch()) {
      std::optional<std::string> name = call.Text(6);
      if (!name || std::stoi(call.Text(7).value_or("0")) == SQL_TABLE_STAT) continue;
      // A change of name starts a new index, so the rows of one index must arrive together, as
      // SQLStatistics orders them. Column 4 says whether duplicates are allowed, hence "0" means
      // unique, and a missing value counts as not unique.
      if (t.indexes.empty() || t.indexes.back().name != *name)
        t.indexes.push_back({*name, !keyName.empty() && *name == keyName, call.Text(4).value_or("1") == "0", {}, {}});
      t.indexes.back().columns.push_back(call.Text(9).value_or(""));
      t.indexes.back().descending.push_back(call.Text(10).value_or("A") == "D");
    }
  }
  // A driver that gives its key no name: the key's index is the unique one over exactly the key's columns.
  if (keyName.empty() && !t.key.empty())
    for (ServerIndex &index : t.indexes)
      if (index.unique && index.columns == t.key) {
        index.primary = true;
        break;
      }
  // Stored only when everything has been read, so a failure in any of the calls leaves no
  // half-described table behind.
  return tables_[upper] = std::move(t);
}

// One table may be held under several names, such as "ORDERS" and "PUBLIC.ORDERS", so every entry
// is compared by the name asked for, the plain name and the qualified name. A plain name drops the
// tables of that name in all schemas; Table reads them again when next asked.
void OdbcServer::ForgetTable(const std::string &name) {
  std::string upper = UpperAscii(name);
  for (auto i = tables_.begin(); i != tables_.end();) {
    std::string plain = UpperAscii(i->second.name), qualified = UpperAscii(i->second.schema.value_or("")) + "." + plain;
    if (i->first == upper || plain == upper || qualified == upper) i = tables_.erase(i);
    else ++i;
  }
}

std::unique_ptr<RowCursor> OdbcServer::OpenTable(const std::string &name, bool readOnly) {
  const OdbcTable &t = Table(name);
  auto c = std::make_unique<RowCursor>();
  c->database = database;
  c->tableName = t.name;
  c->driverType = Name();
  // Without a primary key a row has no lasting name: the cursor holds a copy.
  c->readOnly = readOnly || t.key.empty();
  c->fields = t.fields;
  LayOut(*c);
  for (const ServerIndex &index : t.indexes) AddIndex(*c, index);
  // shared_from_this requires that the server is already owned by a shared_ptr. The store is in
  // place before TakeKeyset is called on the cursor.
  c->store = OdbcRows(shared_from_this(), t);
  TakeKeyset(*c);
  return c;
}

// The tables are collected first and counted afterwards, so the catalogue statement is closed
// before the counts run. Each listed table costs a count(*) of its own, which makes the pattern
// worth giving on a large data source.
void OdbcServer::ListTables(bool systemTables, const std::string &pattern, ListCursor &list) {
  std::vector<OdbcTable> tables;
  {
    OdbcCall call(*this);
    const char *types = systemTables ? "TABLE,VIEW,SYSTEM TABLE" : "TABLE,VIEW";
    call.Check(odbc::SQLTables(call.handle, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR *)types, SQL_NTS));
    while (call.Fetch()) {
      OdbcTable t;
      std::optional<std::string> name = call.Raw(3);
      if (!name || !ExactAnsi(*name, t.name)) continue;  // a name the engine's code page cannot spell
      t.schema = call.Text(2);
      if (pattern.empty() || Matches(pattern.c_str(), t.name.c_str())) tables.push_back(t);
    }
  }
  // Compares bytes, so capitals come before small letters: "Zeta" stands ahead of "alpha".
  std::sort(tables.begin(), tables.end(), [](const OdbcTable &a, const OdbcTable &b) { return a.name < b.name; });
  list.recordSize = sizeof(EngineTableListRecord);
  for (const OdbcTable &t : tables) {
    EngineTableListRecord record{};
    CopyText(record.name, t.name, sizeof record.name);
    OdbcCall count(*this);
    count.Run("SELECT count(*) FROM " + Quoted(t));
    if (count.Fetch()) record.recordCount = int32_t(std::stol(count.Text(1).value_or("0")));
    list.Append(record);
  }
}

// Counts the parameters of all procedures in one pass, then lists the procedures in a second. Both
// passes build their names with fullName, which is what makes the counts match.
void OdbcServer::ListProcedures(ListCursor &list) {
  std::map<std::string, uint16_t> parameters;  // by "schema.name"
  auto fullName = [](const std::optional<std::string> &schema, const std::string &name) {
    return schema && !schema->empty() ? *schema + "." + name : name;
  };
  {
    OdbcCall call(*this);
    call.Check(odbc::SQLProcedureColumns(call.handle, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    while (call.Fetch()) {
      int kind = std::stoi(call.Text(5).value_or("0"));
      // Return values and result set columns are also rows of this answer, but are not counted as
      // parameters.
      if (kind == SQL_PARAM_INPUT || kind == SQL_PARAM_INPUT_OUTPUT || kind == SQL_PARAM_OUTPUT)
        ++parameters[fullName(call.Text(2), call.Text(3).value_or(""))];
    }
  }
  list.recordSize = sizeof(EngineProcedureListRecord);
  OdbcCall call(*this);
  call.Check(odbc::SQLProcedures(call.handle, nullptr, 0, nullptr, 0, nullptr, 0));
  while (call.Fetch()) {
    EngineProcedureListRecord record{};
    std::string name = fullName(call.Text(2), call.Text(3).value_or(""));
    CopyText(record.name, name, sizeof record.name);
    // A procedure without counted parameters has no entry yet; the lookup creates one holding 0.
    record.parameters = parameters[name];
    // Anything not reported as a function, including an unknown or missing type, is listed as kind
    // 1.
    record.kind = std::stoi(call.Text(8).value_or("0")) == SQL_PT_FUNCTION ? 2 : 1;
    list.Append(record);
  }
}
