// Opening and closing a table in a table driver: the engine calls in their
// order, the retries of a failed open, what the driver reads back, the alias
// of the work area, and the run-time error a failed open leaves pending.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include <string>
#include <utility>

#include "data/engine/catalog.h"
#include "data/engine/database_layer.h"
#include "data/engine/engine_calls.h"
#include "data/engine/engine_charset.h"
#include "data/engine/database_name_calls.h"
#include "data/engine/field_name_calls.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/field_references.h"
#include "data/engine/login_sources.h"
#include "data/engine/relation_layer.h"
#include "data/engine/retention_layer.h"
#include "data/engine/sized_blocks.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name_manager.h"
#include "foundation/html_writer.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/supports.h"
#include "script/vm/break_check.h"
#include "script/vm/work_area_argument.h"

namespace {

constexpr uint16_t kQuietIndexSelector = 0xFFFF;
constexpr size_t kAliasLength = 32;

bool IsValidAlias(const std::string &name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The password prompt opens only where someone can answer it: never in a
// server agent (its request's login page answers instead) nor while the
// engine's prompts are suppressed.
bool MayPromptForPassword() {
  return !EnginePromptsSuppressed() && !EngineIndexCallbacksSuppressed() && !IsServerAgent() &&
         !GetHtmlWriter().IsServingRequest();
}

std::string TableOpenUpper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsDeviceName(const std::string &reference) {
  std::string base = TableOpenUpper(FileNamePart(reference));
  base = base.substr(0, base.find('.'));
  static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char *device : devices)
    if (base == device) return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

// The run-time error a failed open leaves, by engine result.
void ChooseOpenError(uint16_t result, bool koral, const std::string &table, const std::string &reference,
                     int &number, std::string &text) {
  std::string file;
  const bool haveFile = GetEngineErrorContextText(kContextFile, file);
  number = 45;
  text = EngineMessageWithReason(result);
  switch (result) {
    case kEngMemoFileMissing:
      if (koral && haveFile) number = 337, text = file;
      break;
    case kEngFileNotFound:
    case kEngPathNotFound:
      number = koral ? 30 : 325, text = table;
      break;
    case kEngTableReadOnly:
      number = 287, text = table;
      break;
    case kEngInvalidName:
    case 0x2737:
    case 0x2739:
      number = 320, text = table;
      break;
    case kEngIndexNotFound:
      if (koral && haveFile) number = 338, text = file;
      break;
    case kEngNoRight:
      if (koral) number = 133, text.clear();
      else number = 0;
      break;
    case kEngReservedName:
      number = 231, text = table;
      break;
    case kEngTableBusy:
    case kEngExclusiveImpossible:
    case kEngLockedByAnother:
    case 0x2B32:
      number = IsDeviceName(reference) || IsDatabaseLayerOpenFile(reference.c_str()) ? 231 : 108;
      text = reference;
      // The engine names who holds the table when it knows: this program or another.
      if (const std::string reason = EngineReason(result); number == 108 && !reason.empty())
        text += std::string(":  ") + reason;
      break;
    case 0x2907:
    case 0x2B02:
      number = 165, text = table;
      break;
    default:
      break;
  }
}

}  // namespace

uint16_t CMerlaDriver::OpenTable(TableRequest &request, uint16_t flags, int16_t aliasNameIndex) {
  const bool quiet = flags & kOpenQuiet;
  m_readOnly = m_readOnlyAsked = flags & kOpenReadOnly;
  m_exclusive = (flags & kOpenExclusive) && !(flags & kOpenNeverExclusive);
  m_requestedType = request.tableType;
  m_tableKind = static_cast<int16_t>(request.tableType);
  m_cursorState = 0;
  PendingRuntimeError() = PendingError{};
  m_database = request.database;
  m_standard = !m_database || m_database->standard;
  m_databaseHandle = m_database ? m_database->handle : 0;
  m_tableName = request.tableName;
  if (!(flags & kOpenNoAlias)) BindAlias(aliasNameIndex);

  const uint16_t indexSelector = quiet ? kQuietIndexSelector : 0;
  uint16_t result = OpenCursor(indexSelector, quiet);
  // A positive lock-retry setting is the number of further attempts after a
  // lock conflict; an Esc the user typed ends them.
  const int32_t retries = GetRuntimeSettings().lockRetry;
  for (int32_t retry = 0; (result >> 8) == 0x28 && retry < retries && !IsBreakPending(); ++retry)
    result = OpenCursor(indexSelector, quiet);
  // A password is asked for only where a dialog can show; elsewhere the
  // open fails with the engine's result.
  if (!quiet && result == kEngPasswordRequired && MayPromptForPassword()) {
    char password[kParadoxPasswordSize];
    if (PromptParadoxPassword(password, FileNamePart(m_tableName).c_str()) && AddPasswordWithCharset(password) == 0)
      result = OpenCursor(indexSelector, quiet);
    explicit_bzero(password, sizeof password);
  }
  if (!quiet && (result == kEngCannotOpenForWriting || result == kEngMediumReadOnly)) {
    m_readOnly = true;
    result = OpenCursor(indexSelector, quiet);
  }
  if (result == 0) result = AfterOpenSetup();
  if (result != 0) {
    AbandonOpen();
    if (aliasNameIndex >= 0 || m_aliasNameIndex >= 0) UnbindAlias();
    if (result != kEngEndOfCursor) SetOpenFailure(result);
    return result;
  }
  m_temporary = flags & kOpenTemporary;
  RegisterOpenFiles();
  if (flags & kOpenLanguageWarning) WarnOfLanguageDriver();
  return 0;
}

// The table's files count as in use while it is open, so that file commands
// and the names of new files keep off them: the table, the index file of
// its first index when that is a tag, and a Koral table's memo file.
void CMerlaDriver::RegisterOpenFiles() {
  const std::string reference = FormatTableReference(m_tableName, m_databaseName, m_standard);
  m_registeredFiles.push_back(reference);
  EngineIndexDescription first{};
  if (m_properties.indexes != 0 && GetIndexDescriptionWithCharset(m_cursor, 1, first) == 0 && !IndexTagOf(first).empty())
    m_registeredFiles.push_back(IndexFileOf(first));
  if (m_koral && m_hasBlobFields && !reference.empty())
    m_registeredFiles.push_back(reference.substr(0, reference.size() - 1) + "T");
  for (const std::string &name : m_registeredFiles) GetFileNameManager()->Register(name.c_str(), 0);
}

void CMerlaDriver::ReleaseOpenFiles() {
  for (const std::string &name : m_registeredFiles) GetFileNameManager()->Release(name.c_str());
  m_registeredFiles.clear();
}

void CMerlaDriver::AbandonOpen() {
  RemoveRetentionLayer(*this);
  if (m_cursor) EngineCloseHandle(&m_cursor);
  m_cursor = 0;
  FreeTableState();
  SetClosed(true);
}

uint16_t CMerlaDriver::AttachCursor(ENGHandle cursor, SessionDatabase *database, int16_t aliasNameIndex,
                                    ISupports *owner) {
  m_owner = owner;
  if (m_workArea != kNoWorkArea) SelectWorkArea(m_workArea);
  m_database = database;
  m_standard = !database || database->standard;
  m_databaseHandle = database ? database->handle : 0;
  m_cursor = cursor;
  m_readOnly = m_readOnlyAsked = m_exclusive = false;
  PendingRuntimeError() = PendingError{};
  uint16_t result = EngineGetCursorProperties(m_cursor, &m_properties);
  if (result == 0) {
    if (IsKoralTypeName(m_properties.driverType)) EngineSetProperty(m_cursor, kPropCursorTranslationMode, 0);
    SetClosed(false);
    EngineSetProperty(m_cursor, kPropCursorDeletedVisible, GetRuntimeSettings().hideDeleted ? 0 : 1);
    result = AfterOpenSetup();
  }
  if (result != 0) {
    AbandonOpen();
    ReleaseOwner();
    RecordEngineFailure(result);
    return result;
  }
  // A query's answer has no file: it is named after its work area.
  if (m_queryAnswer) {
    m_tableName = "SQL_" + std::to_string(m_workArea + 1);
    if (aliasNameIndex < 0) m_aliasText = m_tableName;
  }
  if (!m_queryAnswer || aliasNameIndex >= 0) BindAlias(aliasNameIndex);
  if (!m_queryAnswer) RegisterOpenFiles();
  return 0;
}

void CMerlaDriver::ReleaseOwner() {
  if (ISupports *owner = std::exchange(m_owner, nullptr)) owner->Release();
}

void CMerlaDriver::SetOpenFailure(uint16_t result) {
  RecordEngineFailure(result);
  if (PendingRuntimeError().number != 0) return;
  int number = 0;
  std::string text;
  const std::string reference = FormatTableReference(m_tableName, m_databaseName, m_standard);
  ChooseOpenError(result, m_requestedType == kKoralTableType, m_tableName, reference, number, text);
  if (number) PendingRuntimeError() = PendingError{static_cast<uint16_t>(number), text};
}

uint16_t CMerlaDriver::OpenCursor(uint16_t indexSelector, bool quiet) {
  CHourGlass hourglass;  // an open may read a large index or wait on a network share
  SetClosed(true);
  const uint16_t openMode = m_readOnly ? 1 : 0;
  const uint16_t shareMode = m_exclusive ? 1 : 0;
  const char *first = nullptr;
  const char *second = nullptr;
  if (m_standard) {
    const int32_t type = TableTypeFromExtension(m_tableName);
    first = TableTypeName(type);
    second = type == kKoralTableType ? "PARADOX" : "KORAL";
  }
  if (CXeno *engine = GetEngineObject()) engine->SetCallbackDriver(this, 0);
  const int32_t savedPrompts = EnginePromptsSuppressed();
  const int32_t savedIndex = EngineIndexCallbacksSuppressed();
  EnginePromptsSuppressed() = EngineIndexCallbacksSuppressed() = quiet ? 1 : 0;
  uint16_t result = OpenTableCursorWithCharset(m_databaseHandle, m_tableName.c_str(), first, indexSelector, openMode,
                                               shareMode, 0, &m_cursor);
  if ((result == kEngNotATableOfDriver || result == kEngFileNotFound) && second) {
    ENGHandle retried = 0;
    if (OpenTableCursorWithCharset(m_databaseHandle, m_tableName.c_str(), second, indexSelector, openMode, shareMode,
                                   0, &retried) == 0) {
      m_cursor = retried;
      result = 0;
    } else {
      // The first failure is the one reported; asking again leaves its
      // messages and context in the engine's error state, which the second
      // attempt replaced.
      result = OpenTableCursorWithCharset(m_databaseHandle, m_tableName.c_str(), first, indexSelector, openMode,
                                          shareMode, 0, &m_cursor);
    }
  }
  EnginePromptsSuppressed() = savedPrompts;
  EngineIndexCallbacksSuppressed() = savedIndex;
  if (result != 0) return result;
  const uint16_t visible = GetRuntimeSettings().hideDeleted ? 0 : 1;
  EngineSetProperty(m_cursor, kPropCursorDeletedVisible, visible);
  SetClosed(false);
  return 0;
}

uint16_t CMerlaDriver::OpenTableLocale() {
  // Only Koral and Paradox cursors hand texts over as stored: the engine
  // gives text tables' and servers' texts in the program's set already.
  const char *name = m_properties.languageDriver;
  const bool storedTexts = m_koral || m_tableKind == kParadoxTableType;
  return m_charset.Open(storedTexts ? std::string(name, strnlen(name, sizeof m_properties.languageDriver)) : "");
}

uint16_t CMerlaDriver::AfterOpenSetup() {
  m_cursorState = 0;
  uint16_t result = EngineGetCursorProperties(m_cursor, &m_properties);
  if (result) return result;
  m_queryAnswer = m_properties.queryAnswer != 0;
  m_readOnly = m_queryAnswer || m_properties.openMode == 1;
  m_exclusive = m_properties.shareMode == 1;
  EngineSetProperty(m_cursor, kPropCursorDeletedVisible, GetRuntimeSettings().hideDeleted ? 0 : 1);
  EngineSetProperty(m_cursor, kPropCursorExactCompare, GetRuntimeSettings().exact ? 0 : 1);
  // A query's answer comes in the engine's logical types, whatever driver
  // its tables had.
  m_koral = !m_queryAnswer && IsKoralTypeName(m_properties.driverType);
  if (!m_koral) {
    m_translationMode = 2;
    EngineSetProperty(m_cursor, kPropCursorTranslationMode, 2);
    if ((result = EngineGetCursorProperties(m_cursor, &m_properties))) return result;
    m_tableKind = IsParadoxTypeName(m_properties.driverType) ? kParadoxTableType : kUnknownTableType;
  } else {
    m_translationMode = 0;
    m_tableKind = kKoralTableType;
  }
  if ((result = OpenTableLocale())) return result;
  SetCharsetConversion(GetRuntimeSettings().charsetConversion);
  char fileName[kEngineNameLength] = {};
  uint16_t length = 0;
  if (EngineGetProperty(m_cursor, kPropCursorFileName, fileName, sizeof fileName, &length) == 0) {
    ConvertNameFromStandard(fileName);
    m_tableName = fileName;
  }
  m_recordBufferSize = static_cast<size_t>(m_properties.recordSize) * 2;
  m_recordBuffer = static_cast<uint8_t *>(AllocBlock(m_recordBufferSize));
  m_descriptors.assign(m_properties.fields, EngineFieldDescriptor{});
  if (m_koral) {
    if ((result = EngineGetRecordCount(m_cursor, &m_recordCount))) return result;
    m_recordCountValid = true;
    EngineSetProperty(m_cursor, kPropCursorTranslationMode, 2);
    result = EngineGetFieldDescriptors(m_cursor, m_descriptors.data());
    EngineSetProperty(m_cursor, kPropCursorTranslationMode, 0);
    if (result) return result;
    m_logicalTypes.clear();
    for (const EngineFieldDescriptor &descriptor : m_descriptors) m_logicalTypes.push_back(descriptor.type);
  }
  if ((result = GetFieldDescriptorsWithCharset(m_cursor, m_descriptors.data()))) return result;
  for (EngineFieldDescriptor &descriptor : m_descriptors) {
    const uint16_t type = m_koral ? NativeTypeTag(descriptor.type) : descriptor.type;
    if (type == 3 || type == 26) m_hasBlobFields = true;
    if (descriptor.type == 519) m_hasLockField = true;
  }
  char databaseName[32] = {}, driverType[32] = {};
  Ordinal866WithCharset(m_cursor, databaseName, driverType);
  m_databaseName = databaseName;
  m_driverType = driverType;
  m_shared = !m_queryAnswer && !m_exclusive;
  BuildFieldReferences();
  m_hasIndexDescriptor = m_properties.indexes != 0;
  RefreshIndexInfo();
  m_hideDeleted = GetRuntimeSettings().hideDeleted;
  // A cursor that takes no layer (an engine without them) reads as it is.
  if (InstallRetentionLayer(*this) == 0) {
    // Every bookmark buffer is sized from here, so they all take the
    // layer's header.
    EngineCursorProperties layered{};
    if (EngineGetCursorProperties(m_cursor, &layered) == 0) m_properties.bookmarkSize = layered.bookmarkSize;
  }
  InitRights(m_koral, &m_properties, m_tableName);
  m_fetched = m_propertiesValid = m_skipWithoutReading = m_modified = false;
  result = GoTop(false);
  return result == kEngEndOfCursor ? 0 : result;
}

void CMerlaDriver::BuildFieldReferences() {
  m_fieldRefs.assign(m_descriptors.size(), CVar{});
  for (size_t n = 0; n < m_descriptors.size(); ++n)
    BuildFieldReference(m_fieldRefs[n], m_descriptors[n], m_koral, static_cast<int16_t>(m_slot),
                        static_cast<uint16_t>(n), m_readOnly);
}

void CMerlaDriver::BindAlias(int16_t aliasNameIndex) {
  if (aliasNameIndex >= 0) {
    GetNameEntry(aliasNameIndex).word = static_cast<int16_t>(m_slot);
    m_aliasNameIndex = aliasNameIndex;
    return;
  }
  m_aliasNameIndex = -1;
  if (m_workArea == kScratchWorkArea) return;
  std::string name;
  if (m_standard) {
    name = FileNamePart(m_tableName);
    name = name.substr(0, name.rfind('.'));
  } else {
    const size_t dot = m_tableName.rfind('.');
    name = dot == std::string::npos || dot + 1 == m_tableName.size() ? m_tableName : m_tableName.substr(dot + 1);
  }
  name = TableOpenUpper(name.substr(0, kAliasLength));
  if (IsNotWorkAreaAlias(name.c_str(), true) && IsValidAlias(name)) {
    const int16_t id = InternCString(name);
    NameEntry &entry = GetNameEntry(id);
    if (entry.word < 0 || (entry.word == static_cast<int16_t>(m_slot) && strcasecmp(entry.text, name.c_str()) == 0)) {
      entry.word = static_cast<int16_t>(m_slot);
      m_aliasNameIndex = id;
      return;
    }
  }
  m_aliasText = "_" + std::to_string(m_workArea + 1);
}

void CMerlaDriver::UnbindAlias() {
  if (m_aliasNameIndex >= 0 && theNameTable) {
    NameEntry &entry = GetNameEntry(m_aliasNameIndex);
    if (entry.word == static_cast<int16_t>(m_slot)) entry.word = -1;
  }
  m_aliasNameIndex = -1;
}

void CMerlaDriver::FreeTableState() {
  m_scope.reset();
  for (std::unique_ptr<CScope> &parked : m_parkedScopes) parked.reset();
  m_filter.reset();
  m_keyRange.reset();
  // A temporary index goes with the table that made it.
  if (m_hasTemporaryIndex && m_cursor)
    DeleteIndexWithCharset(IndexFileOf(m_temporaryIndex), IndexTagOf(m_temporaryIndex));
  m_hasTemporaryIndex = false;
  m_index = EngineIndexDescription{};
  m_orderNumber = 0;
  for (CVar &cell : m_fieldRefs) CVar::Release(cell);
  m_fieldRefs.clear();
  m_descriptors.clear();
  m_logicalTypes.clear();
  FreeBlock(m_recordBuffer, m_recordBufferSize);
  m_recordBuffer = nullptr;
  m_recordBufferSize = 0;
  m_hasBlobFields = m_hasLockField = m_hasIndexDescriptor = false;
  m_recordCountValid = false;
  m_cursorState = 0;
  m_fetched = m_propertiesValid = m_skipWithoutReading = m_modified = false;
  m_hasSavedState = false;
  m_charset.Close();
  m_blobs.Reset();
  m_autoRecordLock = m_tableLock = false;
  m_explicitLockKind = 0;
  FreeRights();
}

uint16_t CMerlaDriver::CloseTable() {
  if (m_closed) return 0;
  // The engine's record stands in the buffer while a filter or key is
  // judged: closing then would free what the engine owns.
  RefuseWhileJudged();
  // A record changed and not yet written is kept, never dropped; the close
  // itself cannot raise, so a failed write stays the last engine result.
  RecordEngineFailure(WriteRecord());
  FreeAllBlobs();
  UnlinkDriver(*this, true);
  CurrentFieldList().DropAreaFromFieldList(static_cast<int16_t>(m_slot));
  RemoveRetentionLayer(*this);
  FreeTableState();
  uint16_t result = EngineCloseHandle(&m_cursor);
  m_cursor = 0;
  // A suspended table comes back: only its last close deletes it.
  if (m_temporary && !m_suspended) result = DeleteTemporaryTable();
  SetClosed(true);
  ReleaseOpenFiles();
  ReleaseOwner();
  return result;
}

uint16_t CMerlaDriver::DeleteTemporaryTable() {
  m_temporary = false;
  const uint16_t result = DeleteTableWithCharset(m_databaseHandle, m_tableName.c_str(), m_driverType.c_str());
  if (result == 0) RemoveFromCatalogAndRefresh(FormatTableReference(m_tableName, m_databaseName, m_standard));
  return result;
}

uint16_t CMerlaDriver::SuspendTable() {
  if (m_closed) return 0;
  char fileName[kEngineNameLength] = {};
  uint16_t length = 0;
  if (EngineGetProperty(m_cursor, kPropCursorFileName, fileName, sizeof fileName, &length) == 0) {
    ConvertNameFromStandard(fileName);
    m_suspendedName = fileName;
  } else {
    m_suspendedName = m_tableName;
  }
  m_suspended = true;
  return CloseTable();
}

uint16_t CMerlaDriver::ResumeTable(const char *name, uint16_t mode) {
  if (!m_suspended) return 0;
  m_tableName = name ? name : m_suspendedName;
  // A table read-only only because the engine would not let it write tries
  // writing again: a server table given a key becomes writable.
  m_readOnly = mode == 8 && m_readOnlyAsked;
  m_exclusive = mode == 4;
  uint16_t result = OpenCursor(0, false);
  if (result == kEngCannotOpenForWriting || result == kEngMediumReadOnly) {
    m_readOnly = true;
    result = OpenCursor(0, false);
  }
  if (result == 0) result = AfterOpenSetup();
  if (result != 0) {
    AbandonOpen();
    return result;
  }
  m_suspendedName.clear();
  m_suspended = false;
  RegisterOpenFiles();
  return 0;
}
