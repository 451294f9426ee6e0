// The Database object (script class "Database"): one alias of the engine's
// configuration opened in one session. `new Database()` makes a closed one
// in the default session; `new Database("alias")` opens the alias at once.
// The object shares the session's record of the database, so what the
// table commands open by ":alias:table" and what scripts open here is one
// database list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CConstraintList;

class CAutoDispatch;
class CMethodArguments;
struct SessionDatabase;
struct CWorkAreaContext;

// Interface 102: what the data layer asks of a database.
struct IDatabase {
  // Opens the alias (an empty alias: the session's standard database);
  // 0, 1 when the login was cancelled, else raises.
  virtual uint16_t Open(const std::string &alias, const std::string &login, uint32_t flags) = 0;
  // Closes the database and, with detach, takes it out of its session.
  virtual void Close(int detach) = 0;
  virtual const char *GetName() = 0;
  virtual ENGHandle GetHandle() = 0;
  virtual int32_t IsStandard() = 0;
  virtual int32_t IsSessionDefault() = 0;
  virtual const char *GetDriverTypeText() = 0;
  virtual int32_t GetServerType() = 0;
  virtual int32_t GetServerLevel() = 0;
  virtual uint16_t GetServerVersion() = 0;
  // The session's record of the database.
  virtual std::shared_ptr<SessionDatabase> Record() = 0;
  // Closes every work area of the current session on this database.
  virtual void CloseTables(int notify) = 0;
  // The number of the session the database belongs to.
  virtual int32_t SessionNumber() = 0;

 protected:
  ~IDatabase() = default;
};

// Interface 153: the script's properties.
class IDatabaseProps {
 public:
  virtual int32_t Active(int32_t value, int set) = 0;
  virtual const char *DatabaseName(const char *text, int set) = 0;
  virtual const char *DriverName() = 0;
  virtual int32_t Handle() = 0;
  virtual ISupports *Parent() = 0;
  virtual int32_t CacheLogin(int32_t value, int set) = 0;
  virtual int32_t CacheUpdates(int32_t value, int set) = 0;
  virtual const char *LoginString(const char *text, int set) = 0;
  virtual ISupports *Session(ISupports *session, int set) = 0;
  virtual int32_t IsolationLevel(int32_t value, int set) = 0;
  virtual int32_t CopyTable(const CMethodArguments &arguments) = 0;
  virtual int32_t RenameTable(const CMethodArguments &arguments) = 0;
  virtual int32_t DropTable(const CMethodArguments &arguments) = 0;
  virtual int32_t EmptyTable(const CMethodArguments &arguments) = 0;
  virtual int32_t TableExists(const CMethodArguments &arguments) = 0;

 protected:
  ~IDatabaseProps() = default;
};

class CDatabase : public CSupports, public IDatabase, public IDatabaseProps, public IName {
 public:
  CDatabase();
  ~CDatabase() override;
  void *GetInterface(int id) override;

  uint16_t Open(const std::string &alias, const std::string &login, uint32_t flags) override;
  void Close(int detach) override;
  const char *GetName() override;
  ENGHandle GetHandle() override;
  int32_t IsStandard() override;
  int32_t IsSessionDefault() override;
  const char *GetDriverTypeText() override;
  int32_t GetServerType() override;
  int32_t GetServerLevel() override;
  uint16_t GetServerVersion() override;
  std::shared_ptr<SessionDatabase> Record() override { return m_record; }
  void CloseTables(int notify) override;
  int32_t SessionNumber() override { return m_sessionNumber; }

  int32_t Active(int32_t value, int set) override;
  const char *DatabaseName(const char *text, int set) override;
  const char *DriverName() override;
  int32_t Handle() override { return static_cast<int32_t>(GetHandle()); }
  ISupports *Parent() override { return m_parent; }
  int32_t CacheLogin(int32_t value, int set) override;
  int32_t CacheUpdates(int32_t value, int set) override;
  const char *LoginString(const char *text, int set) override;
  ISupports *Session(ISupports *session, int set) override;
  int32_t IsolationLevel(int32_t value, int set) override;
  int32_t CopyTable(const CMethodArguments &arguments) override;
  int32_t RenameTable(const CMethodArguments &arguments) override;
  int32_t DropTable(const CMethodArguments &arguments) override;
  int32_t EmptyTable(const CMethodArguments &arguments) override;
  int32_t TableExists(const CMethodArguments &arguments) override;

  const char *GetObjectName() override { return ""; }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();

 private:
  CWorkAreaContext *Context();
  void Register();
  // The login to use when none was given: this session's remembered one;
  // empty when the driver needs none. Throws or answers false when a
  // needed login cannot be had.
  bool FindLogin(const std::string &alias, const std::string &driverType, std::string &login);
  // The driver type of a table of this database: by the name's extension on
  // a directory of tables, else by the database's default; none on servers.
  const char *TableDriverType(const std::string &table) const;

  CAutoDispatch *m_wrapper = nullptr;
  std::unique_ptr<CConstraintList> m_constraints;  // made when first asked for
  std::shared_ptr<SessionDatabase> m_record;
  int32_t m_sessionNumber = 0;
  ISupports *m_session = nullptr;  // counted: the Session object given, if any
  ISupports *m_parent = nullptr;   // not counted
  std::string m_databaseName;
  std::string m_loginString;
  std::string m_driverName;
  int32_t m_active = 0;
  int32_t m_cacheLogin = 1;
  int32_t m_cacheUpdates = 0;
  int32_t m_isolationLevel = 1;
};

// `new Database()` and `new Database("alias")`, one reference for the caller.
ISupports *NewDatabaseObject(const std::string &alias);
// The database of a script object (null when it is none).
IDatabase *DatabaseOf(ISupports *object);
