// Access checks of protected Koral tables: the table's levels come from the
// security system once per open, the user's level from the session's logon
// at every check. A session without a logon has level 0, which passes no
// check of a protected table: level 0 is "nobody", never "everything".
#include "data/engine/dbf_rights.h"

#include "data/engine/dbf_security_system.h"
#include "data/engine/security_calls.h"
#include "data/engine/work_area_context.h"

namespace {

constexpr uint16_t kEveryRight = 31;

uint16_t NeededLevel(const EngineTableRights &record, int kind) {
  switch (kind) {
    case kRightAppend: return record.extendLevel;
    case kRightDelete: return record.deleteLevel;
    case kRightUpdate: return record.updateLevel;
    default: return record.readLevel;
  }
}

}  // namespace

uint16_t SessionAccessLevel() { return GetSessionAccessLevel(CurrentContext()); }

void CDBFSecurity::InitRights(bool applies, const EngineCursorProperties *properties, const std::string &tableName) {
  FreeRights();
  m_applies = applies;
  m_properties = properties;
  m_tableName = tableName;
}

void CDBFSecurity::FreeRights() {
  m_record = {};
  for (auto &list : m_fieldRights) std::vector<EngineFieldRight>().swap(list);
  m_loaded = false;
}

void CDBFSecurity::LoadRights() {
  m_loaded = true;
  CDbSystem *system = NewDbSystem();
  if (system->GetHandle()) {
    // The engine lists every field of the table, the hidden ones too, which
    // the cursor's field count leaves out.
    for (size_t i = 0; i < m_fieldRights.size(); ++i) {
      m_fieldRights[i].assign(kEngMaxRightsFields, EngineFieldRight{});
      m_record.levels[i].fields = m_fieldRights[i].data();
    }
    // A failed read leaves the record as the engine left it: levels of 0
    // when it wrote nothing, which no logged-on user reaches.
    Ordinal391WithCharset(system->GetHandle(), m_tableName.c_str(), m_record);
  }
  system->Release();
}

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
  if (!m_loaded) LoadRights();
  const uint16_t level = SessionAccessLevel();
  return level != 0 && level <= NeededLevel(m_record, kind);
}
