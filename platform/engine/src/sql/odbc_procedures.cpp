// Stored procedures of an ODBC alias: a procedure's parameters from the
// driver's catalogue, and calls through ODBC's call escape whose input
// values are read from the caller's value record at each run and whose
// output values (in/out, out and a function's result) are written back there.
#include <algorithm>
#include <cstring>

#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/odbc_entries.h"
#include "platform/engine/src/sql/odbc_server.h"

namespace {

constexpr size_t kValueRoom = 64;  // the longest text of a number, date or time

struct OdbcParameter {
  std::string name;
  uint32_t kind = kIn;
  RowField field;
};

struct OdbcProcedure {
  std::optional<std::string> schema;
  std::string name;
  std::vector<OdbcParameter> parameters;  // in the call's order, a function's result first
};

uint32_t KindOf(int columnType) {
  switch (columnType) {
    case SQL_PARAM_INPUT: return kIn;
    case SQL_PARAM_INPUT_OUTPUT: return kInOut;
    case SQL_PARAM_OUTPUT: return kOut;
    case SQL_RETURN_VALUE: return kResult;
  }
  return 0;  // a column of rows the procedure gives, no parameter
}

SQLSMALLINT DirectionOf(uint32_t kind) {
  switch (kind) {
    case kInOut: return SQL_PARAM_INPUT_OUTPUT;
    case kOut: case kResult: return SQL_PARAM_OUTPUT;
  }
  return SQL_PARAM_INPUT;
}

// A catalogue pattern naming exactly one name: the pattern characters escaped.
std::string Exactly(const std::string &name, const std::string &escape) {
  if (escape.empty()) return name;
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '%' || escape.find(c) == 0) out += escape;
    out += c;
  }
  return out;
}

