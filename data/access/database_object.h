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
#include "data/engine/table_names.h"
#include "data/access/companion_position.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CConstraintList;

class CAutoDispatch;
class CMethodArguments;
class CMerlaDriver;
struct SessionDatabase;
struct TableRequest;
struct CWorkAreaContext;

constexpr int kMaxTransactions = 10;

// A table named for a database operation: the name, its table type (1
// Koral, 2 Paradox, 3 other) and the database it belongs to.
struct TableNameRecord {
  std::string name;
  int32_t type = 0;
};

// One table of a database's table list.
struct TableListEntry {
  std::string name;        // with its extension on a directory of tables
  int32_t standard = 0;
  int32_t date = 0;        // a day number; 0x7FFFFFFF when the engine gives none
  int32_t time = 0;
  int32_t size = 0;        // the engine's figure at byte 566 of its record
  int32_t extended = 0;    // with the extended flag: the figure at byte 618
};

// Interface 20: the tables of a database, one at a time. Flags: bit 0 only
// tables of the session's default type, bit 1 system tables, bit 2 the
// extended figures.
class IEnumTableList {
 public:
  virtual bool BeginTableList(uint32_t flags, TableListEntry &entry) = 0;
  virtual bool NextTable(TableListEntry &entry) = 0;

 protected:
  ~IEnumTableList() = default;
};

// What a check of a table's password found (1 yes, 0 no).
struct TablePasswordCheck {
  int32_t opened = 0;
  int32_t protectedTable = 0;
  int32_t accessGranted = 0;
};

// Interface 119: Paradox table passwords, as the table security dialogs
// use them.
class ISecurity {
 public:
  // Whether the table could be tried; the record says whether it is
  // protected and whether the session's passwords open it.
  virtual bool CheckTablePassword(const std::string &table, TablePasswordCheck &check) = 0;
  // Sets the table's password; an empty one removes the protection.
  virtual bool SetTablePassword(const std::string &table, const std::string &password) = 0;

 protected:
  ~ISecurity() = default;
};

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
  virtual int32_t GetDriverFlagResult() = 0;
  // The session's record of the database.
  virtual std::shared_ptr<SessionDatabase> Record() = 0;
  // Closes every work area of the current session on this database.
  virtual void CloseTables(int notify) = 0;
  // The number of the session the database belongs to.
  virtual int32_t SessionNumber() = 0;
  // Table operations on a table-name record; failures are raised, or with
  // raise off recorded as the pending error.
  virtual uint16_t DeleteTable(const TableNameRecord &table, int raise) = 0;
  virtual uint16_t CopyTable(const TableNameRecord &source, const std::string &destination, int overwrite) = 0;
  virtual uint16_t RenameTable(const TableNameRecord &table, const std::string &newName) = 0;
  // Nested transactions, at most kMaxTransactions deep: 0 when none was
  // begun (the stack is full); the result of ending one (4 when none is open).
  virtual uint16_t BeginTransaction(int32_t levelCode) = 0;
  virtual uint16_t Rollback() = 0;
  virtual uint16_t Commit() = 0;
  // Whether the table is there (false when missing); status 2 there, 0
  // missing, 1 missing for a reason worth reporting, 3 locked.
  virtual bool ProbeTable(const TableNameRecord &table, int32_t &status, uint16_t mode, int raise) = 0;
  // The queries bound to the database: a query adds itself (add 1) while
  // it runs on this database object and takes itself out (add 0).
  virtual void RegisterQuery(ISupports *query, int add) = 0;
  // A Paradox table held for the session while its password changes: a
  // failure is left as the pending error and answers false.
  virtual bool ClaimParadoxTable(const std::string &table) = 0;
  virtual uint16_t ReleaseParadoxTable(const std::string &table) = 0;
  // Runs one SQL statement on the database (RunSqlStatement): its answer
  // saved into the table of the answer request, or handed to a work area as
  // the prepare flags ask (the driver answered), or read and closed.
  virtual CMerlaDriver *RunStatement(const std::string &text, const TableRequest *answerRequest, uint32_t flags,
                                     int16_t aliasNameId) = 0;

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
  virtual int32_t PackTable(const CMethodArguments &arguments) = 0;
  virtual int32_t Reindex(const CMethodArguments &arguments) = 0;
  virtual int32_t DropIndex(const CMethodArguments &arguments) = 0;
  virtual int32_t CreateIndex(const CMethodArguments &arguments) = 0;
  virtual int32_t BeginTrans(const CMethodArguments &arguments) = 0;
  virtual int32_t Commit(const CMethodArguments &arguments) = 0;
  virtual int32_t Rollback(const CMethodArguments &arguments) = 0;
  virtual int32_t ExecuteSQL(const CMethodArguments &arguments) = 0;
  virtual int32_t ApplyUpdates(const CMethodArguments &arguments) = 0;
  virtual int32_t AbandonUpdates(const CMethodArguments &arguments) = 0;

 protected:
  ~IDatabaseProps() = default;
};

