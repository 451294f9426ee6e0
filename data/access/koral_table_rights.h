// `CKoralTableRights`: the access rights of one protected Koral table while
// the table-security dialog edits them: the table's group, the levels needed
// to read, update, extend and delete it, and every field's right at each of
// the eight access levels. It reads them from the engine and writes them
// back; writing them to a table not yet protected protects it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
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
  // Whether the table carried rights when they were read.
  bool IsProtected() const { return m_protected; }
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

  // The engine writes the rights, encrypting a table not yet protected in
  // place (its clear family is replaced, never kept). A failure is shown
  // and the table stays as it was. Answers the engine result.
  uint16_t WriteRights(const char *tableName, ENGHandle engine);

 private:
  EngineTableRights m_descriptor = {};
  std::array<std::vector<EngineFieldRight>, kLevels> m_lists;
  bool m_protected = false;
};

// One field of a Koral table as its header describes it.
struct KoralHeaderField {
  std::string name;
  char type;
};
// The fields of the Koral table file at `path`, read from its header, which
// protection leaves in the clear (the field rights count fields from 1 in
// this order). False when the file cannot be read or is no Koral table.
bool ReadKoralHeaderFields(const std::string &path, std::vector<KoralHeaderField> &fields);