// The procedure as the catalogue spells it ("schema.name" or a name of any
// schema; the exact spelling wins over another case), with its parameters.
OdbcProcedure Lookup(OdbcServer &server, const std::string &asked) {
  OdbcProcedure p;
  {
    OdbcCall call(server);
    call.Check(odbc::SQLProcedures(call.handle, nullptr, 0, nullptr, 0, nullptr, 0));
    std::optional<OdbcCatalogueName> found = FindInCatalogue(call, asked);
    if (!found) FailWith(kEngFileNotFound, kContextObject, asked, "No such stored procedure.");
    p.schema = found->schema, p.name = found->name;
  }
  std::string escape = server.Info(SQL_SEARCH_PATTERN_ESCAPE);
  std::optional<std::string> schemaName = p.schema ? std::optional(OdbcWire(*p.schema)) : std::nullopt;
  std::string spelt = OdbcWire(p.name);
  std::string schemaPattern = schemaName ? Exactly(*schemaName, escape) : "";
  std::string namePattern = Exactly(spelt, escape);
  std::vector<std::pair<int, OdbcParameter>> parameters;  // by their place in the call
  OdbcCall call(server);
  call.Check(odbc::SQLProcedureColumns(call.handle, nullptr, 0, p.schema ? (SQLCHAR *)schemaPattern.c_str() : nullptr,
                                 SQLSMALLINT(p.schema ? SQL_NTS : 0), (SQLCHAR *)namePattern.c_str(), SQL_NTS, nullptr,
                                 0));
  while (call.Fetch()) {
    if (call.Raw(3) != spelt || (schemaName && call.Raw(2) != schemaName)) continue;
    uint32_t kind = KindOf(std::stoi(call.Text(5).value_or("0")));
    if (!kind) continue;
    OdbcParameter a;
    a.name = call.Text(4).value_or("");
    a.kind = kind;
    a.field = OdbcField(a.name, SQLSMALLINT(std::stoi(call.Text(6).value_or("0"))),
                        SQLULEN(std::stoul(call.Text(8).value_or("0"))));
    parameters.emplace_back(kind == kResult ? -1 : std::stoi(call.Text(18).value_or("0")), a);
  }
  std::stable_sort(parameters.begin(), parameters.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (auto &[place, a] : parameters) p.parameters.push_back(std::move(a));
  return p;
}

class OdbcProcedureCall : public ServerStatement {
 public:
  OdbcProcedureCall(std::shared_ptr<OdbcServer> server, OdbcProcedure procedure,
                    const EngineProcedureParameter *descriptors, uint16_t count, uint8_t *values)
      : server_(std::move(server)), procedure_(std::move(procedure)), descriptors_(descriptors, descriptors + count),
        values_(values), call_(*server_) {
    std::string markers;
    for (const OdbcParameter &a : procedure_.parameters) {
      if (a.kind == kResult) result_ = true;
      else markers += markers.empty() ? "?" : ", ?";
    }
    name_ = (procedure_.schema && !procedure_.schema->empty() ? server_->Quote(*procedure_.schema) + "." : "") +
            server_->Quote(procedure_.name) + "(" + markers + ")";
    text_ = std::string(result_ ? "{? = call " : "{call ") + name_ + "}";
  }

  void Bind(std::vector<SqlParameter>) override {
    Fail(kEngNotApplicable, "A stored procedure's values are read from its value record.");
  }

  // A call's values come from the procedure, not from a table.
  std::string Origin(const std::string &) override { return ""; }

  std::unique_ptr<RowCursor> Execute(uint32_t) override {
    std::vector<OdbcValue> bound;
    bool outputs = false;
    uint16_t number = 0;
    for (const OdbcParameter &a : procedure_.parameters) {
      const EngineProcedureParameter *d = Descriptor(a.kind == kResult ? 0 : ++number);
      OdbcValue v;
      if (d && values_ && (a.kind == kIn || a.kind == kInOut)) v = OdbcValueOf(ParameterField(*d), ParameterRecord(*d, values_).data());
      v.sqlType = SQLSMALLINT(int32_t(a.field.serverType));
      v.binary = a.field.type == logical::kBytes;
      v.direction = DirectionOf(a.kind);
      v.room = a.field.type == logical::kString ? a.field.width * 3u : v.binary ? a.field.width : kValueRoom;
      outputs = outputs || a.kind != kIn;
      bound.push_back(std::move(v));
    }
    call_.Bind(bound);
    try {
      call_.Run(text_);
    } catch (const EngineError &e) {
      // A driver that turns every call escape into a query (as one of
      // PostgreSQL's does) has the server refuse a procedure as an object of
      // the wrong kind before it runs: the standard CALL statement reaches it.
      bool wrongKind = !e.causes.empty() && e.causes[0].text.rfind("42809:", 0) == 0;
      if (!wrongKind || result_ || text_.rfind("CALL ", 0) == 0) throw;
      text_ = "CALL " + name_;
      call_.Bind(bound);
      call_.Run(text_);
    }
    // Rows of a procedure without output values are its answer; the output
    // values are complete only once every result is read.
    if (!outputs && call_.Columns() > 0) return OdbcAnswer(call_, server_->database);
    while (SQL_SUCCEEDED(odbc::SQLMoreResults(call_.handle))) {
    }
    WriteOutputs();
    return nullptr;
  }

 private:
  const EngineProcedureParameter *Descriptor(size_t number) const {
    for (const EngineProcedureParameter &d : descriptors_)
      if (d.number == number) return &d;
    return nullptr;
  }

  void WriteOutputs() {
    if (!values_) return;
    uint16_t number = 0;
    for (size_t i = 0; i < procedure_.parameters.size(); ++i) {
      const OdbcParameter &a = procedure_.parameters[i];
      const EngineProcedureParameter *d = Descriptor(a.kind == kResult ? 0 : ++number);
      if (!d || a.kind == kIn) continue;
      RowField f = ParameterField(*d);
      std::vector<uint8_t> record(f.nullOffset + 1u, 0);
      OdbcStoreText(f, call_.Output(i, a.name), record.data());
      ReturnParameter(*d, record, values_);
    }
  }

  std::shared_ptr<OdbcServer> server_;
  OdbcProcedure procedure_;
  std::vector<EngineProcedureParameter> descriptors_;
  uint8_t *values_;
  OdbcCall call_;
  std::string name_, text_;
  bool result_ = false;
};

}  // namespace

void OdbcServer::ListParameters(const std::string &procedure, ListCursor &list) {
  OdbcProcedure p = Lookup(*this, procedure);
  list.recordSize = sizeof(EngineProcedureParameter);
  uint16_t number = 0, offset = 0;
  for (const OdbcParameter &a : p.parameters) {
    EngineProcedureParameter d = NextParameter(a.name, a.kind, a.field, number, offset);
    list.Append(d);
  }
}

std::unique_ptr<ServerStatement> OdbcServer::PrepareProcedure(const std::string &procedure, uint16_t count,
                                                              const EngineProcedureParameter *descriptors,
                                                              uint8_t *values) {
  if (count && !descriptors) ::Fail(kEngNotApplicable);
  return std::make_unique<OdbcProcedureCall>(shared_from_this(), Lookup(*this, procedure), descriptors, count, values);
}
