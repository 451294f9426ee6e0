// The rights of a protected Koral table: read through the security system,
// edited field by field and level by level, and written back by the engine,
// which protects a table in place through its rename journal so that a
// failure leaves the table whole; and the field list of a table's header.
#include "data/access/koral_table_rights.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/security_calls.h"
#include "foundation/runtime_error.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/user/focus.h"

namespace {

// Stored field rights.
constexpr uint8_t kStoredFull = 31;
constexpr uint8_t kStoredRead = 1;
constexpr uint8_t kStoredNone = 0;
constexpr uint16_t kEveryoneLevel = 8;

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
  m_protected = Ordinal391WithCharset(engine, tableName ? tableName : "", m_descriptor) == 0;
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

bool ReadKoralHeaderFields(const std::string &path, std::vector<KoralHeaderField> &fields) {
  // A header is 32 bytes, then one 32-byte descriptor per field (name of up
  // to 11 bytes, type byte) up to the 0x0D that ends the list.
  constexpr size_t kFixed = 32, kDescriptor = 32, kNameLength = 11, kMostFields = 1024;
  fields.clear();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<unsigned char> header(kFixed + kDescriptor * kMostFields + 1);
  DWORD read = 0;
  const bool readable = ReadFile(file, header.data(), static_cast<DWORD>(header.size()), &read, nullptr);
  CloseHandle(file);
  if (!readable || read < kFixed + 1) return false;
  const size_t length = std::min<size_t>(read, header[8] | header[9] << 8);
  for (size_t at = kFixed; at < length && header[at] != 0x0D; at += kDescriptor) {
    if (at + kDescriptor > length) return false;
    const char *name = reinterpret_cast<const char *>(&header[at]);
    fields.push_back({std::string(name, strnlen(name, kNameLength)), static_cast<char>(header[at + kNameLength])});
  }
  return !fields.empty();
}