class CDatabase : public CSupports,
                  public IDatabase,
                  public IDatabaseProps,
                  public IEnumTableList,
                  public ISecurity,
                  public IName {
 public:
  CDatabase();
  // A session's standard database: the session's own record (entry 0 of
  // its context), not registered again.
  struct SessionDefault {};
  CDatabase(SessionDefault, int32_t session, std::shared_ptr<SessionDatabase> record);
  // Closes the database and takes it out of the application's database list.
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
  int32_t GetDriverFlagResult() override;
  uint16_t GetServerVersion() override;
  std::shared_ptr<SessionDatabase> Record() override { return m_record; }
  void CloseTables(int notify) override;
  int32_t SessionNumber() override { return m_sessionNumber; }
  uint16_t DeleteTable(const TableNameRecord &table, int raise) override;
  uint16_t CopyTable(const TableNameRecord &source, const std::string &destination, int overwrite) override;
  uint16_t RenameTable(const TableNameRecord &table, const std::string &newName) override;
  uint16_t BeginTransaction(int32_t levelCode) override;
  uint16_t Rollback() override;
  uint16_t Commit() override;
  bool ProbeTable(const TableNameRecord &table, int32_t &status, uint16_t mode, int raise) override;
  void RegisterQuery(ISupports *query, int add) override;
  bool ClaimParadoxTable(const std::string &table) override;
  uint16_t ReleaseParadoxTable(const std::string &table) override;
  CMerlaDriver *RunStatement(const std::string &text, const TableRequest *answerRequest, uint32_t flags,
                             int16_t aliasNameId) override;
  bool CheckTablePassword(const std::string &table, TablePasswordCheck &check) override;
  bool SetTablePassword(const std::string &table, const std::string &password) override;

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
  int32_t PackTable(const CMethodArguments &arguments) override;
  int32_t Reindex(const CMethodArguments &arguments) override;
  int32_t DropIndex(const CMethodArguments &arguments) override;
  int32_t CreateIndex(const CMethodArguments &arguments) override;
  int32_t BeginTrans(const CMethodArguments &arguments) override;
  int32_t Commit(const CMethodArguments &arguments) override;
  int32_t Rollback(const CMethodArguments &arguments) override;
  int32_t ExecuteSQL(const CMethodArguments &arguments) override;
  int32_t ApplyUpdates(const CMethodArguments &arguments) override;
  int32_t AbandonUpdates(const CMethodArguments &arguments) override;

  bool BeginTableList(uint32_t flags, TableListEntry &entry) override;
  bool NextTable(TableListEntry &entry) override;

  const char *GetObjectName() override { return m_position.MemberName(); }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();

 private:
  // The driver type of a table of this database: by the name's extension on
  // a directory of tables, else by the database's default; none on servers.
  const char *TableDriverType(const std::string &table) const;
  // The table-name record of a script's table name.
  TableNameRecord NameRecord(const std::string &name) const;
  CWorkAreaContext *Context();
  void Register();
  // Runs an operation on the table opened alone for exclusive use.
  template <typename Operation>
  void WithWholeTable(const std::string &name, Operation operation);
  const char *TableDriverTypeOf(int32_t type) const;
  // After a rollback: the work areas on this database read their records again.
  void MarkAreasUnread();
  void WritePendingRecords();
  std::vector<CMerlaDriver *> AreasOnDatabase();
  // Each bound query's rowset's cached-update operation.
  void ForEachCachingRowset(int32_t how);

  CAutoDispatch *m_wrapper = nullptr;
  // Not counted: the script object, kept past the moment it lets go of this
  // object (which clears m_wrapper), to find this object's entry in the
  // application's database list.
  ISupports *m_face = nullptr;
  bool m_sessionDefault = false;
  CCompanionPositionObject m_position;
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
  std::vector<ENGHandle> m_transactions;  // innermost last
  std::vector<ISupports *> m_queries;     // bound queries, not counted: each holds this database
  ENGHandle m_tableList = 0;
  uint32_t m_tableListFlags = 0;
};

// The driver type of a table of a database: by the name's extension on a
// directory of tables, else by the database's default; none on servers.
const char *TableDriverTypeFor(const SessionDatabase &database, const std::string &table);
// The table type of a name on a database (the extension's on a directory of
// tables, else the database's default).
int32_t TableTypeFor(const SessionDatabase &database, const std::string &table);

// A table name in the database's character set; a failed conversion is
// raised.
std::string EngineTableName(ENGHandle database, const std::string &name);

// The open request of a table of the database.
TableRequest TableRequestOn(SessionDatabase &database, const TableNameRecord &table);

// `new Database()` and `new Database("alias")`, one reference for the caller.
ISupports *NewDatabaseObject(const std::string &alias);
// Session n's standard database (entry 0 of its context, open) as a Database
// object over the session's own record, one reference for the caller. Its
// `active`, `loginString`, `session`, `parent` and `databaseName` are
// read-only to scripts: the database is the session's.
ISupports *NewSessionDefaultDatabase(int32_t session);
// The database of a script object (null when it is none).
IDatabase *DatabaseOf(ISupports *object);
