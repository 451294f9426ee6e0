// `CStructureDriver`: what a table structure needs of its table type's
// driver: the field types the engine offers for it (names, xBase letters,
// sizes, whether they can be indexed) and the creation and restructuring of
// a table from a `CCreateTableInfo`. Only the types the engine catalogues
// are offered; a driver the engine has no catalogue for offers none, and
// creating through it fails with the engine's own error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

struct CStructureField;

// One field type of the driver's list.
struct StructureFieldType {
  std::string name;
  uint16_t physicalType = 0;
  uint16_t typeCode = 0;  // the value type of a field of it
  char letter = 0;        // the xBase type letter (0 when it has none)
  int16_t minimumSize = 0, defaultSize = 0, maximumSize = 0, maximumDecimals = 0;
};

// What a save hands the driver: the table, the fields in their new order,
// the fields removed, the primary key (field numbers from 0) and the
// protection, when one was supplied.
struct CCreateTableInfo {
  std::string tableName;
  std::string formerName;
  std::vector<CStructureField *> fields;
  std::vector<CStructureField *> deletedFields;
  std::vector<uint16_t> primaryKey;
  bool lockField = false;
  const EngineTableRights *protection = nullptr;
};

class CStructureDriver {
 public:
  // The field type code of the lock field.
  static constexpr uint16_t kLockFieldType = 16;

  explicit CStructureDriver(const std::string &driverType);

  const std::string &GetDriverType() const { return m_driverType; }
  bool IsKoral() const { return m_koral; }
  uint16_t GetMaxFieldCount() const { return m_maxFields; }
  uint16_t GetMaxRecordSize() const { return m_maxRecordSize; }

  int GetTypeCount() const { return static_cast<int>(m_types.size()); }
  const StructureFieldType &GetType(int index) const { return m_types[static_cast<size_t>(index)]; }
  // The type whose name or xBase letter the text is (without regard to
  // case); -1 when none.
  int FindTypeByName(const std::string &text) const;
  // The first type of the code; -1 when none.
  int FindTypeByCode(uint16_t code) const;
  bool HasFixedLength(int index) const;
  bool CanIndex(int index) const;

  // Each answers the engine result; 0 when done.
  uint16_t CreateTable(const CCreateTableInfo &info);
  uint16_t RestructureTable(const CCreateTableInfo &info);


 private:
  std::string m_driverType;
  bool m_koral = false;
  uint16_t m_maxFields = 0;
  uint16_t m_maxRecordSize = 0;
  std::vector<StructureFieldType> m_types;
};
