// The constraints an SQL server keeps for its tables, listed one at a time:
// primary and further keys, referential links, CHECK clauses, required
// fields and DEFAULT values. The list asks the server's catalog, kind by
// kind, and gathers the rows of one constraint into one description.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

class IDatabase;
struct SessionDatabase;

// Constraint kinds, the bits of a mask.
enum ConstraintKind : int32_t {
  kConstraintPrimaryKey = 1,
  kConstraintKey = 2,
  kConstraintLink = 4,
  kConstraintCheck = 8,
  kConstraintRequired = 16,
  kConstraintDefault = 32,
};

// Flag bits of a referential link.
constexpr int32_t kLinkCascadesUpdates = 1;
constexpr int32_t kLinkCascadesDeletes = 2;

// Named apart from the integrity rules' key descriptions (integrity.h), which
// carry field records.
struct CServerConstraintHead {
  int32_t kind = 0;
  int32_t flags = 0;
  std::string tableName;
  std::string constraintName;
};

struct CServerConstraintInfo : CServerConstraintHead {
  // The linked table of a key or link; the clause of a CHECK or DEFAULT.
  std::string secondText;
  // A key's fields; a link's field and linked field, pair by pair.
  std::vector<std::string> fieldNames;
  void Clear() { *this = CServerConstraintInfo(); }
};

class IConstraint {
 public:
  // Ends any enumeration and starts one over the kinds of the mask, of one
  // table or (empty) of all; fills the first description.
  virtual bool BeginConstraints(int32_t kinds, CServerConstraintInfo &description, const std::string &table) = 0;
  virtual bool NextConstraint(CServerConstraintInfo &description) = 0;
  virtual void EndConstraints() = 0;

 protected:
  ~IConstraint() = default;
};

class CConstraintList : public IConstraint {
 public:
  // The list of a Database object, or of a database a session opened.
  explicit CConstraintList(IDatabase &database);
  explicit CConstraintList(const SessionDatabase &database);

  bool BeginConstraints(int32_t kinds, CServerConstraintInfo &description, const std::string &table) override;
  bool NextConstraint(CServerConstraintInfo &description) override;
  void EndConstraints() override;

 private:
  // Runs the next kind's catalog statement until one gives rows.
  bool AdvanceToRow();
  bool RunCatalog(int32_t kind);

  std::function<ENGHandle()> m_handle;
  std::function<std::string()> m_driverType;
  int32_t m_mask = 0;
  int32_t m_kind = 0;
  std::string m_table;
  std::vector<std::vector<std::string>> m_rows;
  size_t m_row = 0;
};

// Answers the table layer's constraint questions from these lists.
void InstallServerConstraintList();

// A text as an SQL string literal: in single quotes, each quote doubled.
std::string QuoteSqlLiteral(const std::string &text);
