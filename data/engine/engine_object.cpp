// The engine object and the layer's start and stop. A failed engine start
// leaves the layer standing: sessions exist without engine sessions and the
// first table access meets error 244.
#include "data/engine/engine_object.h"
#include "data/engine/field_services.h"
#include "data/engine/array_commands.h"
#include "data/engine/key_range_commands.h"
#include "data/engine/maintenance_commands.h"
#include "data/engine/memo_commands.h"
#include "data/engine/record_commands.h"
#include "data/engine/transfer_commands.h"
#include "data/engine/blob_conversion.h"
#include "data/engine/relation_commands.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/engine/catalog.h"
#include "data/engine/database_layer.h"
#include "data/engine/database_layer_objects.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_binder.h"
#include "data/engine/database_name_calls.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_language_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/engine_settings.h"
#include "data/engine/index_commands.h"
#include "data/engine/index_expression.h"
#include "data/engine/sized_blocks.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/error_presenter.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/settings_store.h"
#include "objects/application_object.h"
#include "platform/win32/kernel/file_management.h"

namespace {

constexpr int kEngineNotInitialisedError = 244;
constexpr int kEngineObjectOutOfMemoryError = 107;
constexpr size_t kDriverTableStart = 227;
constexpr size_t kSharedWorkBufferSize = 3072;
constexpr UINT kWarningStyle = 0x30;  // an exclamation-mark box

// Callback types and the records they use.
constexpr uint32_t kCallbackInputRequest = 3;
constexpr uint32_t kCallbackBatchResult = 6;
constexpr uint32_t kCallbackRestructure = 8;
constexpr uint32_t kCallbackQueryCancel = 20;
constexpr uint32_t kCallbackProgress = 23;
constexpr uint32_t kCallbackLogin = 24;
constexpr uint32_t kCallbackSqlTrace = 27;

CXeno *engineObject = nullptr;
int32_t engineInitialised = 0;
int32_t promptsSuppressed = 0;
int32_t indexCallbacksSuppressed = 0;
int32_t rememberLogin = 1;
std::vector<CMerlaDriver *> driverTable;
std::unique_ptr<uint8_t[]> sharedWorkBuffer;

bool DirectoryExists(const char *directory) {
  const DWORD attributes = GetFileAttributesA(directory);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The engine's start failed for a reason other than a missing library.
void ShowEngineStartWarning(uint16_t result) {
  const UINT title = (result >> 8) == 0x31 ? 31372 : 31373;
  std::string text = result == kEngConfigurationUnreadable ? LoadResString(10252) : GetEngineErrorText(result);
  if (text.empty()) text = LoadResString(31371);
  // What was wrong, and where: the setting and the file that holds it.
  if (const std::string reason = EngineReason(result); !reason.empty()) text += "\n" + reason + ".";
  OrvikMessageBox(nullptr, text, LoadResString(title), kWarningStyle, "", 0);
}

// The database list and the default session's object are taken from the
// application, which then answers neither, and released: the list closes
// the Database objects it holds.
void ReleaseApplicationDatabases() {
  IApplicationDatabases *application = ApplicationDatabases();
  if (!application) return;
  ISupports *list = application->DatabaseList(nullptr, 0);
  ISupports *session = application->DefaultSession(nullptr, 0);
  application->DatabaseList(nullptr, 1);
  application->DefaultSession(nullptr, 1);
  if (list) list->Release();
  if (session) session->Release();
}

}  // namespace

CXeno::CXeno() = default;

CXeno::~CXeno() { FreeBlock(m_conversionBuffer, kFieldConversionSize); }

void *CXeno::GetInterface(int id) {
  return id == IID_IDatabaseEngine ? static_cast<IDatabaseEngine *>(this) : nullptr;
}

void CXeno::Init() {
  EngineEnvironment environment;
  std::memset(&environment, 0, sizeof environment);
  char configuration[260] = {};
  GetProfileText("Corda", "Configfile01", "", configuration, sizeof configuration);
  if (configuration[0]) LocaleAnsiToOem(configuration);
  std::strncpy(environment.configurationFile, configuration, sizeof environment.configurationFile - 1);
  environment.forceLocalInit = 1;
  std::strncpy(environment.languageDriver, LoadResString(31226), 4);
  const uint16_t result = QriInitFn(kEngineInterfaceVersion, &environment);
  if (result != 0 && result != kBinderLibraryNotFound && result != kBinderLibraryLoadFailed &&
      result != kBinderOperationNoLibrary)
    ShowEngineStartWarning(result);
  m_initialised = engineInitialised = result == 0 ? 1 : 0;
  if (!m_initialised) return;
  uint8_t first[64] = {}, second[64] = {};
  for (uint16_t a = 1; a <= 16; ++a)
    for (uint16_t b = 1; b <= 16; ++b) {
      std::memcpy(first + 34, &a, 2);
      std::memcpy(second + 34, &b, 2);
      EngineOrdinal129(0, first, 0, second, 0, 3);
    }
  m_conversionBuffer = static_cast<char *>(AllocBlock(kFieldConversionSize));
  RegisterEngineLanguageCalls(true);
}

void CXeno::Exit() {
  if (!m_initialised) return;
  m_initialised = engineInitialised = 0;
  RegisterEngineLanguageCalls(false);
  QriExit();
  FreeBlock(m_conversionBuffer, kFieldConversionSize);
  m_conversionBuffer = nullptr;
}

void CXeno::RegisterSessionCallbacks() {
  EngineRegisterCallback(0, kCallbackInputRequest, 0, kInputRequestSize, m_inputRequest, CordaCB);
  EngineRegisterCallback(0, kCallbackBatchResult, 0, kBatchResultSize, m_batchResult, CordaCB);
  EngineRegisterCallback(0, kCallbackRestructure, 0, kBatchResultSize, m_batchResult, CordaCB);
  EngineRegisterCallback(0, kCallbackProgress, 1, kProgressSize, m_progress, CordaCB);
  EngineRegisterCallback(0, kCallbackQueryCancel, 0, kQueryCancelSize, m_queryCancel, CordaCB);
  EngineRegisterCallback(0, kCallbackLogin, 0, kLoginSize, m_login, CordaCB);
  // The one registration the engine needs beyond the others: the context of
  // the index-expression callbacks, so the engine need not look it up.
  EngineRegisterCallback(0, kCallbackIndexExpression, reinterpret_cast<uintptr_t>(&m_callbackDriver),
                         sizeof m_callbackDriver, &m_callbackDriver, MerlaIndexExpressionCB);
  RegisterBlobConversion();
}

uint16_t CXeno::StartSession(CWorkAreaContext &context, bool defaultSession) {
  if (!m_initialised) return 0;
  ENGHandle session = 0;
  uint16_t result = 0;
  if (defaultSession) {
    result = EngineGetCurrentSession(&session);
    char directory[kEngineNameLength] = {};
    uint16_t length = 0;
    if (result == 0 && EngineGetProperty(session, kPropSessionNetDirectory, directory, sizeof directory, &length) == 0 &&
        directory[0]) {
      LocaleOemToAnsi(directory);
      if (!DirectoryExists(directory)) EngineSetProperty(session, kPropSessionNetDirectory, 0);
    }
  } else {
    result = EngineStartEngineSession(nullptr, nullptr, &session);
  }
  if (result) return RaiseEngineError(result, true), result;
  auto database = std::make_shared<SessionDatabase>();
  result = Ordinal1073WithCharset(4, "", &database->handle);
  if (result) return RaiseEngineError(result, true), result;
  const ENGHandle databaseHandle = database->handle;
  context.engineSession = session;
  AddDatabase(context, std::move(database));
  context.currentDatabase = context.databases[0].get();
  if (IDatabaseLayerObjects *objects = DatabaseLayerObjects())
    context.defaultDatabase = objects->NewSessionDefaultDatabase(ContextSessionNumber(context));
  if (defaultSession) {
    GetDatabaseDirectoryWithCharset(databaseHandle, context.directory);
  } else {
    const std::string directory = CurrentContext().directory;
    SetSessionDirectory(context, directory.c_str());
  }
  RegisterSessionCallbacks();
  EngineOrdinal79(0);
  const int type = DefaultTableType();
  EngineSetProperty(session, kPropSessionDefaultDriver,
                    reinterpret_cast<uintptr_t>(type == 2 ? "PARADOX" : type == 1 ? "KORAL" : ""));
  if (!defaultSession) {
    // Each session logs on for itself: the default session's network
    // directory is shared, never its user, group or password.
    char netDirectory[kEngineNameLength] = {};
    uint16_t length = 0;
    const ENGHandle defaultEngineSession = GetSessionContext(0).engineSession;
    EngineMakeSessionCurrent(defaultEngineSession);
    EngineGetProperty(defaultEngineSession, kPropSessionNetDirectory, netDirectory, 260, &length);
    EngineMakeSessionCurrent(session);
    EngineSetProperty(session, kPropSessionNetDirectory, reinterpret_cast<uintptr_t>(netDirectory));
  }
  ApplySystemTablePath(context);
  return 0;
}

void CXeno::EndSession(CWorkAreaContext &context, bool defaultSession) {
  if (!m_initialised) return;
  // The session's databases are closed in the engine, not only forgotten:
  // a Database object sharing a record must not keep a handle the engine
  // may give to something else. The standard database (entry 0) goes with
  // its engine session.
  uint16_t failure = 0;
  for (size_t n = 0; n < context.databases.size(); ++n) {
    SessionDatabase *database = context.databases[n].get();
    if (!database || !database->handle) continue;
    DeleteDeclaredProcedures(*database);
    const uint16_t result = n == 0 ? 0 : EngineCloseDatabase(&database->handle);
    if (result && !failure) failure = result;
    database->handle = 0;
  }
  // The session's Database object closes once its record has, so it reads
  // inactive to whoever still holds it, and the session lets go of it.
  if (ISupports *object = std::exchange(context.defaultDatabase, nullptr)) {
    if (IDatabaseLayerObjects *objects = DatabaseLayerObjects()) objects->CloseDatabaseObject(object);
    object->Release();
  }
  context.databases.clear();
  context.databasesByName.clear();
  context.currentDatabase = nullptr;
  if (!defaultSession && context.engineSession) {
    EngineCloseEngineSession(context.engineSession);
    context.engineSession = 0;
  }
  // At the layer's end nothing is left to catch it: the failure stays pending.
  if (failure) ReportEngineError(failure, !defaultSession);
}

void CXeno::SetCallbackDriver(CMerlaDriver *driver, uint16_t operation) {
  m_callbackDriver.operation = operation;
  if (!driver) {
    CWorkAreaContext &context = CurrentContext();
    if (!context.scratchDriver) context.scratchDriver = new CMerlaDriver(kNoWorkArea);
    driver = context.scratchDriver;
    m_callbackDriver.tableName[0] = '\0';
  } else {
    std::strncpy(m_callbackDriver.tableName, driver->GetTableNameBuffer(), sizeof m_callbackDriver.tableName - 1);
  }
  m_callbackDriver.driver = driver;
  m_callbackDriver.workArea = driver->GetWorkArea();
}

void CXeno::SessionNetDirectory(ENGHandle session, char *text, bool set) {
  if (set) {
    EngineSetProperty(session, kPropSessionNetDirectory, reinterpret_cast<uintptr_t>(text));
    return;
  }
  uint16_t length = 0;
  EngineGetProperty(session, kPropSessionNetDirectory, text, kEngineNameLength, &length);
}

int16_t CXeno::SessionLockRetry(uint16_t value, bool set) {
  if (set) RaiseEngineError(EngineOrdinal79(value), true);
  EngineSessionInfo info;
  std::memset(&info, 0, sizeof info);
  EngineOrdinal125(&info);
  int16_t wait = 0;
  std::memcpy(&wait, reinterpret_cast<const uint8_t *>(&info) + 38, 2);
  return wait;
}

void CXeno::SetSqlTrace(ENGHandle session, SqlTraceDescriptor &trace, bool on) {
  ENGHandle previous = 0;
  EngineGetCurrentSession(&previous);
  EngineMakeSessionCurrent(session);
  if (on) {
    if (trace.size == 0) {
      FreeBlock(trace.block, trace.size);
      trace.block = static_cast<uint8_t *>(AllocBlock(kSqlTraceSize));
      trace.size = kSqlTraceSize;
    }
    EngineRegisterCallback(0, kCallbackSqlTrace, 0, trace.size, trace.block, CordaCB);
  } else {
    // Off means off: the engine stops calling back with trace records.
    EngineRegisterCallback(0, kCallbackSqlTrace, 0, 0, nullptr, nullptr);
  }
  EngineMakeSessionCurrent(previous);
}

int32_t CXeno::AddSessionPassword(ENGHandle session, const char *password) {
  // A password longer than the engine's field is refused, never cut.
  if (std::strlen(password) >= kEngineNameLength) return 0;
  ENGHandle previous = 0;
  EngineGetCurrentSession(&previous);
  EngineMakeSessionCurrent(session);
  const uint16_t result = AddPasswordWithCharset(password);
  EngineMakeSessionCurrent(previous);
  return result == 0;
}

int32_t CXeno::RemoveSessionPassword(ENGHandle session, const char *password) {
  ENGHandle previous = 0;
  EngineGetCurrentSession(&previous);
  EngineMakeSessionCurrent(session);
  const uint16_t result = EngineRemovePasswordFromCurrentSession(password);
  EngineMakeSessionCurrent(previous);
  return result == 0;
}

void StartDatabaseLayer() {
  InstallTableCommands();
  InstallIndexCommands();
  InstallRecordCommands();
  InstallTransferCommands();
  InstallTransactionCommands();
  InstallArrayCommands();
  InstallMaintenanceCommands();
  InstallKeyRangeCommands();
  InstallMemoCommands();
  InstallRelationCommands();
  InstallFieldServices();
  InstallTableSettingApplier();
  driverTable.assign(kDriverTableStart, nullptr);
  engineObject = new (std::nothrow) CXeno;
  if (!engineObject) RaiseError(kEngineObjectOutOfMemoryError);
  engineObject->Init();
  ResetSessionTable();
  // The application holds the default session's object and the database
  // list; without an application, or without the floor that makes them,
  // there is nothing to hold or to make.
  IApplicationDatabases *application = ApplicationDatabases();
  IDatabaseLayerObjects *objects = DatabaseLayerObjects();
  if (application && objects) application->DefaultSession(objects->NewDefaultSessionObject(), 1);
  engineObject->StartSession(GetSessionContext(0), true);
  // New tables take the engine's configured block sizes and creation level.
  if (IsEngineInitialised()) ReadTableCreateDefaults();
  InstallDefaultSessionContext();
  sharedWorkBuffer = std::make_unique<uint8_t[]>(kSharedWorkBufferSize);
  if (application && objects) {
    ISupports *list = objects->NewDatabaseList();
    application->DatabaseList(list, 1);
    if (ISupports *database = GetSessionContext(0).defaultDatabase) objects->AddToDatabaseList(list, database);
  }
  char remember[16] = {};
  GetProfileText("Database", "RememberLogin", "1", remember, sizeof remember);
  rememberLogin = std::atoi(remember);
}

void StopDatabaseLayer() {
  // The catalog's table closes first: its slot must not outlive the
  // drivers, or a later start would take another table for the catalog.
  if (GetCatalogDriver())
    CloseCatalog();
  else
    SetCatalogSlot(-1);
  engineInitialised = 0;
  if (!engineObject) return;
  RemoveFieldServices();
  RemoveTableSettingApplier();
  ShutdownDefaultSession();
  ReleaseApplicationDatabases();
  engineObject->EndSession(GetSessionContext(0), true);
  engineObject->Exit();
  engineObject->Release();
  engineObject = nullptr;
  sharedWorkBuffer.reset();
}

IDatabaseEngine *GetEngineInterface() { return engineObject; }

CXeno *GetEngineObject() { return engineObject; }

bool IsEngineInitialised() { return engineInitialised != 0; }

void RequireEngine() {
  if (!engineInitialised) RaiseError(kEngineNotInitialisedError);
}

int32_t &EnginePromptsSuppressed() { return promptsSuppressed; }

int32_t &EngineIndexCallbacksSuppressed() { return indexCallbacksSuppressed; }

int32_t RememberLogin() { return rememberLogin; }

uint16_t RegisterDriver(CMerlaDriver *driver) {
  for (size_t slot = 0; slot < driverTable.size(); ++slot)
    if (!driverTable[slot]) {
      driverTable[slot] = driver;
      return static_cast<uint16_t>(slot);
    }
  driverTable.push_back(driver);
  return static_cast<uint16_t>(driverTable.size() - 1);
}

void UnregisterDriver(uint16_t slot) {
  if (slot < driverTable.size()) driverTable[slot] = nullptr;
}

CMerlaDriver *DriverAt(int16_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= driverTable.size()) return nullptr;
  return driverTable[slot];
}

size_t DriverTableSize() { return driverTable.size(); }

int32_t IsBlobFieldType(const EngineFieldDescriptor *descriptor) {
  if (!descriptor) return 0;
  switch (descriptor->type) {
    case 3:
    case 0x106:
    case 0x107:
    case 0x108:
    case 0x109:
    case 0x10a:
    case 0x203:
    case 0x208:
    case 0x209:
      return 1;
    default:
      return 0;
  }
}
