// The TableDef class as scripts use it on the Koral fixtures: the fields,
// type and record count of a table, a primary key read from the engine, a
// name that names no table, and the database it looks in.
#include <gtest/gtest.h>

#include "reports/table_script_fixture.h"

namespace {

using TableDefTest = TableScriptTest;

TEST_F(TableDefTest, ATableDefDescribesATableOfTheCurrentDatabase) {
  RunCases({
      {"t = new TableDef(); ? t.className + \" \" + t.tableType + \" \" + t.recordCount", "TableDef KORAL 0\n"},
      {"t.tableName = \"people\"", ""},
      {"? t.tableName + \" \" + t.tableType + \" \" + t.recordCount", "people KORAL 3\n"},
      {"f = t.fields; ? f.length + \" \" + f[0].fieldName + \" \" + f[\"age\"].length", "3 NAME 4\n"},
      {"? f.parent == t", "true\n"},
      {"? t.primaryKey == \"\" && t.indexes == null", "true\n"},
      {"t.tableName = \"customer\"; ? t.recordCount + \" \" + t.fields.length", "1 2\n"},
      // The list of the table before goes with it.
      {"? f.parent == null", "true\n"},
  });
}

TEST_F(TableDefTest, ANameThatNamesNoTableEmptiesTheDefinition) {
  RunCases({
      {"t = new TableDef(); t.tableName = \"people\"", ""},
      {"t.tableName = \"nosuch\"", "! Database engine error:  File not found."},
      {"? t.tableName + \" \" + t.recordCount + \" \" + (t.fields == null) + \" \" + t.ldName.length",
       "nosuch 0 true 0\n"},
  });
}

TEST_F(TableDefTest, TheDatabaseMustBeADatabase) {
  RunCases({
      {"t = new TableDef(); t.database = t", Error(38)},
      {"d = new Database(); t.database = d; ? t.database == d", "true\n"},
      // A closed database has no tables to describe.
      {"t.tableName = \"people\"", Error(241, "")},
  });
}

}  // namespace
