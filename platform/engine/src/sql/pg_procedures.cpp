// Stored procedures and functions of a PostgreSQL alias: their list, their
// parameters, and calls whose input values are read from the caller's
// value record at each run and whose output values are written back there.
#include <cstring>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/pg_server.h"

namespace {

// Looks a routine up in the server's catalogue, builds the SQL text that calls it, and moves
// values between the caller's record and the server. Lookup turns a name into a PgProcedure, which
// ListParameters lists and PrepareProcedure hands to a PgCall. The PgCall constructor fixes the
// text and the argument numbers behind its markers; Execute then reads the inputs, runs the text,
// and either returns a cursor or writes the outputs back. Arguments are numbered from 1 with a
// plain result left out, and descriptors are found by that number. The value record is held as a
// bare pointer, so it must outlive the last Execute.
struct PgArgument {
  std::string name;
  uint32_t kind = kIn;
  uint32_t type = 0;
};

struct PgProcedure {
  std::string schema, name;
  bool procedure = false;  // CALL; else a function used as a table
  bool returnsSet = false;
  std::vector<PgArgument> arguments;  // a function's plain result first (kind 4)
  std::string Quoted() const { return QuoteName(schema) + "." + QuoteName(name); }
};

// A column of RETURNS TABLE ("t") counts as an output like "o"; a letter not tested here falls
// through to an input.
uint32_t KindOfMode(const std::string &mode) {
  if (mode == "o" || mode == "t") return kOut;
  if (mode == "b") return kInOut;
  return kIn;  // "i", and "v" (variadic)
}

// Splits the name at its first dot, so "sales.total" gives schema sales and name total; without a
// dot the schemas of the search path are searched. Case is ignored in the match, but an exact
// spelling sorts first, then the earlier schema. Among overloads that still tie the lowest oid
// wins, as one row is kept.
PgProcedure Lookup(PgServer &server, const std::string &asked) {
  size_t dot = asked.find('.');
  std::string schema = dot == std::string::npos ? "" : asked.substr(0, dot);
  std::string name = dot == std::string::npos ? asked : asked.substr(dot + 1);
  PgResult found = server.Exec(
      "SELECT p.oid, n.nspname, p.proname, p.prokind, p.proretset,"
      " CASE WHEN p.prokind = 'f' AND p.proallargtypes IS NULL"
      " AND p.prorettype NOT IN ('void'::regtype::oid, 'record'::regtype::oid) THEN p.prorettype ELSE 0 END"
      " FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace"
      " WHERE p.prokind IN ('f', 'p') AND lower(p.proname) = lower($1)"
      " AND (CASE WHEN $2 = '' THEN n.nspname = ANY (current_schemas(false)) ELSE lower(n.nspname) = lower($2) END)"
      " ORDER BY p.proname = $1 DESC, array_position(current_schemas(false), n.nspname), p.oid LIMIT 1",
      {name, schema});
  if (pq::PQntuples(found.get()) == 0) FailWith(kEngFileNotFound, kContextObject, asked, "No such stored procedure.");
  const PGresult *r = found.get();
  PgProcedure p;
  p.schema = pq::PQgetvalue(r, 0, 1);
  p.name = pq::PQgetvalue(r, 0, 2);
  p.procedure = std::strcmp(pq::PQgetvalue(r, 0, 3), "p") == 0;
  p.returnsSet = std::strcmp(pq::PQgetvalue(r, 0, 4), "t") == 0;
  // The query gives 0 for a procedure, for void or record, and for a function with output
  // arguments. Those have no plain result, so no kResult entry is added.
  uint32_t result = uint32_t(std::stoul(pq::PQgetvalue(r, 0, 5)));
  if (result) p.arguments.push_back({"", kResult, result});
  // proallargtypes is null when there are inputs only, and proargtypes then stands in for it. The
  // first array counts from 1 and the second from 0, hence i and i - 1. An unnamed argument comes
  // back with an empty name.
  PgResult arguments = server.Exec(
      "SELECT coalesce(p.proargnames[i], ''), coalesce(p.proargmodes[i]::text, 'i'),"
      " coalesce(p.proallargtypes[i], p.proargtypes[i - 1])"
      " FROM pg_catalog.pg_proc p, generate_series(1, coalesce(array_length(p.proallargtypes, 1), p.pronargs)) i"
      " WHERE p.oid = $1::oid ORDER BY i",
      {pq::PQgetvalue(r, 0, 0)});
  for (int i = 0; i < pq::PQntuples(arguments.get()); ++i)
    p.arguments.push_back({pq::PQgetvalue(arguments.get(), i, 0), KindOfMode(pq::PQgetvalue(arguments.get(), i, 1)),
                           uint32_t(std::stoul(pq::PQgetvalue(arguments.get(), i, 2)))});
  return p;
}

class PgCall : public ServerStatement {
 public:
  // Builds the text once, for reuse by later runs. A function with inputs 1 and 3 and output 2
  // gives arguments_ {1, 3} and two markers, $1 and $2; a procedure with the same arguments gives
  // {1, 2, 3} and three markers. The descriptors are copied, while values stays the caller's
  // memory.
  PgCall(std::shared_ptr<PgServer> server, PgProcedure procedure, const EngineProcedureParameter *descriptors,
         uint16_t count, uint8_t *values)
      : server_(std::move(server)), procedure_(std::move(procedure)), descriptors_(descriptors, descriptors + count),
        values_(values) {
    std::vector<std::string> markers;
    size_t number = 0;
    for (const PgArgument &a : procedure_.arguments) {
      if (a.kind == kResult) continue;
      // Counted before the skip below, so that an output left out of the call still uses up its
      // number and later inputs keep theirs.
      ++number;
      // A function takes its input values only; a procedure is given a place for every one.
      if (!procedure_.procedure && a.kind == kOut) continue;
      markers.push_back("$" + std::to_string(markers.size() + 1));
      arguments_.push_back(number);
    }
    std::string list;
    for (const std::string &m : markers) list += (list.empty() ? "" : ", ") + m;
    text_ = procedure_.procedure ? "CALL " + procedure_.Quoted() + "(" + list + ")"
                                 : "SELECT * FROM " + procedure_.Quoted() + "(" + list + ")";
  }

