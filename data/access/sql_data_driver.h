// The data driver of SQL-server databases: tables are created and altered
// by SQL statements whose keywords are resource strings, run through the
// database; names are checked and quoted and every default, minimum and
// maximum goes into a statement as a literal.
#pragma once

#include <string>
#include <vector>

#include "data/access/data_driver.h"
#include "data/engine/field_description.h"

struct SessionDatabase;

class CSqlDataDriver : public CDataDriver {
 public:
  explicit CSqlDataDriver(const std::string &driverName) : CDataDriver(driverName) {}

  // The sixth index flag is always true.
  bool IndexFlag(int which) override;
  int32_t EditingKind(int16_t index) override;
  // Runs the server's test statement for the text; error 163 when its
  // result does not fit the field's type.
  bool CheckDefaultText(int16_t index, const std::string &text) override;
  // The database the default-text check runs on.
  void SetDatabase(const std::shared_ptr<SessionDatabase> &database) { m_database = database; }

  bool CreateTable(const TableDefinition &definition) override;
  bool RestructureTable(const TableDefinition &definition) override;

  // One column's definition; false when a name or value cannot be written.
  bool SqlColumnDefinition(const SessionDatabase &database, const FieldDefinition &field, std::string &out,
                           bool forAlter);
  // A value text as a literal of the field's type: a number as it is
  // written, anything else in single quotes with its quotes doubled.
  std::string SqlLiteral(const FieldDefinition &field, const std::string &text);

 private:
  bool IsNumeric(const FieldDefinition &field);
  bool SqlCheckClause(const SessionDatabase &database, std::string &text, const FieldDefinition &field,
                      const char *op, const std::string &value);

  std::shared_ptr<SessionDatabase> m_database;
};

// Server kind 4: the name upper-cased in double quotes; other kinds: a plain
// identifier as it is, any other name in double quotes (its quotes
// doubled). False for a name holding a control character or empty.
bool SqlColumnName(const SessionDatabase &database, const std::string &name, std::string &out);
// Server kind 4: an owner part up to the first "." stays, the rest goes in
// double quotes; other kinds: plain names as they are, others quoted.
bool SqlTableName(const SessionDatabase &database, const std::string &name, std::string &out);
