// The Query object (script class "Query"): an SQL text run on a database of
// a session, whose result rows its `rowset` holds. `new Query("select *
// from customer")` opens at once. A plain "SELECT * FROM <table>" opens the
// table itself; any other text is prepared and executed as an engine
// statement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CMethodArguments;
struct SessionDatabase;

// Interface 138: the script's properties and methods.
class IQueryProps {
 public:
  virtual int32_t Active(int32_t value, int set) = 0;
  virtual ISupports *Database(ISupports *database, int set) = 0;
  virtual int32_t Handle() = 0;
  virtual ISupports *Parent() = 0;
  virtual ISupports *Rowset() = 0;
  virtual ISupports *Session(ISupports *session, int set) = 0;
  virtual const char *Sql(const char *text, int set) = 0;
  virtual int32_t Unidirectional(int32_t value, int set) = 0;
  virtual int32_t Constrained(int32_t value, int set) = 0;
  virtual int32_t RequestLive(int32_t value, int set) = 0;
  virtual int32_t UpdateWhere(int32_t value, int set) = 0;
  virtual int32_t Prepare(const CMethodArguments &arguments) = 0;
  virtual int32_t Requery(const CMethodArguments &arguments) = 0;

 protected:
  ~IQueryProps() = default;
};

class CXenoQuery : public CSupports, public IQueryProps, public IName {
 public:
  CXenoQuery();
  ~CXenoQuery() override;
  void *GetInterface(int id) override;

  int32_t Active(int32_t value, int set) override;
  ISupports *Database(ISupports *database, int set) override;
  int32_t Handle() override { return static_cast<int32_t>(m_statement); }
  ISupports *Parent() override { return nullptr; }
  ISupports *Rowset() override { return m_rowset; }
  ISupports *Session(ISupports *session, int set) override;
  const char *Sql(const char *text, int set) override;
  int32_t Unidirectional(int32_t value, int set) override;
  int32_t Constrained(int32_t value, int set) override;
  int32_t RequestLive(int32_t value, int set) override;
  int32_t UpdateWhere(int32_t value, int set) override;
  int32_t Prepare(const CMethodArguments &arguments) override;
  int32_t Requery(const CMethodArguments &arguments) override;

  const char *GetObjectName() override { return ""; }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();
  void CreateRowset(ISupports *face);

 private:
  void PrepareStatement();
  void Execute();
  void Close();
  void FreeStatement();
  // An engine failure as the run-time error the query reports for it.
  void RaiseQueryError(uint16_t result);
  // The database the query runs on: a Database object's, or the session's
  // current one.
  void TakeSessionDatabase(int32_t session);

  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_rowset = nullptr;          // counted
  ISupports *m_databaseObject = nullptr;  // counted; null for a session's own database
  ISupports *m_sessionObject = nullptr;   // counted; null for the default session
  std::shared_ptr<SessionDatabase> m_database;
  ENGHandle m_statement = 0;
  std::string m_sql;
  std::string m_shortcutTable;  // the table a plain "SELECT * FROM" names
  int32_t m_active = 0;
  int32_t m_unidirectional = 0;
  int32_t m_constrained = 0;
  int32_t m_requestLive = 1;
  int32_t m_updateWhere = 0;
  uint32_t m_updateMode = 0;
};

// `new Query()` and `new Query(sql)`, one reference for the caller.
ISupports *NewQueryObject(const std::string &sql);

// The table a plain "SELECT * FROM <table>" names (quoted or not), or an
// empty text for any other statement.
std::string PlainTableOfSelect(const std::string &sql);
