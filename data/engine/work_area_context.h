// Sessions and their work-area contexts: each session keeps its own engine
// session, databases, work areas with the selected one, directory and,
// when it asks for it, its own copy of the SET settings. The session table
// holds the sessions by number (0 is the default session); switching saves
// the state of the session left and restores that of the one entered.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/remembered_logins.h"
#include "foundation/runtime_settings.h"
#include "script/vm/work_area_names.h"

class CMerlaDriver;
class CDbSetField;
class ISupports;
class CTransactionLog;

constexpr int kWorkAreaCount = kWorkAreasPerSession;  // 0 to 226 in each session
constexpr uint16_t kCommandAreaCount = 225; // commands use 0 to 224
constexpr uint16_t kScratchWorkArea = 226;  // internal tools open tables here
constexpr uint16_t kNoWorkArea = 0xFFFF;

// Creation flags of a context.
constexpr uint16_t kContextCopiesState = 0x0001;  // starts from the current SET state and directory
constexpr uint16_t kContextFrameFlag = 0x0002;    // queried by the main frame
constexpr uint16_t kContextKeepsState = 0x0008;   // keeps its own SET state and exchanges it on switches

// A database a session opened; the standard (directory) database is entry 0.
// A Database object shares its record with the session's table, so a
// session that closes the database leaves the object a closed record.
class CExternFunction;

struct SessionDatabase {
  std::string name;  // "" for the standard database
  ENGHandle handle = 0;
  bool standard = true;
  std::string driverType;     // the alias's driver, "STANDARD" for directories
  std::string description;    // the alias's path or connection text
  std::string defaultDriver;  // the database's default table driver
  int32_t defaultTableType = 1;
  int32_t serverType = 1;
  int32_t serverLevel = 4;
  uint16_t serverVersion = 0;
  int32_t driverFlagResult = 0;  // 1: a server of kind 4 whose driver's flags have bit 0 clear
  std::vector<CExternFunction *> procedures;  // the stored procedures scripts declared on it
  // The queries open on it, not counted: each takes itself out when it
  // closes, and the session closes them before it closes the database.
  std::vector<ISupports *> openQueries;
};

struct CWorkAreaContext {
  explicit CWorkAreaContext(uint16_t flags);
  ~CWorkAreaContext();

  uint16_t flags;
  int16_t areas[kWorkAreaCount];  // driver slot per area, -1 unused
  uint16_t selectedArea = 0;
  RuntimeSettings setState;       // the session's SET state while it is not current
  std::vector<uint16_t> words;    // the session's list of numbers
  std::vector<std::shared_ptr<SessionDatabase>> databases;
  std::map<std::string, SessionDatabase *> databasesByName;  // upper-case names
  SessionDatabase *currentDatabase = nullptr;
  // Counted: the Database object over entry 0, made by the layer above when
  // the engine session starts and let go of when it ends.
  ISupports *defaultDatabase = nullptr;
  // Counted: the session object the session table holds for this entry
  // (SetSessionObject), released when the entry closes.
  ISupports *sessionObject = nullptr;
  CMerlaDriver *scratchDriver = nullptr;  // made on first need, kept for the session
  int16_t keepValue;              // 0: the session closes when the system switches away
  ENGHandle engineSession = 0;
  int32_t areasInUse = 0;
  std::string directory;
  RememberedLogins logins;  // this session's alone
  // The buffer the engine writes the session's SQL trace records into;
  // allocated when the trace goes on, freed with the session.
  SqlTraceDescriptor sqlTrace;
  std::unique_ptr<CDbSetField> fieldList;  // SET FIELDS, made on first use
  std::unique_ptr<CTransactionLog> transactionLog;  // made at the first BEGIN TRANSACTION
};

