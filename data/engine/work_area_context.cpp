// The session table, the contexts it holds and the switching between them.
// Only the main thread switches; the current context is process-wide.
#include "data/engine/work_area_context.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "data/engine/database_layer.h"
#include "data/engine/database_layer_objects.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/sized_blocks.h"
#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_areas.h"
#include "objects/extern_function.h"
#include "foundation/locale.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/startup_switches.h"
#include "platform/mfc/supports.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

constexpr int kWorkAreaContextOutOfMemoryError = 107;
constexpr int kDirectoryMissingError = 210;
constexpr int kDatabaseNotFoundError = 241;

std::vector<std::unique_ptr<CWorkAreaContext>> &SessionTable() {
  static std::vector<std::unique_ptr<CWorkAreaContext>> table;
  return table;
}

int32_t currentSession = 0;
int32_t activeSession = 0;
CWorkAreaContext *currentContext = nullptr;
RuntimeSettings newContextDefaults;

std::string WorkAreaContextUpper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Session 0 exists from the first question on, so the floors below can ask
// for the session directory before the layer starts.
void EnsureDefaultSession() {
  if (!currentContext) ResetSessionTable();
}

// The session number whose context a lookup reaches: n, or 0 for an empty entry.
int32_t ResolvedSession(int32_t session) {
  EnsureDefaultSession();
  auto &table = SessionTable();
  if (session > 0 && session < static_cast<int32_t>(table.size()) && table[session]) return session;
  return 0;
}

// Alias names point at their area's driver slot only while their session is
// current; the name's word holds the slot (-1 none).
void BindAliases(CWorkAreaContext &context, bool bind) {
  for (int16_t slot : context.areas) {
    if (slot < 0) continue;
    CMerlaDriver *driver = GetSlotDriver(slot);
    if (!driver || driver->GetAliasNameIndex() < 0) continue;
    GetNameEntry(driver->GetAliasNameIndex()).word = bind ? slot : static_cast<int16_t>(-1);
  }
}

