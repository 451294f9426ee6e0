// The PostgreSQL server driver: connecting, running statements while the
// host may cancel them, the server's failures, transactions, the table
// catalogue and what each table's columns and key are.
#include "platform/engine/src/sql/pg_server.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/statement.h"

namespace {

// Holds one libpq connection and runs statements over it. ConnectPg merges the settings and the
// constructor connects; Exec, ExecPrepared and PrepareNamed send a statement and leave the rest to
// Wait, which lets the host cancel, collects the results and passes a failure to Fail to be thrown
// as an EngineError. The catalogue methods are built on Exec: Table keeps what it learns in
// tables_ until ForgetTable drops it, and OpenTable makes cursors from that. The connection
// carries one statement at a time, so its results must be drained before the next is sent.
constexpr auto kCallbackPeriod = std::chrono::milliseconds(250);
constexpr size_t kPgServerStatementContext = 255;

// libpq ends its messages with a newline, which would otherwise end up inside the engine's own
// texts.
std::string PgServerTrimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Accepts a null result, which Fail passes on when a send failed, and a field that the server did
// not supply; both give an empty string.
std::string Field(const PGresult *r, int code) {
  const char *text = r ? pq::PQresultErrorField(r, code) : nullptr;
  return text ? text : "";
}

// The engine's code of a server failure, by its SQLSTATE.
ENGResult PgServerCodeOf(const std::string &state) {
  // Exact states are tried first, then class 28 by its first two characters, so 28000 and 28P01
  // both become kEngLogonFailed. An empty state, from a failure without a server result, matches
  // none of them and ends as kEngSqlError.
  if (state == "23505") return kEngKeyViolation;
  if (state == "57014") return kEngStatementCancelled;
  if (state == "25006") return kEngTableReadOnly;
  if (state == "42P01") return kEngFileNotFound;
  if (state == "42P07") return kEngTableExists;
  if (state == "42703") return kEngBadField;
  // Lock not available, serialization failure and deadlock: in these three another transaction
  // stood in the way.
  if (state == "55P03" || state == "40001" || state == "40P01") return kEngRecordLocked;
  if (state.compare(0, 2, "28") == 0) return kEngLogonFailed;
  return kEngSqlError;
}

// The server's own number for a SQLSTATE, which the server itself uses for
// its error codes: each of the five characters in six bits, the first
// lowest. It tells every state apart and gives the text back; 0 for a state
// that is not five characters.
int NativeCodeOf(const std::string &state) {
  if (state.size() != 5) return 0;
  int code = 0;
  // For 42P01 the distances from '0' are 4, 2, 32, 0 and 1, which gives 4 + 2 * 64 + 32 * 4096 + 0
  // + 1 * 16777216 = 16908420.
  for (size_t i = 0; i < state.size(); ++i) code |= ((state[i] - '0') & 0x3F) << (6 * i);
  return code;
}

}  // namespace

std::string PgTable::Quoted() const { return QuoteName(schema) + "." + QuoteName(name); }

// libpq takes two parallel arrays, each ended by a null. The pointers borrow from settings and
// from literals, so settings must stay unchanged until the connect call returns.
PgServer::PgServer(ENGHandle database_, const std::vector<std::pair<std::string, std::string>> &settings)
    : database(database_) {
  std::vector<const char *> keys, values;
  for (const auto &[key, value] : settings) {
    keys.push_back(key.c_str());
    values.push_back(value.c_str());
  }
  // Texts travel in the engine's own code page; the server converts them and
  // refuses a character that code page lacks instead of changing it.
  keys.push_back("client_encoding");
  // Added after the alias's settings, because the last of a repeated keyword counts: a
  // client_encoding given there does not replace this one.
  values.push_back("WIN1252");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  connection_ = pq::PQconnectdbParams(keys.data(), values.data(), 0);
  if (!connection_) ::Fail(kEngOutOfMemory);
  if (pq::PQstatus(connection_) != CONNECTION_OK) {
    // The message belongs to the connection and is copied before that is closed. Closing is needed
    // even after a failed connect, and the destructor does not run for a constructor that throws.
    std::string text = PgServerTrimmed(pq::PQerrorMessage(connection_));
    pq::PQfinish(connection_);
    connection_ = nullptr;
    throw EngineError{kEngLogonFailed, {{kContextServerMessage, text}}, {}, {{kEngLogonFailed, 0, text}}};
  }
  // The server's notices go to the SQL trace, not to the program's error output.
  pq::PQsetNoticeProcessor(
      connection_, [](void *self, const char *text) { static_cast<PgServer *>(self)->Trace(kTraceServerMessage, PgServerTrimmed(text)); },
      this);
  // Dates travel as text, so their form is fixed as year-month-day, whatever the server's own
  // default is.
  Exec("SET DateStyle = 'ISO, YMD'");
  Trace(kTraceConnection, std::string("Connected to database ") + pq::PQdb(connection_) + ", server version " +
                              std::to_string(pq::PQserverVersion(connection_)) + ".");
}

