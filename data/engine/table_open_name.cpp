// The table names of the open commands made into open requests: the
// ":database:table" form, the database it names (opened for the session when
// it is not yet), the file dialog for a name that is missing or a pattern,
// the full name of a table file and the question before a table is written
// over. Also the probe whether a table is there.
#include "data/engine/work_areas.h"

#include <string.h>
#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/engine/database_login.h"
#include "data/engine/database_open.h"
#include "data/engine/engine_charset.h"
#include "data/engine/database_layer.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/temporary_callback_driver.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/full_path.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/volume_roots.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

constexpr int kDatabaseOpenError = 232;
constexpr int kDatabaseNotOpenError = 241;
constexpr int kOpenRefusedError = 255;
constexpr uint16_t kLoginCancelled = 1;
constexpr uint16_t kEngineRefused = 12289;
constexpr uint16_t kProbeQuiet = 0x8000;
constexpr uint16_t kProbeOpenFlags = 8;
// Probe results that count as a missing table, the reasons among them, and
// the ones that mean the table is there but cannot be had.
constexpr uint16_t kMissingResults[] = {8715, 8961, 9217, 9986, 9987, 10024, 10039, 10041, 11011};
constexpr uint16_t kReportedMissing[] = {8961, 9217, 9987, 10039, 10041};
constexpr uint16_t kLockedResults[] = {10243, 10245, 11023};

template <size_t N>
bool IsOneOf(uint16_t result, const uint16_t (&list)[N]) {
  for (uint16_t code : list)
    if (code == result) return true;
  return false;
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

SessionDatabase *DefaultDatabase(const CWorkAreaContext &context) {
  return context.databases.empty() ? nullptr : context.databases[0].get();
}

// The session's database of the name, opened with the default parameters
// when the session has none of it yet; null when it cannot be had.
SessionDatabase *NamedDatabase(CWorkAreaContext &context, const std::string &name) {
  if (SessionDatabase *open = FindDatabaseByName(context, name)) return open;
  return OpenDatabaseByName(name, "", {}, 0);
}

// Where the engine resolves a relative table name of the database: its
// directory (for the session's own database the session's directory). A
// server agent never moves the process's directory between its users'
// sessions, so the process's directory is only the last resort.
std::string DatabaseDirectory(const CWorkAreaContext &context, const SessionDatabase *database) {
  std::string directory;
  if (database && database->handle && GetDatabaseDirectoryWithCharset(database->handle, directory) == 0 &&
      !directory.empty())
    return directory;
  return database == nullptr || database == DefaultDatabase(context) ? context.directory : std::string();
}

// The name of a table file of the database after the normaliser, which
// checks it with the caller's flags (never as a name taken as it is) and
// asks before it is written over. A relative name is made full in the
// database's directory first, and a name without an extension takes the
// type's in upper case, the form the engine gives it. When that completion
// is all the normaliser did, the name stays as written: the engine
// completes it to the same file, and the alias, dbf() and the errors show
// the table as the user named it.
std::string NormalizeTableFileName(const CWorkAreaContext &context, const SessionDatabase *database,
                                   const std::string &table, int fileType, uint32_t flags) {
  CFileName given;
  CopyTrimmedFileName(given, table.c_str());
  std::string completed = given.Text();
  if (completed.empty()) return completed;
  if (SkipVolumeRoot(completed.c_str()) == completed.c_str() && !IsSlash(completed.front())) {
    const std::string directory = DatabaseDirectory(context, database);
    if (!directory.empty()) completed = directory + (IsSlash(directory.back()) ? "" : "\\") + completed;
  }
  if (!FindFileExtension(GetFileNamePart(completed.c_str()))) completed += AnsiUpper(GetFileTypeExtension(fileType));
  CFileName normalized;
  NormalizeFileName(normalized, fileType, completed.c_str(), flags & ~kResolveTrimOnly);
  return strcasecmp(normalized.Text(), completed.c_str()) == 0 ? std::string(given.Text()) : normalized.Text();
}

}  // namespace

SessionDatabase *OpenDatabaseByName(const std::string &name, const std::string &login,
                                    std::vector<std::string> parameters, uint32_t flags) {
  CWorkAreaContext &context = CurrentContext();
  if (FindDatabaseByName(context, name)) RaiseErrorText(kDatabaseOpenError, name.c_str());
  const EngineDatabaseDescription description = DescribeDatabaseAlias(name);
  auto database = std::make_shared<SessionDatabase>();
  std::string useLogin = login;
  bool fromRequest = false;
  uint16_t result = 0;
  if (useLogin.empty() &&
      !FindDatabaseLogin(&context, *database, name, description.driverType, -1, parameters, useLogin, fromRequest))
    result = kLoginCancelled;
  // An ODBC source that opened without a login, or one the login prompt
  // opened, is open already.
  else if (!database->handle) {
    if (!useLogin.empty()) AppendLoginEntries(useLogin, parameters);
    result = OpenDatabaseAlias(*database, name, parameters);
    if (fromRequest) explicit_bzero(useLogin.data(), useLogin.size());
  }
  if (result == 0) {
    SessionDatabase *opened = database.get();
    AddDatabase(context, std::move(database));
    return opened;
  }
  if (result == kEngineRefused && (flags & kOpenDatabaseRaisesRefusal)) RaiseError(kOpenRefusedError);
  if (result == kLoginCancelled) {
    // Typed at the prompt, a cancelled login is answer enough.
    if (!(CurrentRuntimeMode().flags[0] & kModeCommandLevel)) RaiseErrorText(kDatabaseNotOpenError, name.c_str());
    return nullptr;
  }
  ReportEngineError(result, true);
  return nullptr;
}

