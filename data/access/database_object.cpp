// The Database class: its open by alias with the login (given, remembered
// by the session, or asked for by a server agent's login page), its close,
// which closes the tables opened on it, and its move between sessions.
#include "data/access/database_object.h"

#include <strings.h>

#include <cstring>

#include "data/access/data_property_ids.h"
#include "data/access/database_constraints.h"
#include "data/access/object_array.h"
#include "data/access/query_object.h"
#include "data/access/session_object.h"
#include "data/engine/database_login.h"
#include "data/engine/database_name_calls.h"
#include "data/engine/database_open.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/application_object.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/dispatch_bag.h"
#include "objects/extern_function.h"
#include "objects/member_helpers.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "script/vm/conversions.h"

namespace {

// Raised by DatabaseName and Session when a change is tried while the record still holds an engine
// handle.
constexpr int kChangeWhileOpenError = 39;
constexpr int kNotASessionError = 64;
constexpr int kDatabaseNotOpenError = 241;
// An answer of Open and not an engine result: engine failures are raised inside Open, so a caller
// sees either 0 or this value. Active turns it into kDatabaseNotOpenError.
constexpr uint16_t kLoginCancelled = 1;

}  // namespace

// Starts with a fresh record that is shared with the session through Register, so the session's
// list and this object see the same handle and names.
CDatabase::CDatabase() : m_record(std::make_shared<SessionDatabase>()) {
  m_record->standard = false;
  m_position.SetIconBitmap(kDatabaseIconBitmap);
  Register();
}

// Takes over a record the session already lists, so Register is not called. The active state comes
// from the handle, because the database may have been opened before this object existed.
CDatabase::CDatabase(SessionDefault, int32_t session, std::shared_ptr<SessionDatabase> record)
    : m_sessionDefault(true), m_record(std::move(record)), m_sessionNumber(session) {
  m_position.SetIconBitmap(kDatabaseIconBitmap);
  m_active = m_record->handle != 0;
}

// Close(1) also takes the record out of its session, except for a session's standard database,
// where Close returns before that step. The catch is needed because an exception leaving a
// destructor ends the program. The session is released last, after Close is done with it.
CDatabase::~CDatabase() {
  try {
    Close(1);
  } catch (...) {
    // The engine's failure was reported; the object goes all the same.
  }
  // The list holds script objects: this one's, while it is listed, is alive
  // until it has let go of this object.
  if (IApplicationDatabases *application = ApplicationDatabases())
    if (m_face) RemoveFromDatabaseList(application->DatabaseList(nullptr, 0), m_face);
  if (m_session) m_session->Release();
}

void *CDatabase::GetInterface(int id) {
  switch (id) {
    case IID_IDatabase: return static_cast<IDatabase *>(this);
    case IID_IDatabaseProps: return static_cast<IDatabaseProps *>(this);
    case IID_IEnumTableList: return static_cast<IEnumTableList *>(this);
    case IID_ISecurity: return static_cast<ISecurity *>(this);
    case IID_IName: return static_cast<IName *>(this);
    case IID_CCompanionPositionObject: return static_cast<ICompanionPositionObject *>(&m_position);
    case IID_IConstraint:
      // Made on the first request and kept, so later requests get the same list and share its one
      // running enumeration. The list refers back to this object and is owned by it.
      if (!m_constraints) m_constraints = std::make_unique<CConstraintList>(*this);
      return static_cast<IConstraint *>(m_constraints.get());
    default: return nullptr;
  }
}

CWorkAreaContext *CDatabase::Context() {
  // The condition groups as (number is 0 or the session exists), then the choice. Session 0
  // therefore has a context in every case, while another number answers null once its session has
  // ended, which callers must check.
  return m_sessionNumber == 0 || SessionExists(m_sessionNumber) ? &GetSessionContext(m_sessionNumber) : nullptr;
}

void CDatabase::Register() {
  if (CWorkAreaContext *context = Context()) AddDatabase(*context, m_record);
}

