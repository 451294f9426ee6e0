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

struct IDatabase;
struct SessionDatabase;

// Constraint kinds, the bits of a mask.
constexpr int32_t kConstraintPrimaryKey = 0x01;
constexpr int32_t kConstraintKey = 0x02;
constexpr int32_t kConstraintLink = 0x04;
constexpr int32_t kConstraintCheck = 0x08;
constexpr int32_t kConstraintNotNull = 0x10;
constexpr int32_t kConstraintDefault = 0x20;

// Flag bits of a referential link.
constexpr uint32_t kLinkCascadesUpdates = 1;
constexpr uint32_t kLinkCascadesDeletes = 2;

// A key or constraint of one table; texts of any length.
struct CConstraintInfo {
  int32_t kind = 0;
  uint32_t flags = 0;
  std::string table;
  std::string name;
  std::string detail;  // a check's expression, a default's value
  std::vector<std::string> fields;
};

// One answer row in the kind's logical columns. Server type 3 answers a
// key's or link's fields in consecutive columns, one name each; other
// servers one field per row.
struct ConstraintRow {
  std::vector<std::string> columns;
  std::vector<std::string> fields;  // column 2's names
  std::vector<std::string> linked;  // a link's column 4's names
};
ConstraintRow ReadConstraintRow(const std::vector<std::string> &physical, int32_t kind, int32_t serverType);
// The number of columns a kind's statement answers for the server type.
size_t ConstraintColumns(int32_t kind, int32_t serverType);

class IConstraint {
 public:
  // Ends any enumeration and starts one over the kinds of the mask, of one
  // table or (empty) of all; fills the first description.
  virtual bool BeginConstraints(int32_t kinds, CConstraintInfo &description, const std::string &table) = 0;
  virtual bool NextConstraint(CConstraintInfo &description) = 0;
  virtual void EndConstraints() = 0;

 protected:
  ~IConstraint() = default;
};

class CConstraintList : public IConstraint {
 public:
  // The list of a Database object, or of a database a session opened.
  explicit CConstraintList(IDatabase &database);
  explicit CConstraintList(const SessionDatabase &database);

  bool BeginConstraints(int32_t kinds, CConstraintInfo &description, const std::string &table) override;
  bool NextConstraint(CConstraintInfo &description) override;
  void EndConstraints() override;

 private:
  // Runs the next kind's catalog statement until one gives rows.
  bool AdvanceToRow();
  bool RunCatalog(int32_t kind);

  std::function<ENGHandle()> m_handle;
  std::function<std::string()> m_driverType;
  std::function<int32_t()> m_serverType;
  int32_t m_mask = 0;
  int32_t m_kind = 0;
  std::string m_table;
  std::vector<ConstraintRow> m_rows;
  size_t m_row = 0;
};

// Answers the table layer's constraint questions from these lists.
void InstallServerConstraintList();

// A text as an SQL string literal: in single quotes, each quote doubled.
std::string QuoteSqlLiteral(const std::string &text);