PgServer::~PgServer() { pq::PQfinish(connection_); }

// Takes the options that carry a value from conninfo, but user and password from the arguments:
// with "host=db user=a" and user b the connection is made as b. An empty user or password is left
// out, and libpq's own defaults then apply. The fallback application name counts only if the
// settings give no application_name.
std::shared_ptr<ServerDriver> ConnectPg(ENGHandle database, const std::string &conninfo, const std::string &user,
                                        const std::string &password) {
  char *error = nullptr;
  PQconninfoOption *options = pq::PQconninfoParse(conninfo.c_str(), &error);
  if (!options) {
    // libpq leaves the error text null when it ran out of memory while parsing.
    std::string text = error ? PgServerTrimmed(error) : "out of memory";
    pq::PQfreemem(error);
    FailWith(kEngNotApplicable, kContextServerMessage, text, "The alias's CONNINFO setting cannot be read.");
  }
  std::vector<std::pair<std::string, std::string>> settings;
  for (PQconninfoOption *o = options; o->keyword; ++o)
    if (o->val && std::strcmp(o->keyword, "user") != 0 && std::strcmp(o->keyword, "password") != 0)
      settings.emplace_back(o->keyword, o->val);
  // Freed after the loop has copied the keywords and values into strings of its own.
  pq::PQconninfoFree(options);
  if (!user.empty()) settings.emplace_back("user", user);
  if (!password.empty()) settings.emplace_back("password", password);
  settings.emplace_back("fallback_application_name", "velmora");
  return std::make_shared<PgServer>(database, settings);
}