// Opens the standard database for an empty alias, otherwise the alias with a login. Returns 0 on
// success and kLoginCancelled when no login was obtained; other failures are raised. On the alias
// path m_active is left alone, and Active sets it from the handle afterwards.
uint16_t CDatabase::Open(const std::string &alias, const std::string &login, uint32_t) {
  RequireEngine();
  CWorkAreaContext *context = Context();
  if (!context) RaiseErrorText(kDatabaseNotOpenError, alias.c_str());
  // Active does not come here with an empty name, since it then only marks the object active; this
  // path serves direct callers of Open. The record is marked standard only after the engine has
  // answered 0.
  if (alias.empty()) {
    const uint16_t result = Ordinal1073WithCharset(4, "", &m_record->handle);
    if (result) RaiseEngineError(result, true);
    m_record->standard = true;
    m_record->driverType = "STANDARD";
    m_active = 1;
    return 0;
  }
  const EngineDatabaseDescription description = DescribeDatabaseAlias(alias);
  SwitchSession(m_sessionNumber);
  std::string useLogin = login;
  bool fromRequest = false;
  // A login passed in skips the search. Otherwise FindDatabaseLogin fills useLogin and tells
  // through fromRequest whether it came from a web request, which decides below whether it may be
  // remembered.
  if (useLogin.empty()) {
    if (!FindDatabaseLogin(context, *m_record, alias, description.driverType, m_position.GetMemberId(), {},
                           useLogin, fromRequest))
      return kLoginCancelled;
    // Open already: an ODBC source without a login, or the login prompt's.
    if (m_record->handle) {
      if (!useLogin.empty() && m_cacheLogin == 1) context->logins.Remember(alias, useLogin);
      RegisterDatabaseName(*context, m_record.get());
      return 0;
    }
  }
  std::vector<std::string> parameters;
  if (!useLogin.empty()) AppendLoginEntries(useLogin, parameters);
  const uint16_t result = OpenDatabaseAlias(*m_record, alias, parameters);
  // Done before the result is looked at, because a failure leaves the method on the next line. The
  // string keeps its length and holds zero bytes afterwards, so it still counts as non-empty
  // below, and fromRequest is what keeps it out of the remembered logins.
  if (fromRequest) explicit_bzero(useLogin.data(), useLogin.size());
  if (result) RaiseEngineError(result, true);
  // A request's login is its web user's: the next request, perhaps
  // another user's, must log on with its own.
  if (!useLogin.empty() && !fromRequest && m_cacheLogin == 1) context->logins.Remember(alias, useLogin);
  RegisterDatabaseName(*context, m_record.get());
  return 0;
}

// With detach 0 the record stays with its session and the same object can be opened again, as
// Active does. With detach set the session lets go of the record too, which the destructor and
// nobody else here asks for.
void CDatabase::Close(int detach) {
  if (m_tableList) EngineCloseHandle(&m_tableList);
  // A session's standard database stays the session's: its work areas, its
  // directory and the queries on the session's own database use the handle,
  // which the session's end closes with its engine session. The object only
  // lets go of it, so releasing it never closes what the session still uses.
  if (m_sessionDefault) {
    m_active = m_record->handle != 0;
    return;
  }
  CWorkAreaContext *context = Context();
  if (m_record->handle) {
    // Work areas and queries go first, while the handle they use is still valid, then the declared
    // procedures, and the handle last.
    CloseTables(0);
    DeleteDeclaredProcedures(*m_record);
    const uint16_t result = EngineCloseDatabase(&m_record->handle);
    // The handle, not the result, tells whether the database is gone. If the engine kept it open,
    // the transaction list stays as well.
    if (!m_record->handle) m_transactions.clear();  // the engine rolled them back
    // The session must not go on pointing at a closed database, so its current one falls back to
    // entry 0, the standard database. A different current database is left as it is.
    if (context && context->currentDatabase == m_record.get() && !context->databases.empty())
      context->currentDatabase = context->databases[0].get();
    if (result) ReportEngineError(result, true);
  }
  if (detach && context) RemoveDatabase(*context, m_record.get());
  m_active = m_record->handle != 0;
}