  void Bind(std::vector<SqlParameter>) override {
    Fail(kEngNotApplicable, "A stored procedure's values are read from its value record.");
  }

  // A call's values come from the procedure, not from a table.
  std::string Origin(const std::string &) override { return ""; }

  // Reads the inputs anew on each run. A set-returning function gives its rows as a cursor and
  // leaves the value record alone; otherwise the outputs are taken from the first row and null is
  // returned, also when no row came back.
  std::unique_ptr<RowCursor> Execute(uint32_t) override {
    std::vector<PgValue> parameters;
    for (size_t number : arguments_) parameters.push_back(Input(number));
    PgResult r = server_->Exec(text_, parameters);
    if (procedure_.returnsSet) return PgAnswer(r.get(), server_->database);
    if (pq::PQresultStatus(r.get()) == PGRES_TUPLES_OK && pq::PQntuples(r.get()) > 0) WriteOutputs(r.get());
    return nullptr;
  }

 private:
  // Null when the caller described no argument of that number; Input then sends NULL for it.
  const EngineProcedureParameter *Descriptor(size_t number) const {
    for (const EngineProcedureParameter &d : descriptors_)
      if (d.number == number) return &d;
    return nullptr;
  }

  // The value of an argument: the caller's for inputs, NULL for outputs.
  PgValue Input(size_t number) const {
    const EngineProcedureParameter *d = Descriptor(number);
    if (!d || !values_ || (d->kind != kIn && d->kind != kInOut)) return std::nullopt;
    return PgText(ParameterField(*d), ParameterRecord(*d, values_).data());
  }

