// `CKoralTableRights`: the access rights of one protected Koral table while
// the table-security dialog edits them: the table's group, the levels needed
// to read, update, extend and delete it, and every field's right at each of
// the eight access levels. It reads them from the engine and writes them
// back, directly or by rewriting the selected table with the new protection.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/engine/engine_calls.h"
#include "platform/engine/include/corda/records.h"

// The right codes the dialog works with.
enum KoralFieldRight : int {
  kFieldRightFull = 0,
  kFieldRightRead = 1,
  kFieldRightNone = 2,
};

class CKoralTableRights {
 public:
  static constexpr int kLevels = 8;
  static constexpr int kFieldsPerLevel = 1024;

  // Reads the table's current rights through the security system's handle;
  // a table without rights keeps the cleared descriptor.
  CKoralTableRights(ENGHandle engine, const char *tableName);
  CKoralTableRights(const CKoralTableRights &) = delete;
  CKoralTableRights &operator=(const CKoralTableRights &) = delete;

  // No group, every table level 8 and full access to every field.
  void ResetRights();
  const EngineTableRights &GetDescriptor() const { return m_descriptor; }
  void SetGroupName(const char *group);

  uint16_t GetReadLevel() const { return m_descriptor.readLevel; }
  uint16_t GetUpdateLevel() const { return m_descriptor.updateLevel; }
  uint16_t GetExtendLevel() const { return m_descriptor.extendLevel; }
  uint16_t GetDeleteLevel() const { return m_descriptor.deleteLevel; }
  void SetReadLevel(uint16_t level) { m_descriptor.readLevel = level; }
  void SetUpdateLevel(uint16_t level) { m_descriptor.updateLevel = level; }
  void SetExtendLevel(uint16_t level) { m_descriptor.extendLevel = level; }
  void SetDeleteLevel(uint16_t level) { m_descriptor.deleteLevel = level; }

  // Field and level indexes count from 0; the answer is a KoralFieldRight.
  int GetFieldRight(int field, int level) const;
  // False, and nothing changes, for an index out of range or a code that is
  // no KoralFieldRight.
  bool SetFieldRight(int field, int level, int code);

  // Direct: the engine writes the rights (a failure is left pending and
  // shown). Otherwise the selected table is closed and rewritten with them.
  // Answers the engine result.
  uint16_t ApplyRights(const char *tableName, bool direct, ENGHandle engine);
  uint16_t WriteRights(const char *tableName, ENGHandle engine);

 private:
  uint16_t RewriteSelectedTable(ENGHandle engine);

  EngineTableRights m_descriptor = {};
  std::array<std::vector<EngineFieldRight>, kLevels> m_lists;
};