void CDatabase::CloseTables(int) {
  // Matched by the engine handle: a folder's tables carry no database name.
  std::vector<uint16_t> areas;
  // Work area numbers are gathered before anything is closed, so the second loop does not depend
  // on driver pointers or on a list that closing changes. The loop over the queries runs on a copy
  // of m_queries for the same reason: deactivating a query may alter the member.
  for (CMerlaDriver *driver : AreasOnDatabase()) areas.push_back(driver->GetWorkArea());
  for (uint16_t area : areas) CloseWorkArea(area);
  // Then the queries on it: none is left active over a handle that goes.
  for (ISupports *query : std::vector<ISupports *>(m_queries)) QueryOf(query)->Active(0, 1);
}

// The name in the record, which can differ from the databaseName text a script has set. The
// pointer holds only until the record's string changes.
const char *CDatabase::GetName() { return m_record->name.c_str(); }
ENGHandle CDatabase::GetHandle() { return m_record->handle; }
int32_t CDatabase::IsStandard() { return m_record->standard; }
const char *CDatabase::GetDriverTypeText() { return m_record->driverType.c_str(); }
int32_t CDatabase::GetServerType() { return m_record->serverType; }
int32_t CDatabase::GetServerLevel() { return m_record->serverLevel; }
uint16_t CDatabase::GetServerVersion() { return m_record->serverVersion; }
int32_t CDatabase::GetDriverFlagResult() { return m_record->driverFlagResult; }

// Decided by the place in the session's list: the record must be entry 0 itself, compared by
// pointer. The m_sessionDefault mark plays no part.
int32_t CDatabase::IsSessionDefault() {
  CWorkAreaContext *context = Context();
  return context && !context->databases.empty() && context->databases[0] == m_record;
}

// Reads the state when set is 0, otherwise opens or closes. Setting true on an open database
// changes nothing. Since a named, closed database is first put to 0 here, an open that raises
// leaves the object inactive.
int32_t CDatabase::Active(int32_t value, int set) {
  // A database its session closed (the session ended) is open no more.
  if (!m_sessionDefault && !m_databaseName.empty() && !m_record->handle) m_active = 0;
  if (!set) return m_active;
  if (value && !m_record->handle) {
    // Without a name there is nothing to open yet, so only the wish is noted. For example, active
    // = true gives m_active 1 with handle 0; setting databaseName to "ORDERS" then finds m_active
    // set and calls Active(1, 1), which opens it.
    if (m_databaseName.empty()) {
      m_active = 1;
      return m_active;
    }
    if (Open(m_databaseName, m_loginString, 0) == kLoginCancelled)
      RaiseErrorText(kDatabaseNotOpenError, m_databaseName.c_str());
    m_active = m_record->handle != 0;
  } else if (!value) {
    Close(0);
    m_active = 0;
  }
  return m_active;
}

const char *CDatabase::DatabaseName(const char *text, int set) {
  if (set) {
    // Tests the handle and not m_active, so that an object marked active before it had a name can
    // still be given one.
    if (m_record->handle) RaiseError(kChangeWhileOpenError);
    m_databaseName = text ? text : "";
    if (m_active) Active(1, 1);
  }
  return m_databaseName.c_str();
}

const char *CDatabase::DriverName() {
  // The standard database answers its default driver, not the "STANDARD" text Open puts in
  // driverType. The member keeps the text alive after the return, until the next call.
  m_driverName = m_record->standard ? m_record->defaultDriver : m_record->driverType;
  return m_driverName.c_str();
}

// Open remembers a login only when this is exactly 1. The value is stored unchanged, so 5 reads
// back as 5 and turns remembering off, unlike CacheUpdates, where 5 becomes 1.
int32_t CDatabase::CacheLogin(int32_t value, int set) {
  if (set) m_cacheLogin = value;
  return m_cacheLogin;
}

int32_t CDatabase::CacheUpdates(int32_t value, int set) {
  if (set) m_cacheUpdates = value != 0;
  return m_cacheUpdates;
}