  void WriteOutputs(const PGresult *r) {
    if (!values_) return;
    for (const EngineProcedureParameter &d : descriptors_) {
      if (d.kind != kOut && d.kind != kInOut && d.kind != kResult) continue;
      // PQfnumber folds an unquoted name to lower case, so the name is quoted to find a mixed-case
      // output. A plain result is taken by place, as the first column.
      int column = d.kind == kResult ? 0 : pq::PQfnumber(r, ("\"" + std::string(d.name) + "\"").c_str());
      // An output for which the answer has no column is skipped, and nothing is returned to the
      // caller's record for it.
      if (column < 0) continue;
      RowField f = ParameterField(d);
      // Just long enough for the null flag, which PgStore writes at nullOffset: an offset of 8
      // gives 9 bytes.
      std::vector<uint8_t> record(f.nullOffset + 1u, 0);
      bool null = pq::PQgetisnull(r, 0, column);
      PgStore(f, null ? nullptr : pq::PQgetvalue(r, 0, column), pq::PQgetlength(r, 0, column), record.data());
      ReturnParameter(d, record, values_);
    }
  }

  std::shared_ptr<PgServer> server_;
  PgProcedure procedure_;
  std::vector<EngineProcedureParameter> descriptors_;
  uint8_t *values_;
  std::vector<size_t> arguments_;  // the parameter numbers the call's markers take, in order
  std::string text_;
};

}  // namespace

// Counts parameters the way Lookup builds them: the array that includes outputs if there is one,
// else the inputs, plus one for a plain result. A function of two integers returning an integer
// gives 2 + 1 = 3, and one returning void gives 2. Each overload gets a record of its own.
void PgServer::ListProcedures(ListCursor &list) {
  PgResult r = Exec(
      "SELECT n.nspname || '.' || p.proname, coalesce(array_length(p.proallargtypes, 1), p.pronargs)"
      " + (p.prokind = 'f' AND p.proallargtypes IS NULL"
      " AND p.prorettype NOT IN ('void'::regtype::oid, 'record'::regtype::oid))::int,"
      " CASE p.prokind WHEN 'p' THEN 1 ELSE 2 END"
      " FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace"
      " WHERE p.prokind IN ('f', 'p') AND n.nspname = ANY (current_schemas(false)) ORDER BY 1");
  list.recordSize = sizeof(EngineProcedureListRecord);
  for (int i = 0; i < pq::PQntuples(r.get()); ++i) {
    EngineProcedureListRecord record{};
    CopyText(record.name, pq::PQgetvalue(r.get(), i, 0), sizeof record.name);
    record.parameters = uint16_t(std::stoi(pq::PQgetvalue(r.get(), i, 1)));
    record.kind = uint16_t(std::stoi(pq::PQgetvalue(r.get(), i, 2)));
    list.Append(record);
  }
}

// Keeps Lookup's order, so a plain result comes first. The modifier is passed as -1, so a
// character argument gets PgField's default width of 255.
void PgServer::ListParameters(const std::string &name, ListCursor &list) {
  PgProcedure p = Lookup(*this, name);
  list.recordSize = sizeof(EngineProcedureParameter);
  uint16_t number = 0, offset = 0;
  for (const PgArgument &a : p.arguments) {
    EngineProcedureParameter d = NextParameter(a.name, a.kind, PgField(a.name, a.type, -1), number, offset);
    list.Append(d);
  }
}

std::unique_ptr<ServerStatement> PgServer::PrepareProcedure(const std::string &name, uint16_t count,
                                                            const EngineProcedureParameter *descriptors,
                                                            uint8_t *values) {
  // The qualified ::Fail is the engine-wide one; a plain Fail here would name PgServer's own,
  // which takes a server result. A null descriptor pointer is accepted only with a count of 0.
  if (count && !descriptors) ::Fail(kEngNotApplicable);
  // Lookup runs now, so an unknown name fails at preparation and not at the first run. The call
  // shares ownership of the server, which keeps the connection open for it.
  return std::make_unique<PgCall>(shared_from_this(), Lookup(*this, name), descriptors, count, values);
}
