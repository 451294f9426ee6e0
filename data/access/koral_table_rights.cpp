// The rights of a protected Koral table: read through the security system,
// edited field by field and level by level, and written back either directly
// or by rewriting the selected table, which the engine swaps in through its
// rename journal so that a failure leaves the table whole.
#include "data/access/koral_table_rights.h"

#include <cstring>
#include <string>

#include "data/engine/database_layer.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/security_calls.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name.h"
#include "foundation/runtime_error.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/user/focus.h"

namespace {

// Stored field rights.
constexpr uint8_t kStoredFull = 31;
constexpr uint8_t kStoredRead = 1;
constexpr uint8_t kStoredNone = 0;
constexpr uint16_t kEveryoneLevel = 8;

// The backup extension of a family member the rewrite keeps; null for the
// kinds it leaves alone.
const char *BackupExtension(uint16_t kind) {
  switch (kind) {
    case 1: return ".dbk";
    case 2: return ".mbk";
    case 8: return ".tbk";
    default: return nullptr;
  }
}

// Copies the table, its memo file and its production index to their backup
// names. Copies, not renames: until the engine has swapped the rewritten
// family in, the table stays where it is.
void BackUpFamily(ENGHandle database, const std::string &table) {
  ENGHandle list = 0;
  if (OpenFamilyListWithCharset(database, table.c_str(), "KORAL", &list) != 0) return;
  EngineFamilyListRecord member{};
  while (EngineFetchNextRecord(list, 0, &member, nullptr) == 0) {
    const char *extension = BackupExtension(member.memberKind);
    if (!extension) continue;
    CFileName backup(member.fileName);
    MakeBackupFileName(backup, extension);
    if (!CopyFileA(member.fileName, backup.Text(), FALSE)) {
      EngineCloseHandle(&list);
      RaiseErrorText(10, member.fileName);
    }
  }
  EngineCloseHandle(&list);
}

// Engine ordinal 390 with the names converted; a failure is left pending.
uint16_t WriteEngineRights(const EngineTableRights &rights, const char *tableName, ENGHandle engine) {
  const uint16_t result = Ordinal390WithCharset(engine, tableName ? tableName : "", rights);
  if (result != 0) ReportEngineError(result, false);
  return result;
}

}  // namespace

CKoralTableRights::CKoralTableRights(ENGHandle engine, const char *tableName) {
  for (int level = 0; level < kLevels; ++level) {
    m_lists[level].assign(kFieldsPerLevel, EngineFieldRight{});
    m_descriptor.levels[level].fields = m_lists[level].data();
  }
  Ordinal391WithCharset(engine, tableName ? tableName : "", m_descriptor);
}

void CKoralTableRights::ResetRights() {
  std::memset(m_descriptor.group, 0, sizeof m_descriptor.group);
  m_descriptor.readLevel = m_descriptor.updateLevel = m_descriptor.extendLevel = m_descriptor.deleteLevel =
      kEveryoneLevel;
  for (int level = 0; level < kLevels; ++level) {
    m_descriptor.levels[level].accessLevel = static_cast<uint16_t>(level + 1);
    for (int field = 0; field < kFieldsPerLevel; ++field)
      m_lists[level][field] = {static_cast<uint16_t>(field + 1), kStoredFull, {}};
  }
}

void CKoralTableRights::SetGroupName(const char *group) {
  std::memset(m_descriptor.group, 0, sizeof m_descriptor.group);
  std::strncpy(m_descriptor.group, group ? group : "", sizeof m_descriptor.group - 1);
}

int CKoralTableRights::GetFieldRight(int field, int level) const {
  if (field < 0 || field >= kFieldsPerLevel || level < 0 || level >= kLevels) return kFieldRightNone;
  switch (m_lists[level][field].right) {
    case kStoredFull: return kFieldRightFull;
    case kStoredRead: return kFieldRightRead;
    default: return kFieldRightNone;
  }
}

bool CKoralTableRights::SetFieldRight(int field, int level, int code) {
  if (field < 0 || field >= kFieldsPerLevel || level < 0 || level >= kLevels) return false;
  uint8_t stored;
  switch (code) {
    case kFieldRightFull: stored = kStoredFull; break;
    case kFieldRightRead: stored = kStoredRead; break;
    case kFieldRightNone: stored = kStoredNone; break;
    default: return false;
  }
  m_lists[level][field] = {static_cast<uint16_t>(field + 1), stored, {}};
  m_descriptor.levels[level].accessLevel = static_cast<uint16_t>(level + 1);
  return true;
}

uint16_t CKoralTableRights::WriteRights(const char *tableName, ENGHandle engine) {
  const uint16_t result = WriteEngineRights(m_descriptor, tableName, engine);
  if (result != 0) {
    const PendingError error = PendingRuntimeError();
    ShowErrorMessage(error.number, error.text.c_str(), GetFocus());
  }
  return result;
}

uint16_t CKoralTableRights::ApplyRights(const char *tableName, bool direct, ENGHandle engine) {
  return direct ? WriteRights(tableName, engine) : RewriteSelectedTable(engine);
}

uint16_t CKoralTableRights::RewriteSelectedTable(ENGHandle engine) {
  const uint16_t area = CurrentWorkArea();
  RequireAreaInUse(area);
  std::string table;
  GetAreaTableDriver(area).CopyTableName(table);
  CloseWorkArea(area);
  BackUpFamily(CurrentContext().databases[0]->handle, table);
  return WriteEngineRights(m_descriptor, table.c_str(), engine);
}