// ---- The session table and switching ----
CWorkAreaContext &GetSessionContext(int32_t session);
// The current session's context.
CWorkAreaContext &CurrentContext();
int32_t GetFreeSessionNumber();
// Makes session n with its own context (creation flags), owned by the table.
void CreateSessionContext(int32_t session, uint16_t flags);
// The number of the session whose context it is (0 for one the table does
// not hold).
int32_t ContextSessionNumber(const CWorkAreaContext &context);
// Stores the session object (the table takes a reference) in entry n, in
// place of the one held before; false when entry n is empty, and for entry
// 0, whose object the application holds.
bool SetSessionObject(int32_t session, ISupports *object);
// Makes session n's object with creation flags 10 (frame flag set) or 8:
// it keeps its own SET state and closes when the system switches away from
// it. The object is activated, which makes the session current, and the
// table holds it. Error 107 when it cannot be made.
void CreateSession(int32_t session, bool frameFlag);
bool SessionExists(int32_t session);
// Ends the session: its engine session and its work areas close and the
// object the table held for it is released; never 0.
void CloseSession(int32_t session);
int32_t SwitchSession(int32_t session);
int32_t CurrentSession();
// Where the current session's number is kept (it lives as long as the program).
const int32_t &CurrentSessionNumber();
int32_t SetActiveSession(int32_t session);
int32_t ActiveSession();
void RestoreActiveSession();
// Switches to n and straight back; with dropTransient, when n was already
// current and would close on leaving, ends in session 0 instead.
void VisitSession(int32_t session, bool dropTransient);
// Start-up and shutdown of session 0's context.
void InstallDefaultSessionContext();
void ShutdownDefaultSession();
// Every session but 0 ends and session 0 is made again, empty (the layer's
// start-up and its tests).
void ResetSessionTable();
// Keeps the current SET state as the one a context that copies nothing
// starts from: the start-up takes it once the settings file and the locale
// are read, so such a session starts as the program did, not as the code's
// built-in values.
void KeepNewContextDefaults();

// Session 0's directory, and its current database (error 244 while the
// engine is not started).
const std::string &GetDefaultSessionDirectory();
SessionDatabase *GetDefaultSessionDatabase();
// Creation flag bit 1 (kContextFrameFlag) of the current session's context.
bool GetCurrentSessionFlag1();
// The current session's database of that name (its current database for
// ""); error 244 while the engine is not started, and when none has the
// name, error 241 with it when asked to raise, else null.
SessionDatabase *FindDatabaseContext(const std::string &name, bool raise);
// Opens the alias as a database of the current session (232 with the name
// when it has one of that name) with the login (none: one found as
// database_login.h says) and the "name:value" parameters; the database, or
// null. A refused open (12289) with kOpenDatabaseRaisesRefusal raises 255;
// a cancelled login raises 241 with the name, unless commands are typed at
// the prompt; any other failure raises the engine's error.
constexpr uint32_t kOpenDatabaseRaisesRefusal = 2;
SessionDatabase *OpenDatabaseByName(const std::string &name, const std::string &login,
                                    std::vector<std::string> parameters, uint32_t flags);
// Closes the current session's database of that name (241 when it has
// none); its declared procedures go first, an engine failure is raised.
void CloseDatabaseByName(const std::string &name);
// Closes the current session's work areas and every database but its
// default one; the file navigator is refreshed.
void CloseAllAreasAndDatabases();

// ---- Context operations ----
void SaveSessionState(CWorkAreaContext &context);
void RestoreSessionState(CWorkAreaContext &context, bool directoryChanged);
// Maps the area to the slot (-1 unmaps it) in the context.
void SetAreaSlot(CWorkAreaContext &context, uint16_t area, int16_t slot);
void SetSessionDirectory(CWorkAreaContext &context, const char *directory);
// The database becomes the context's current one (null: its default one).
void SetCurrentDatabase(CWorkAreaContext &context, SessionDatabase *database);
size_t AddDatabase(CWorkAreaContext &context, std::shared_ptr<SessionDatabase> database);
// Enters the database under its (upper-cased) name.
void RegisterDatabaseName(CWorkAreaContext &context, SessionDatabase *database);
// Takes the database out of the session: its entry and its name.
void RemoveDatabase(CWorkAreaContext &context, const SessionDatabase *database);
SessionDatabase *FindDatabaseByName(CWorkAreaContext &context, const std::string &name);
// Deletes the stored procedures declared on the database, as its close
// does.
void DeleteDeclaredProcedures(SessionDatabase &database);
// The session's shared record of one of its databases (null when it is not
// the session's).
std::shared_ptr<SessionDatabase> SharedDatabaseRecord(const CWorkAreaContext &context, const SessionDatabase *database);
// Closes the session's work areas and every database but the default one,
// as a session's deactivation does.
void CloseSessionContents(CWorkAreaContext &context);
// Closes every database but the default one; an engine failure is raised.
void CloseNonDefaultDatabases(CWorkAreaContext &context);
// Engine session property 0x20004 of the current session, and 0x40003 of
// each open database, to the driver-type text.
void SetDefaultTableType(CWorkAreaContext &context, const char *typeName);
// SetDefaultTableType on the current session with the run time's default
// table type ("KORAL", "PARADOX", else "").
void SetDefaultTableTypeFromSetting();
// The session's logon texts (group, user, password), read from and set in
// its engine session.
std::string GetSessionLogonText(const CWorkAreaContext &context, uint32_t property);
uint16_t SetSessionLogonText(const CWorkAreaContext &context, uint32_t property, const char *text);
