// The integrity rules of a database as the referential-integrity dialogs
// list, add, change and drop them, with the keys and fields of its tables.
// On a standard database the rules are the integrity links of its Paradox
// tables, read from the engine and changed by restructuring the dependent
// table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/var.h"
#include "platform/mfc/supports.h"

struct SessionDatabase;

// One referential rule: the dependent table's fields refer to the master's.
struct CIntegrityRule {
  std::string name;
  std::string masterTable;
  std::string dependentTable;
  std::vector<std::string> masterFields;
  std::vector<std::string> dependentFields;
  // 0-based positions in their tables.
  std::vector<uint16_t> masterNumbers;
  std::vector<uint16_t> dependentNumbers;
  // Bit 1: changes of the master's key cascade to the dependents.
  int32_t flags = 0;
  // When adding: an index on the dependent fields unless one has exactly them.
  int32_t createIndex = 0;
};

constexpr int32_t kRuleCascade = 0x02;
// Constraint kinds.
constexpr int32_t kConstraintPrimaryKey = 0x01;
constexpr int32_t kConstraintCheck = 0x08;
constexpr int32_t kConstraintNotNull = 0x10;
constexpr int32_t kConstraintDefault = 0x20;

// A key or constraint of one table; texts of any length.
struct CConstraintInfo {
  int32_t kind = 0;
  uint32_t flags = 0;
  std::string table;
  std::string name;
  std::string detail;  // a check's expression, a default's value
  std::vector<std::string> fields;
};

// A key with copies of its fields' reference records, released with it.
struct CIndexConstraintInfo : CConstraintInfo {
  CIndexConstraintInfo() = default;
  ~CIndexConstraintInfo();
  CIndexConstraintInfo(CIndexConstraintInfo &&other) noexcept;
  CIndexConstraintInfo(const CIndexConstraintInfo &) = delete;
  CIndexConstraintInfo &operator=(const CIndexConstraintInfo &) = delete;
  std::vector<CVar> fieldRecords;
};

class IIntegrity {
 public:
  virtual bool ListRules(std::vector<CIntegrityRule> &rules) = 0;
  virtual bool CanEditRules() = 0;
  virtual bool AddRule(const CIntegrityRule &rule) = 0;
  virtual bool DropRule(const CIntegrityRule &rule) = 0;
  // The rule of that name takes the new definition; when the new one cannot
  // be made the old one stays.
  virtual bool ChangeRule(const CIntegrityRule &rule) = 0;
  virtual bool ListKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) = 0;
  virtual bool ListUniqueKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) = 0;
  // The field names and copies of their reference records (the caller's).
  virtual bool ListFields(const std::string &table, std::vector<std::string> &names, std::vector<CVar> &records) = 0;
  virtual bool ListTables(std::vector<std::string> &names) = 0;

 protected:
  ~IIntegrity() = default;
};

class CCordaIntegrity : public CSupports1, public IIntegrity {
 public:
  explicit CCordaIntegrity(SessionDatabase &database) : m_database(database) {}
  void *GetInterface(int id) override;

  bool ListRules(std::vector<CIntegrityRule> &rules) override;
  bool CanEditRules() override { return true; }
  bool AddRule(const CIntegrityRule &rule) override;
  bool DropRule(const CIntegrityRule &rule) override;
  bool ChangeRule(const CIntegrityRule &rule) override;
  bool ListKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) override;
  bool ListUniqueKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) override;
  bool ListFields(const std::string &table, std::vector<std::string> &names, std::vector<CVar> &records) override;
  bool ListTables(std::vector<std::string> &names) override;

 private:
  // One restructure of the rule's dependent table: its link added (1),
  // dropped (4) or both in one step (3); false with the failure reported.
  bool Restructure(const CIntegrityRule &rule, uint32_t operation);

  SessionDatabase &m_database;
  std::vector<std::string> m_tables;  // met by the last ListRules
};

// The integrity object of a database (null: the session's current one),
// answering IIntegrity; released by its caller. It reads
// the Paradox tables' links of a standard database; SQL servers' constraints
// are not reached yet (error 236).
ISupports *NewIntegrity(SessionDatabase *database);
