// The integrity rules of a database as the referential-integrity dialogs
// list, add, change and drop them, with the keys and fields of its tables.
// On a standard database the rules are the integrity links of its Paradox
// tables, read from the engine and changed by restructuring the dependent
// table; on an SQL server they are its foreign keys, read from the server's
// constraint list and changed by statements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/table_names.h"

#include "data/access/database_constraints.h"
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
  // Bit 1: changes of the master's key cascade to the dependents; bit 0
  // (servers only): so do deletes.
  int32_t flags = 0;
  // When adding: an index on the dependent fields unless one has exactly them.
  int32_t createIndex = 0;
};

constexpr int32_t kRuleCascadeDeletes = 0x01;
constexpr int32_t kRuleCascade = 0x02;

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

class CSqlIntegrity : public CSupports1, public IIntegrity {
 public:
  // The Database object (counted) whose constraint list and statements serve.
  explicit CSqlIntegrity(ISupports *databaseObject);
  ~CSqlIntegrity() override;
  void *GetInterface(int id) override;

  bool ListRules(std::vector<CIntegrityRule> &rules) override;
  bool CanEditRules() override { return true; }
  bool AddRule(const CIntegrityRule &rule) override;
  bool DropRule(const CIntegrityRule &rule) override;
  // The old rule is dropped and the new one added; when the new one cannot
  // be added, the old one is put back.
  bool ChangeRule(const CIntegrityRule &rule) override;
  bool ListKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) override;
  bool ListUniqueKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) override;
  bool ListFields(const std::string &table, std::vector<std::string> &names, std::vector<CVar> &records) override;
  bool ListTables(std::vector<std::string> &names) override;

 private:
  // Statement kind 8 adds the rule, 1 drops it; false with the server's
  // error pending.
  bool RunRuleStatement(int32_t kind, const CIntegrityRule &rule);
  bool ListKeysOfKinds(int32_t kinds, const std::string &table, std::vector<CIndexConstraintInfo> &keys);
  TableRequest TableOfDatabase(const std::string &table);

  ISupports *m_object;
  IDatabase &m_database;
  IConstraint *m_constraints;
};

// The integrity object of a database (null: the session's current one),
// answering IIntegrity; released by its caller. A standard database's rules
// are its Paradox tables' links; a server database's need its Database
// object (below): error 236 here.
ISupports *NewIntegrity(SessionDatabase *database);
// The integrity object of a Database object: the server's foreign keys when
// its server kind has statements for constraints, else the Paradox links.
ISupports *NewIntegrity(ISupports *databaseObject);
