// The access rights of one open Koral table under the engine's security
// system: whether the user logged on to the session may read, update, append
// to or delete from it. Every record owner carries one; tables that are not
// protected pass every check.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/include/corda/records.h"

enum DbfRightKind : int {
  kRightAppend = 0,
  kRightDelete = 1,
  kRightUpdate = 2,
  kRightRead = 3,
  kRightEvery = 4,
  kRightReadOnly = 5,
};

// A field's right in a field descriptor of a protected table.
constexpr uint32_t kFieldRightReadOnly = 1;

class CDBFSecurity {
 public:
  // Called once the owner's cursor is open: whether the table can be
  // protected at all (Koral tables only), and where its properties are.
  void InitRights(bool applies, const EngineCursorProperties *properties, const std::string &tableName);
  void FreeRights();
  bool IsProtected() const;
  // With `levelOnly`, append and update ignore a read-only open.
  bool CheckRight(int kind, bool levelOnly);
  const EngineTableRights &GetRightsRecord() const { return m_record; }

 private:
  void LoadRights();

  EngineTableRights m_record = {};
  std::array<std::vector<EngineFieldRight>, 8> m_fieldRights;
  bool m_loaded = false;
  bool m_applies = false;
  const EngineCursorProperties *m_properties = nullptr;
  std::string m_tableName;
};

// The access level of the user logged on to the current session's security
// system; 0 when nobody is logged on.
uint16_t SessionAccessLevel();