// Does not return. Without a result, as when a send failed, the state is empty and the message
// comes from the connection. Otherwise the cause is put together as "state: message (detail)",
// with the parts that are empty left out together with their punctuation.
void PgServer::Fail(const PGresult *result, const std::string &statement) {
  std::string state = Field(result, PG_DIAG_SQLSTATE);
  std::string message = Field(result, PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = PgServerTrimmed(pq::PQerrorMessage(connection_));
  std::string detail = Field(result, PG_DIAG_MESSAGE_DETAIL);
  std::map<int, std::string> context{{kContextServerMessage, message},
                                     {kContextStatement, statement.substr(0, kPgServerStatementContext)}};
  const int native = NativeCodeOf(state);
  if (native) context[kContextNativeCode] = std::to_string(native);
  std::string cause = (state.empty() ? "" : state + ": ") + message + (detail.empty() ? "" : " (" + detail + ")");
  throw EngineError{PgServerCodeOf(state), context, {}, {{kEngSqlError, native, cause}}};
}

// A parameter without a value goes as a null pointer, which the server takes as NULL and keeps
// apart from an empty string. Parameter types are left to the server to infer, and results are
// asked for as text, the form that PgStore reads.
PgResult PgServer::Exec(const std::string &text, const std::vector<PgValue> &parameters) {
  Trace(kTraceStatement, text);
  std::vector<const char *> values;
  for (const PgValue &p : parameters) values.push_back(p ? p->c_str() : nullptr);
  if (!pq::PQsendQueryParams(connection_, text.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0))
    Fail(nullptr, text);
  return Wait(text);
}

// The text serves the trace and the error context; the server runs what was prepared under the
// name.
PgResult PgServer::ExecPrepared(const std::string &name, const std::string &text,
                                const std::vector<PgValue> &parameters) {
  Trace(kTraceStatement, text);
  std::vector<const char *> values;
  for (const PgValue &p : parameters) values.push_back(p ? p->c_str() : nullptr);
  if (!pq::PQsendQueryPrepared(connection_, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0))
    Fail(nullptr, text);
  return Wait(text);
}

// The result is dropped, but the wait is needed: it makes a syntax error appear here and frees the
// connection for the next statement.
void PgServer::PrepareNamed(const std::string &name, const std::string &text) {
  Trace(kTraceStatement, "PREPARE " + text);
  if (!pq::PQsendPrepare(connection_, name.c_str(), text.c_str(), 0, nullptr)) Fail(nullptr, text);
  Wait(text);
}

// Describes the prepared statement without running it. The column is quoted because PQfnumber
// would fold its case. A column computed by an expression belongs to no table and gives an empty
// string; otherwise the table's name comes back without its schema.
std::string PgServer::Origin(const std::string &name, const std::string &column) {
  PgResult described(pq::PQdescribePrepared(connection_, name.c_str()));
  if (pq::PQresultStatus(described.get()) != PGRES_COMMAND_OK) Fail(described.get(), name);
  int at = pq::PQfnumber(described.get(), ("\"" + column + "\"").c_str());
  if (at < 0) FailWith(kEngBadField, kContextField, column);
  Oid table = pq::PQftable(described.get(), at);
  if (table == InvalidOid) return "";
  PgResult r = Exec("SELECT relname FROM pg_catalog.pg_class WHERE oid = $1::oid", {std::to_string(table)});
  return pq::PQntuples(r.get()) ? pq::PQgetvalue(r.get(), 0, 0) : "";
}

PgResult PgServer::Wait(const std::string &statement) {
  auto last = std::chrono::steady_clock::now();
  bool cancelled = false;
  while (pq::PQisBusy(connection_)) {
    pollfd p{pq::PQsocket(connection_), POLLIN, 0};
    // Wakes on input or after 250 ms, so the host is asked even while the server is silent. If
    // reading fails the loop ends, and PQgetResult below delivers the error.
    if (poll(&p, 1, int(kCallbackPeriod.count())) > 0 && !pq::PQconsumeInput(connection_)) break;
    auto now = std::chrono::steady_clock::now();
    // Input can wake the loop far more often than the period, so the time since the last question
    // is checked as well. Once a cancel has been requested the host is not asked again, and the
    // loop waits for the server to finish.
    if (cancelled || now - last < kCallbackPeriod) continue;
    last = now;
    if (HostStops(kCallbackQueryCancel)) {
      // The server answers the request by failing the statement with 57014.
      cancelled = true;
      PGcancel *cancel = pq::PQgetCancel(connection_);
      char error[256];
      if (cancel) pq::PQcancel(cancel, error, sizeof error);
      pq::PQfreeCancel(cancel);
    }
  }
  // libpq takes no new command until PQgetResult has returned null, so the results are drained
  // even after a failure. The first failure is the one reported; without one the last result is
  // returned. A cancel that reaches the server too late therefore still ends in a normal result.
  PgResult result, failure;
  while (PGresult *r = pq::PQgetResult(connection_)) {
    ExecStatusType status = pq::PQresultStatus(r);
    bool worked = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
    if (!worked && !failure) failure.reset(r);
    else result.reset(r);
  }
  if (failure) Fail(failure.get(), statement);
  if (!result) Fail(nullptr, statement);
  return result;
}

// A number above 2 falls out of the switch and fails before anything is sent to the server.
void PgServer::StartTransaction(uint16_t isolation) {
  // The server has no read-uncommitted level of its own: it reads committed rows.
  switch (isolation) {
    case 0: case 1: return RunTransactionText("BEGIN ISOLATION LEVEL READ COMMITTED");
    case 2: return RunTransactionText("BEGIN ISOLATION LEVEL REPEATABLE READ");
  }
  ::Fail(kEngNotApplicable, "Unknown isolation level.");
}

// current_schema() is NULL when the search path names no existing schema, and that gives an empty
// string.
std::string PgServer::Schema() {
  PgResult r = Exec("SELECT current_schema()");
  return pq::PQntuples(r.get()) && !pq::PQgetisnull(r.get(), 0, 0) ? pq::PQgetvalue(r.get(), 0, 0) : "";
}

// Looks in the cache by the upper-cased name, so "orders" and "public.orders" get separate entries
// for the same table. The reference points into tables_ and holds only until ForgetTable removes
// the entry.
const PgTable &PgServer::Table(const std::string &asked) {
  std::string upper = UpperAscii(asked);
  auto known = tables_.find(upper);
  if (known != tables_.end()) return known->second;
  // "schema.table" or a table of the search path; an exact match of the
  // name's case wins over another spelling.
  size_t dot = asked.find('.');
  std::string schema = dot == std::string::npos ? "" : asked.substr(0, dot);
  std::string name = dot == std::string::npos ? asked : asked.substr(dot + 1);
  // Finds ordinary tables, partitioned tables and views. A given schema is matched without regard
  // to case; without one, the earlier schema of the search path wins between equal spellings.
  PgResult found = Exec(
      "SELECT n.nspname, c.relname, c.oid FROM pg_catalog.pg_class c"
      " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
      " WHERE c.relkind IN ('r', 'p', 'v') AND lower(c.relname) = lower($1)"
      " AND (CASE WHEN $2 = '' THEN n.nspname = ANY (current_schemas(false)) ELSE lower(n.nspname) = lower($2) END)"
      " ORDER BY c.relname = $1 DESC, array_position(current_schemas(false), n.nspname) LIMIT 1",
      {name, schema});
  if (pq::PQntuples(found.get()) == 0) FailWith(kEngFileNotFound, kContextTable, asked);
  PgTable t;
  t.schema = pq::PQgetvalue(found.get(), 0, 0);
  t.name = pq::PQgetvalue(found.get(), 0, 1);
  std::string oid = pq::PQgetvalue(found.get(), 0, 2);
  // System columns such as ctid have numbers below 1, and a dropped column keeps its row in the
  // catalogue, so both are filtered out.
  PgResult columns = Exec(
      "SELECT attname, atttypid, atttypmod FROM pg_catalog.pg_attribute"
      " WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
      {oid});
  for (int i = 0; i < pq::PQntuples(columns.get()); ++i)
    t.fields.push_back(PgField(pq::PQgetvalue(columns.get(), i, 0), uint32_t(std::stoul(pq::PQgetvalue(columns.get(), i, 1))),
                               std::stoi(pq::PQgetvalue(columns.get(), i, 2))));
  // Sorted by place in the key and not in the table: a key declared as (b, a) gives b, then a. A
  // view has no primary key, so key stays empty and OpenTable makes its cursor read-only.
  PgResult key = Exec(
      "SELECT a.attname FROM pg_catalog.pg_index i JOIN pg_catalog.pg_attribute a"
      " ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey)"
      " WHERE i.indrelid = $1::oid AND i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)",
      {oid});
  for (int i = 0; i < pq::PQntuples(key.get()); ++i) t.key.push_back(pq::PQgetvalue(key.get(), i, 0));
  // Each key column of each index in order; an expression has no column name.
  PgResult indexes = Exec(
      "SELECT i.relname, x.indisprimary, x.indisunique, a.attname, (x.indoption[k.n] & 1) = 1"
      " FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid"
      " CROSS JOIN LATERAL generate_series(0, x.indnkeyatts - 1) AS k(n)"
      " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = x.indkey[k.n]"
      " WHERE x.indrelid = $1::oid ORDER BY x.indisprimary DESC, i.relname, k.n",
      {oid});
  // One row comes per index column, sorted so that those of an index stand together; a change of
  // name starts a new entry. An index on (a, b DESC) takes two rows and ends with columns {a, b}
  // and descending {false, true}. An expression adds an empty name, which keeps the two lists
  // equally long.
  for (int i = 0; i < pq::PQntuples(indexes.get()); ++i) {
    std::string name = pq::PQgetvalue(indexes.get(), i, 0);
    if (t.indexes.empty() || t.indexes.back().name != name)
      t.indexes.push_back({name, pq::PQgetvalue(indexes.get(), i, 1)[0] == 't', pq::PQgetvalue(indexes.get(), i, 2)[0] == 't', {}, {}});
    t.indexes.back().columns.push_back(pq::PQgetvalue(indexes.get(), i, 3));
    t.indexes.back().descending.push_back(pq::PQgetvalue(indexes.get(), i, 4)[0] == 't');
  }
  // Stored after the catalogue queries have succeeded, so that a failure midway leaves no partial
  // entry behind.
  return tables_[upper] = std::move(t);
}

// Needed once a table's columns, key or indexes have changed, since Table would go on returning
// the old description. A plain name drops the entries of that name in whichever schema they lie.
void PgServer::ForgetTable(const std::string &name) {
  std::string upper = UpperAscii(name);
  for (auto i = tables_.begin(); i != tables_.end();) {
    // Forgotten under every name it was asked by: plain or schema-qualified.
    std::string plain = UpperAscii(i->second.name), qualified = UpperAscii(i->second.schema) + "." + plain;
    if (i->first == upper || plain == upper || qualified == upper) i = tables_.erase(i);
    else ++i;
  }
}

// The cursor takes copies of the fields and the table's description, so it does not depend on the
// cache entry afterwards. The fields are set before LayOut, and the indexes are added before
// TakeKeyset.
std::unique_ptr<RowCursor> PgServer::OpenTable(const std::string &name, bool readOnly) {
  const PgTable &t = Table(name);
  auto c = std::make_unique<RowCursor>();
  c->store = PgRows(shared_from_this(), t);
  c->database = database;
  c->tableName = t.name;
  c->driverType = Name();
  // Without a primary key a row has no lasting name: ctid moves when a row changes.
  c->readOnly = readOnly || t.key.empty();
  c->fields = t.fields;
  LayOut(*c);
  for (const ServerIndex &index : t.indexes) AddIndex(*c, index);
  TakeKeyset(*c);
  return c;
}

void PgServer::ListTables(bool systemTables, const std::string &pattern, ListCursor &list) {
  std::string like;
  // The wildcards * and ? become % and _, while a %, _ or backslash in the pattern is escaped to
  // stand for itself: ab_c* turns into ab\_c%.
  for (char ch : pattern) {
    if (ch == '%' || ch == '_' || ch == '\\') like += '\\';
    like += ch == '*' ? '%' : ch == '?' ? '_' : ch;
  }
  // An empty pattern lists the tables of the searched schemas without a name test. With
  // systemTables set, the schemas searched implicitly, such as pg_catalog, are included.
  PgResult r = Exec(
      "SELECT n.nspname, c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
      " WHERE c.relkind IN ('r', 'p', 'v') AND n.nspname = ANY (current_schemas($1::boolean))"
      " AND ($2 = '' OR c.relname ILIKE $2) ORDER BY c.relname",
      {systemTables ? "true" : "false", like});
  list.recordSize = sizeof(EngineTableListRecord);
  for (int i = 0; i < pq::PQntuples(r.get()); ++i) {
    EngineTableListRecord record{};
    PgTable t{pq::PQgetvalue(r.get(), i, 0), pq::PQgetvalue(r.get(), i, 1), {}, {}, {}};
    CopyText(record.name, t.name, sizeof record.name);
    // A statement of its own for each table or view listed, so a long list takes many. If one
    // cannot be counted, for want of the right to read it for instance, Exec throws and the
    // listing ends there.
    PgResult count = Exec("SELECT count(*) FROM " + t.Quoted());
    record.recordCount = int32_t(std::stol(pq::PQgetvalue(count.get(), 0, 0)));
    list.Append(record);
  }
}