bool ProbeTable(const TableRequest &request, int32_t &status, uint16_t openFlags, bool raise) {
  const SessionDatabase *database = request.database ? request.database : CurrentContext().currentDatabase;
  ENGHandle cursor = 0;
  const uint16_t shareMode = (openFlags & kOpenExclusive) ? 1 : 0;
  const char *driverType =
      !database || database->standard ? (request.tableType == kParadoxTableType ? "PARADOX" : "KORAL") : nullptr;
  TemporaryCallbackDriver keys(request.tableName);
  const uint16_t result = OpenTableCursorWithCharset(database ? database->handle : 0, request.tableName.c_str(),
                                                     driverType, kProbeQuiet, 1, shareMode, 2, &cursor);
  if (cursor) EngineCloseHandle(&cursor);
  const bool missing = IsOneOf(result, kMissingResults) || (result >> 8) == 0x2C;
  status = missing ? 0 : 2;
  if (IsOneOf(result, kReportedMissing)) status = 1;
  if (IsOneOf(result, kLockedResults)) status = 3;
  if (raise && (status == 1 || status == 3)) ReportEngineError(result, true);
  return !missing;
}

int DefaultTableFileType() { return DefaultTableType() == kParadoxTableType ? kParadoxFileType : kKoralFileType; }

bool ParseTableOpenName(const std::string &name, TableRequest &request, int fileType, uint32_t flags,
                        uint32_t titleId) {
  CWorkAreaContext &context = CurrentContext();
  std::string databaseName;
  std::string table;
  SplitDatabaseTableName(name, databaseName, table);
  while (!table.empty() && table.back() == ' ') table.pop_back();
  bool named = !databaseName.empty();
  SessionDatabase *database = named ? NamedDatabase(context, databaseName) : context.currentDatabase;
  if (named && !database) return false;
  request.databaseName = named || !database ? databaseName : database->name;
  auto useDefaultDatabase = [&] {
    database = DefaultDatabase(context);
    request.databaseName = database ? database->name : std::string();
  };
  if (database && !database->standard) {
    if (flags & kTableNameFileOnly)
      useDefaultDatabase();
    else
      request.tableType = kServerTableType;
  }

  const bool pattern = table.empty() || table.find_first_of("*?") != std::string::npos;
  if (pattern) {
    CFileName start;
    MakeFileDialogPattern(start, table.empty() ? "?" : table.c_str(), fileType);
    CFileName chosen;
    if (IsServerAgent()) {
      // Nobody can be asked: nothing is written, and a pattern to read
      // stays the name, which the open then refuses.
      if (flags & kResolveWrite) return false;
      table = start.Text();
    } else if (flags & kResolveWrite) {
      const int style = (flags & kResolveSaveConfirm) ? kFileDialogSaveConfirm : kFileDialogSave;
      if (!RunFileDialog(chosen, start, fileType, titleId, style)) return false;
      request.tableName = chosen.Text();
      request.database = database;
      return true;
    } else {
      if (!RunFileDialog(chosen, start, fileType, titleId, kFileDialogOpen)) return false;
      // The dialog names a table of a database as ":database:table"; a file
      // it chose belongs to the session's default database.
      SplitDatabaseTableName(chosen.Text(), databaseName, table);
      named = !databaseName.empty();
      database = named ? NamedDatabase(context, databaseName) : DefaultDatabase(context);
      if (named && !database) return false;
      request.databaseName = named || !database ? databaseName : database->name;
      if (database && !database->standard) request.tableType = kServerTableType;
    }
  }

  request.tableName = database && !database->standard
                          ? table
                          : NormalizeTableFileName(context, database, table, fileType, flags);
  if (!database || database->standard || !named) {
    const int32_t type = TableTypeFromExtension(request.tableName);
    if (type != kUnknownTableType) request.tableType = type;
    if (request.tableType != kServerTableType && database && !database->standard) useDefaultDatabase();
  }
  request.database = database;

  // A server's table is asked about here; a file's, by the normaliser.
  if ((flags & kResolveWrite) && !pattern && database && !database->standard && GetRuntimeSettings().safety) {
    int32_t status = 0;
    if (ProbeTable(request, status, kProbeOpenFlags, false) && !AskSaveFile(request.tableName, false)) return false;
  }
  return !request.tableName.empty();
}