// An empty text, which null also becomes, makes Open look for a login itself.
const char *CDatabase::LoginString(const char *text, int set) {
  if (set) m_loginString = text ? text : "";
  return m_loginString.c_str();
}

ISupports *CDatabase::Session(ISupports *session, int set) {
  if (set) {
    if (m_record->handle) RaiseError(kChangeWhileOpenError);
    if (!SessionOf(session)) RaiseError(kNotASessionError);
    // Must come before m_sessionNumber changes, because Context() finds the old session by that
    // number. If that session has ended there is no list to leave.
    if (CWorkAreaContext *context = Context()) RemoveDatabase(*context, m_record.get());
    // The new session is held before the old one is released. When the same object is assigned
    // again with one reference, the count goes 1, 2, 1 and never reaches 0.
    session->AddRef();
    if (m_session) m_session->Release();
    m_session = session;
    m_sessionNumber = SessionNumberOf(session);
    Register();
  }
  // Hands out the held pointer without adding a reference.
  return m_session;
}

// Setting the level only stores it and makes no engine call.
int32_t CDatabase::IsolationLevel(int32_t value, int set) {
  if (set) m_isolationLevel = value;
  return m_isolationLevel;
}

// ---- The script class ----
namespace {

// Builds a property row around one IDatabaseProps accessor given as a template argument, so a new
// property needs its accessor and a row listed in databaseProperties.
template <auto Op>
constexpr PropertyDescriptor DatabaseRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IDatabaseProps, Accessor<Op>);
}
PropertyDescriptor activeRow = DatabaseRow<&IDatabaseProps::Active>(kPropIdDatabaseActive, "active", kPropTypeLogical);
PropertyDescriptor nameRow =
    DatabaseRow<&IDatabaseProps::DatabaseName>(kPropIdDatabaseName, "databaseName", kPropTypeText);
