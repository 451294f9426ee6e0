// Access checks of protected Koral tables. The users and their levels live in
// the security system's database, which no session locates yet: nobody can
// log on, and a session without a logon gets no right to a protected table
// (level 0 is "nobody", never "everything").
#include "data/engine/dbf_rights.h"

#include <cstring>

namespace {

constexpr uint16_t kEveryRight = 31;
// Offsets of the levels each kind needs in the engine's rights record.
constexpr size_t kLevelOffset[] = {36, 38, 34, 32};

}  // namespace

uint16_t SessionAccessLevel() { return 0; }

void CDBFSecurity::InitRights(bool applies, const EngineCursorProperties *properties, const std::string &tableName) {
  std::memset(m_record, 0, sizeof m_record);
  m_applies = applies;
  m_properties = properties;
  m_tableName = tableName;
}

void CDBFSecurity::FreeRights() { m_loaded = false; }

bool CDBFSecurity::IsProtected() const { return m_applies && m_properties && m_properties->protectedTable; }

bool CDBFSecurity::CheckRight(int kind, bool levelOnly) {
  if (!m_properties) return false;
  const bool readOnly = m_properties->openMode == 1;
  switch (kind) {
    case kRightEvery: return m_properties->rights == kEveryRight;
    case kRightReadOnly: return readOnly;
    default: break;
  }
  if ((kind == kRightDelete || (!levelOnly && (kind == kRightAppend || kind == kRightUpdate))) && readOnly)
    return false;
  if (!IsProtected()) return true;
  // The rights record stays zero until the security system can be asked
  // for it; a user's level is checked against it once users can log on.
  m_loaded = true;
  const uint16_t level = SessionAccessLevel();
  if (level == 0) return false;
  uint16_t needed = 0;
  std::memcpy(&needed, m_record + kLevelOffset[kind], 2);
  return level <= needed;
}
