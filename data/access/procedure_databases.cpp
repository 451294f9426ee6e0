// A database record of a session behind a stored procedure's declaration,
// and the internal StoredProc query that runs each call of it.
#include "data/access/procedure_databases.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "data/access/query_object.h"
#include "data/engine/work_area_context.h"
#include "foundation/runtime_error.h"
#include "objects/stored_procedure.h"
#include "platform/mfc/supports.h"

namespace {

// Connects procedures declared on a database to the query code that runs them.
// InstallProcedureDatabases registers FindDatabase, which wraps a shared database record and the
// current session number in a CProcedureDatabase. That object checks the session before a call and
// makes a CProcedureCallQuery, which forwards the name, parameters, prepare, execute and output
// steps to a StoredProc object. The wrapper and its queries share the record, so it stays in
// memory while one of them holds it.
constexpr int kProcedureDatabasesDatabaseNotOpenError = 241;

class CProcedureCallQuery : public ISqlQuery {
 public:
  explicit CProcedureCallQuery(std::shared_ptr<SessionDatabase> database)
      : m_face(NewStoredProcObject()), m_query(QueryOf(m_face)) {
    m_query->UseProcedureDatabase(std::move(database));
  }
  ~CProcedureCallQuery() override { m_face->Release(); }
  // A copy would release the same counted face a second time.
  CProcedureCallQuery(const CProcedureCallQuery &) = delete;
  CProcedureCallQuery &operator=(const CProcedureCallQuery &) = delete;

  void SetProcedureName(const std::string &name) override { m_query->SetCallProcedureName(name); }
  void SetParameterCount(int32_t count) override { m_query->SetCallParameterCount(count); }
  void BindParameter(int32_t index, int32_t direction, CVar *cell) override {
    m_query->BindCallParameter(index, direction, cell);
  }
  void Prepare() override { m_query->PrepareCall(); }
  void Execute() override { m_query->ExecuteCall(); }
  void ReadOutputParameters() override { m_query->ReadCallOutputs(); }
  bool KeepOpen() override { return m_query->HoldsRows(); }

 private:
  // Must stay declared before m_query, because members are initialised in declaration order and
  // m_query is obtained from this face.
  ISupports *m_face;  // counted
  CXenoQuery *m_query;
};

class CProcedureDatabase : public IProcedureDatabase {
 public:
  CProcedureDatabase(std::shared_ptr<SessionDatabase> record, int32_t session)
      : m_record(std::move(record)), m_session(session) {}

  bool IsOpen() override { return m_record->handle != 0; }
  std::string Name() override { return m_record->name; }
  void RegisterNativeFunction(CExternFunction *function) override { m_record->procedures.push_back(function); }
  // Removes every entry equal to the function and does nothing when there is none: f, g, f without
  // f leaves g.
  void UnregisterNativeFunction(CExternFunction *function) override {
    auto &list = m_record->procedures;
    list.erase(std::remove(list.begin(), list.end(), function), list.end());
  }
  // A procedure runs only in the session its database belongs to.
  void BeforeProcedureCall() override {
    // m_session is the session that was current when FindDatabase made this object, not one looked
    // up again at the call.
    if (CurrentSession() != m_session) RaiseErrorText(kProcedureDatabasesDatabaseNotOpenError, m_record->name.c_str());
  }
  std::unique_ptr<ISqlQuery> CreateQuery() override { return std::make_unique<CProcedureCallQuery>(m_record); }
  void KeepQuery(std::unique_ptr<ISqlQuery> query) override { m_keptQueries.push_back(std::move(query)); }

 private:
  std::shared_ptr<SessionDatabase> m_record;
  int32_t m_session;
  // Queries handed to KeepQuery live until this object goes. Being declared last, they are
  // destroyed before m_record is let go.
  std::vector<std::unique_ptr<ISqlQuery>> m_keptQueries;
};

std::shared_ptr<IProcedureDatabase> FindDatabase(const std::string &name) {
  CWorkAreaContext &context = CurrentContext();
  // An empty name means the context's current database; either way a missing one ends in the error
  // below.
  SessionDatabase *database = name.empty() ? context.currentDatabase : FindDatabaseByName(context, name);
  std::shared_ptr<SessionDatabase> record = database ? SharedDatabaseRecord(context, database) : nullptr;
  if (!record) {
    RaiseErrorText(kProcedureDatabasesDatabaseNotOpenError, name.c_str());
    return nullptr;
  }
  return std::make_shared<CProcedureDatabase>(std::move(record), CurrentSession());
}

}  // namespace

void InstallProcedureDatabases() { SetProcedureDatabaseFinder(&FindDatabase); }