PropertyDescriptor driverNameRow = DatabaseRow<&IDatabaseProps::DriverName>(
    kPropIdDatabaseDriverName, "driverName", kPropTypeText, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor handleRow = DatabaseRow<&IDatabaseProps::Handle>(kPropIdDatabaseHandle, "handle", kPropTypeInteger,
                                                                     kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor parentRow = DatabaseRow<&IDatabaseProps::Parent>(kPropIdDatabaseParent, "parent", kPropTypeObject,
                                                                     kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor cacheUpdatesRow =
    DatabaseRow<&IDatabaseProps::CacheUpdates>(kPropIdDatabaseCacheUpdates, "cacheUpdates", kPropTypeLogical);
PropertyDescriptor loginStringRow =
    DatabaseRow<&IDatabaseProps::LoginString>(kPropIdDatabaseLoginString, "loginString", kPropTypeText);
PropertyDescriptor sessionRow =
    DatabaseRow<&IDatabaseProps::Session>(kPropIdDatabaseSession, "session", kPropTypeObject);
PropertyDescriptor isolationLevelRow =
    DatabaseRow<&IDatabaseProps::IsolationLevel>(kPropIdDatabaseIsolationLevel, "isolationLevel", kPropTypeInteger);
// The closing null ends the list and must stay last. CacheLogin has no row here.
PropertyDescriptor *const databaseProperties[] = {
    &ClassNameRow, &activeRow,        &nameRow,    &driverNameRow,     &handleRow, &parentRow,
    &cacheUpdatesRow, &loginStringRow, &sessionRow, &isolationLevelRow, &CompanionLeftRow, &CompanionTopRow, nullptr};

// Turns a member function into a free function taking the object by reference, the form
// VarArgsMethod is given.
template <int32_t (IDatabaseProps::*Op)(const CMethodArguments &)>
int32_t Call(IDatabaseProps &database, const CMethodArguments &arguments) {
  return (database.*Op)(arguments);
}
constexpr int32_t logicalResult[] = {kTypeLogical};
constexpr NativeSignature logicalVarArgs = {1 | kSignatureVarArgs, logicalResult};
// All the methods share one signature with variable arguments and a logical result, so the
// argument types are not described here and are left to each method.
template <int32_t (IDatabaseProps::*Op)(const CMethodArguments &)>
MethodDescriptor TableMethod(const char *name) {
  return {-1, name, IID_IDatabaseProps, VarArgsMethod<IDatabaseProps, int32_t, Call<Op>>(), &logicalVarArgs};
}
MethodDescriptor databaseMethods[] = {
    TableMethod<&IDatabaseProps::CopyTable>("copyTable"),
    TableMethod<&IDatabaseProps::RenameTable>("renameTable"),
    TableMethod<&IDatabaseProps::DropTable>("dropTable"),
    TableMethod<&IDatabaseProps::EmptyTable>("emptyTable"),
    TableMethod<&IDatabaseProps::TableExists>("tableExists"),
    TableMethod<&IDatabaseProps::PackTable>("packTable"),
    TableMethod<&IDatabaseProps::Reindex>("reindex"),
    TableMethod<&IDatabaseProps::DropIndex>("dropIndex"),
    TableMethod<&IDatabaseProps::CreateIndex>("createIndex"),
    TableMethod<&IDatabaseProps::BeginTrans>("beginTrans"),
    TableMethod<&IDatabaseProps::Commit>("commit"),
    TableMethod<&IDatabaseProps::Rollback>("rollback"),
    TableMethod<&IDatabaseProps::ExecuteSQL>("executeSQL"),
    TableMethod<&IDatabaseProps::ApplyUpdates>("applyUpdates"),
    TableMethod<&IDatabaseProps::AbandonUpdates>("abandonUpdates"),
    {0, nullptr, 0, nullptr, nullptr},
};
constexpr int32_t noEvents[] = {kEndOfEvents};
const ClassDescriptor databaseClass = {"Database", databaseProperties, databaseMethods, noEvents};
CDispatchMap *databaseClassMap = nullptr;

// "Database::Database": no argument, or the alias to open at once.
ISupports *NewDatabase(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  std::string text;
  return arguments.OptionalText(text) ? NewDatabaseObject(text) : nullptr;
}

constexpr int32_t constructorTypes[] = {kTypeObject};
const BuiltinDescriptor constructorRecord = {"Database::Database", NativeEntryOf(&NewDatabase),
                                             1 | kBuiltinVarArgs, constructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool databaseClassRegistered = RegisterBuiltinDescriptor(constructorRecord);

ISupports *CDatabase::ScriptObject() {
  // The face is kept as a plain pointer, so that the destructor can find this object's entry in
  // the application's database list. An object that never had a face skips that step.
  m_face = WrapperOf(this, m_wrapper, databaseClass, databaseClassMap);
  return m_face;
}

ISupports *NewDatabaseObject(const std::string &alias) {
  auto *database = new CDatabase;
  ISupports *face = HandOverToFace(*database, database->ScriptObject());
  if (alias.empty()) return face;
  try {
    // The name is set while the object is still inactive, so this call opens nothing and the next
    // one does.
    database->DatabaseName(alias.c_str(), 1);
    database->Active(1, 1);
  } catch (...) {
    // The caller never receives the face when the open fails, so its reference is dropped here
    // before the error goes on.
    face->Release();
    throw;
  }
  return face;
}

ISupports *NewSessionDefaultDatabase(int32_t session) {
  // The engine floor opened the record as the session's entry 0 and keeps it.
  auto *database = new CDatabase(CDatabase::SessionDefault{}, session, GetSessionContext(session).databases.at(0));
  ISupports *face = HandOverToFace(*database, database->ScriptObject());
  // The session owns this database, so scripts may read these members but not rename, close or
  // move it through them.
  for (const char *member : {"active", "loginString", "session", "parent", "databaseName"})
    SetMemberFlags2ByName(face, member, kSlot2ReadOnlyAtRunTime, 1);
  return face;
}

// Callers such as CloseDatabaseObject test the answer for null before using it.
IDatabase *DatabaseOf(ISupports *object) { return GetInterfaceAs<IDatabase>(object, IID_IDatabase); }