bool DirectoryExists(const std::string &directory) {
  const DWORD attributes = GetFileAttributesA(directory.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One database of the session closed in the engine and taken out of the
// session; an engine failure is raised once it is out.
void CloseSessionDatabase(CWorkAreaContext &context, std::shared_ptr<SessionDatabase> &database) {
  context.databasesByName.erase(WorkAreaContextUpper(database->name));
  if (context.currentDatabase == database.get()) context.currentDatabase = context.databases[0].get();
  DeleteDeclaredProcedures(*database);
  const uint16_t result = database->handle ? EngineCloseDatabase(&database->handle) : 0;
  database.reset();
  if (result) ReportEngineError(result, true);
}

void CloseContextAreas(CWorkAreaContext &context) {
  // What a transaction left open is taken back while its tables are still there.
  try {
    EndSessionTransactions(context);
  } catch (...) {
    // The session ends all the same; the failure was reported as it happened.
  }
  for (uint16_t area = 0; area < kWorkAreaCount; ++area)
    if (context.areas[area] >= 0) ReleaseSlotDriver(context.areas[area]);
}

// Empties entry n (never 0) and then releases the session object the table
// held for it: that object's own end finds its entry gone and leaves the
// table alone.
void EmptySessionEntry(int32_t session) {
  auto &table = SessionTable();
  ISupports *object = std::exchange(table[session]->sessionObject, nullptr);
  table[session].reset();
  if (object) object->Release();
}

}  // namespace

CWorkAreaContext::CWorkAreaContext(uint16_t creationFlags)
    : flags(creationFlags), keepValue(creationFlags & kContextKeepsState ? 0 : 2) {
  std::fill(std::begin(areas), std::end(areas), static_cast<int16_t>(-1));
  if ((flags & kContextCopiesState) && currentContext) {
    setState = GetRuntimeSettings();
    directory = currentContext->directory;
  } else {
    setState = newContextDefaults;
  }
}

void KeepNewContextDefaults() { newContextDefaults = GetRuntimeSettings(); }

// The scratch driver that stood in for a cleared callback driver goes with
// its session, and so does a Database object no engine session's end let go
// of (the layer had stopped when the session closed).
CWorkAreaContext::~CWorkAreaContext() {
  delete scratchDriver;
  FreeBlock(sqlTrace.block, sqlTrace.size);
  if (defaultDatabase) defaultDatabase->Release();
}

CWorkAreaContext &GetSessionContext(int32_t session) { return *SessionTable()[ResolvedSession(session)]; }

CWorkAreaContext &CurrentContext() {
  EnsureDefaultSession();
  return *currentContext;
}

int32_t GetFreeSessionNumber() {
  auto &table = SessionTable();
  for (size_t n = 1; n < table.size(); ++n)
    if (!table[n]) return static_cast<int32_t>(n);
  return static_cast<int32_t>(std::max<size_t>(table.size(), 1));
}

void CreateSessionContext(int32_t session, uint16_t flags) {
  auto &table = SessionTable();
  if (static_cast<size_t>(session) >= table.size()) table.resize(session + 1);
  table[session] = std::make_unique<CWorkAreaContext>(flags);
}

int32_t ContextSessionNumber(const CWorkAreaContext &context) {
  auto &table = SessionTable();
  for (size_t n = 0; n < table.size(); ++n)
    if (table[n].get() == &context) return static_cast<int32_t>(n);
  return 0;
}

bool SetSessionObject(int32_t session, ISupports *object) {
  auto &table = SessionTable();
  // Entry 0's object, the default session's, is the application's: the
  // layer hands it over at its start and takes it back at its stop.
  if (session <= 0 || session >= static_cast<int32_t>(table.size()) || !table[session]) return false;
  if (object) object->AddRef();
  if (ISupports *held = std::exchange(table[session]->sessionObject, object)) held->Release();
  return true;
}

void CreateSession(int32_t session, bool frameFlag) {
  const uint16_t flags = frameFlag ? kContextKeepsState | kContextFrameFlag : kContextKeepsState;
  // Session objects are the data-access floor's, which every start-up installs.
  IDatabaseLayerObjects *objects = DatabaseLayerObjects();
  ISupports *object = objects ? objects->NewSessionObject(session, flags) : nullptr;
  if (!object) RaiseError(kWorkAreaContextOutOfMemoryError);
  SetSessionObject(session, object);
  object->Release();
}

bool SessionExists(int32_t session) {
  auto &table = SessionTable();
  return session != 0 && session < static_cast<int32_t>(table.size()) && session >= 0 && table[session];
}

void CloseSession(int32_t session) {
  if (!SessionExists(session)) return;
  auto &table = SessionTable();
  if (table[session].get() == currentContext) {
    SwitchSession(0);
    // Leaving a session that keeps no state of its own has closed it.
    if (!SessionExists(session)) return;
  }
  CWorkAreaContext *context = table[session].get();
  // The tables (and a transaction over them) end while their databases are
  // still open.
  CloseContextAreas(*context);
  try {
    if (IDatabaseEngine *engine = GetEngineInterface()) engine->EndSession(*context, false);
  } catch (...) {
    // The session ends all the same (a switch may be ending it); the
    // failure was reported as it happened.
  }
  EmptySessionEntry(session);
  if (activeSession == session) activeSession = 0;
}

int32_t SwitchSession(int32_t session) {
  const int32_t target = ResolvedSession(session);
  CWorkAreaContext *next = SessionTable()[target].get();
  if (next == currentContext) return currentSession;
  const int32_t previous = currentSession;
  CWorkAreaContext *old = &CurrentContext();
  const bool directoryChanged = !EqualsNoCaseLocale(old->directory.c_str(), next->directory.c_str());
  if (old->keepValue > 0) {
    SaveSessionState(*old);
    currentSession = target;
    currentContext = next;
  } else {
    currentSession = target;
    currentContext = next;
    CloseSession(previous);
  }
  RestoreSessionState(*next, directoryChanged);
  return previous;
}

int32_t CurrentSession() { return currentSession; }

const int32_t &CurrentSessionNumber() { return currentSession; }

int32_t SetActiveSession(int32_t session) {
  const int32_t previous = activeSession;
  activeSession = session;
  SwitchSession(session);
  return previous;
}

int32_t ActiveSession() { return activeSession; }

void RestoreActiveSession() { SwitchSession(activeSession); }

void VisitSession(int32_t session, bool dropTransient) {
  const bool wasCurrent = ResolvedSession(session) == currentSession;
  const bool transient = currentContext->keepValue == 0;
  const int32_t previous = SwitchSession(session);
  SwitchSession(dropTransient && wasCurrent && transient ? 0 : previous);
}

void InstallDefaultSessionContext() {
  currentSession = 0;
  currentContext = SessionTable()[0].get();
}

void ShutdownDefaultSession() {
  CWorkAreaContext &context = *SessionTable()[0];
  CloseContextAreas(context);
  CloseNonDefaultDatabases(context);
  std::fill(std::begin(context.areas), std::end(context.areas), static_cast<int16_t>(-1));
}

void ResetSessionTable() {
  auto &table = SessionTable();
  for (size_t n = table.size(); n-- > 1;)
    if (table[n]) {
      CloseContextAreas(*table[n]);
      EmptySessionEntry(static_cast<int32_t>(n));
    }
  if (!table.empty() && table[0]) CloseContextAreas(*table[0]);
  table.clear();
  currentContext = nullptr;
  CreateSessionContext(0, kContextCopiesState);
  currentSession = activeSession = 0;
  currentContext = table[0].get();
}

const std::string &GetDefaultSessionDirectory() { return GetSessionContext(0).directory; }

SessionDatabase *GetDefaultSessionDatabase() {
  RequireEngine();
  return GetSessionContext(0).currentDatabase;
}

bool GetCurrentSessionFlag1() { return (CurrentContext().flags & kContextFrameFlag) != 0; }

SessionDatabase *FindDatabaseContext(const std::string &name, bool raise) {
  RequireEngine();
  CWorkAreaContext &context = CurrentContext();
  SessionDatabase *database = name.empty() ? context.currentDatabase : FindDatabaseByName(context, name);
  if (!database && raise) RaiseErrorText(kDatabaseNotFoundError, name.c_str());
  return database;
}

void CloseDatabaseByName(const std::string &name) {
  CWorkAreaContext &context = CurrentContext();
  const SessionDatabase *named = FindDatabaseContext(name, true);
  for (size_t n = 1; n < context.databases.size(); ++n)
    if (context.databases[n].get() == named) return CloseSessionDatabase(context, context.databases[n]);
  // The default database lives as long as its session.
  RaiseErrorText(kDatabaseNotFoundError, name.c_str());
}

void CloseAllAreasAndDatabases() {
  CloseAllWorkAreas();
  CloseNonDefaultDatabases(CurrentContext());
  RuntimeHost().RefreshNavigator();
}

void SaveSessionState(CWorkAreaContext &context) {
  if (!(context.flags & kContextKeepsState)) return;
  context.setState = GetRuntimeSettings();
  BindAliases(context, false);
}

void RestoreSessionState(CWorkAreaContext &context, bool directoryChanged) {
  if (context.flags & kContextKeepsState) {
    GetRuntimeSettings() = context.setState;
    BindAliases(context, true);
    // A server agent serves many users: it never moves the process's
    // directory under another user's session; paths resolve against the
    // session's directory instead.
    if (directoryChanged && !IsServerAgent() && !context.directory.empty()) {
      if (!DirectoryExists(context.directory)) {
        if (context.engineSession) EngineMakeSessionCurrent(context.engineSession);
        RaiseErrorText(kDirectoryMissingError, context.directory.c_str());
      }
      SetCurrentDirectoryA(context.directory.c_str());
    }
  }
  if (context.engineSession) EngineMakeSessionCurrent(context.engineSession);
}

void SetAreaSlot(CWorkAreaContext &context, uint16_t area, int16_t slot) {
  const bool wasUsed = context.areas[area] >= 0;
  context.areas[area] = slot;
  if (wasUsed && slot < 0) --context.areasInUse;
  if (!wasUsed && slot >= 0) ++context.areasInUse;
}

void SetSessionDirectory(CWorkAreaContext &context, const char *directory) {
  context.directory = directory ? directory : "";
  if (!context.databases.empty() && context.databases[0]->handle)
    SetDatabaseDirectoryWithCharset(context.databases[0]->handle, context.directory.c_str());
}

void SetCurrentDatabase(CWorkAreaContext &context, SessionDatabase *database) {
  context.currentDatabase = database ? database : context.databases.empty() ? nullptr : context.databases[0].get();
}

size_t AddDatabase(CWorkAreaContext &context, std::shared_ptr<SessionDatabase> database) {
  SessionDatabase *added = database.get();
  size_t index = 0;
  while (index < context.databases.size() && context.databases[index]) ++index;
  if (index == context.databases.size())
    context.databases.push_back(std::move(database));
  else
    context.databases[index] = std::move(database);
  if (!added->name.empty()) context.databasesByName[WorkAreaContextUpper(added->name)] = added;
  return index;
}

void RegisterDatabaseName(CWorkAreaContext &context, SessionDatabase *database) {
  if (!database->name.empty()) context.databasesByName[WorkAreaContextUpper(database->name)] = database;
}

void RemoveDatabase(CWorkAreaContext &context, const SessionDatabase *database) {
  for (auto name = context.databasesByName.begin(); name != context.databasesByName.end();)
    name = name->second == database ? context.databasesByName.erase(name) : std::next(name);
  if (context.currentDatabase == database)
    context.currentDatabase = context.databases.empty() ? nullptr : context.databases[0].get();
  for (auto &entry : context.databases)
    if (entry.get() == database) entry.reset();
}

SessionDatabase *FindDatabaseByName(CWorkAreaContext &context, const std::string &name) {
  auto found = context.databasesByName.find(WorkAreaContextUpper(name));
  return found == context.databasesByName.end() ? nullptr : found->second;
}

void DeleteDeclaredProcedures(SessionDatabase &database) {
  // Each deleted function takes itself out of the list.
  while (!database.procedures.empty()) DeleteNativeFunction(database.procedures.back());
}

std::shared_ptr<SessionDatabase> SharedDatabaseRecord(const CWorkAreaContext &context, const SessionDatabase *database) {
  for (const auto &entry : context.databases)
    if (entry && entry.get() == database) return entry;
  return nullptr;
}

void CloseSessionContents(CWorkAreaContext &context) {
  CloseContextAreas(context);  // each driver unmaps its own area
  CloseNonDefaultDatabases(context);
}

void CloseNonDefaultDatabases(CWorkAreaContext &context) {
  for (size_t n = 1; n < context.databases.size(); ++n)
    if (context.databases[n]) CloseSessionDatabase(context, context.databases[n]);
}

void SetDefaultTableType(CWorkAreaContext &context, const char *typeName) {
  ENGHandle session = 0;
  if (EngineGetCurrentSession(&session) == 0)
    EngineSetProperty(session, kPropSessionDefaultDriver, reinterpret_cast<uintptr_t>(typeName));
  for (const auto &database : context.databases)
    if (database && database->handle)
      EngineSetProperty(database->handle, kPropDatabaseDefaultDriver, reinterpret_cast<uintptr_t>(typeName));
}

void SetDefaultTableTypeFromSetting() {
  const char *name = TableTypeName(DefaultTableType());
  SetDefaultTableType(CurrentContext(), name ? name : "");
}

std::string GetSessionLogonText(const CWorkAreaContext &context, uint32_t property) {
  char text[kEngineNameLength] = {};
  uint16_t length = 0;
  if (EngineGetProperty(context.engineSession, property, text, sizeof text, &length) != 0) return {};
  LocaleOemToAnsi(text);
  LocaleAnsiToNative(text);
  return text;
}

uint16_t SetSessionLogonText(const CWorkAreaContext &context, uint32_t property, const char *text) {
  char converted[kEngineNameLength] = {};
  std::strncpy(converted, text, sizeof converted - 1);
  LocaleNativeToAnsi(converted);
  LocaleAnsiToOem(converted);
  return EngineSetProperty(context.engineSession, property, reinterpret_cast<uintptr_t>(converted));
}
