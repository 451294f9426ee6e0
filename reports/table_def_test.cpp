// The TableDef class as scripts use it on the Koral fixtures: the fields,
// indexes, type and record count of a table, a primary key read from the
// engine, a name that names no table, and the database it looks in.
#include <gtest/gtest.h>

#include "data/access/table_def.h"
#include "foundation/interface_ids.h"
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
      {"? t.primaryKey == \"\" && t.indexes.length == 0", "true\n"},
      {"t.tableName = \"customer\"; ? t.recordCount + \" \" + t.fields.length", "1 2\n"},
      // The list of the table before goes with it.
      {"? f.parent == null", "true\n"},
  });
}

// The indexes of the table as Index objects; the list the script holds
// leaves the definition when it describes another table.
TEST_F(TableDefTest, ATableDefListsTheTablesIndexes) {
  // Level 5 (a language driver in the header): it can hold tags.
  std::string stock = KoralTableBytes(peopleFields, {{"Axe", "CA", "   3"}});
  stock[29] = 0x01;
  temp_.write("stock.dbf", stock);
  RunCases({
      {"use stock exclusive", ""},
      {"index on name tag byname", ""},
      {"index on state tag bystate", ""},
      {"use", ""},
      {"t = new TableDef(); t.tableName = \"stock\"; x = t.indexes; ? x.length + \" \" + (x.parent == t)",
       "2 true\n"},
      {"? x[\"BYSTATE\"].className + \" \" + x[\"BYSTATE\"].expression", "DbfIndex STATE\n"},
      {"? x[\"BYNAME\"].expression", "NAME\n"},
      {"use people; copy to keyed.db; use", ""},
      {"t.tableName = \"keyed.db\"; ? (x.parent == null) + \" \" + x.length + \" \" + t.indexes.length",
       "true 2 0\n"},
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

// The open switch: set, the definition holds its table alone while it
// describes it; clear (the default), others go on using the table.
TEST_F(TableDefTest, TheOpenSwitchChoosesWhetherTheTableIsHeldAlone) {
  ISupports *face = NewTableDefObject(nullptr);
  ITableDef *definition = GetInterfaceAs<ITableDef>(face, IID_ITableDef);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->OpenSwitch(0, 0), 0);
  EXPECT_EQ(definition->StoredSwitch(5, 1), 5);
  definition->TableName("people", 1);
  RunCases({{"use people; ? reccount(); use", "         3\n"}});
  definition->OpenSwitch(1, 1);
  definition->TableName("people", 1);
  EXPECT_EQ(definition->RecordCount(), 3);
  EXPECT_EQ(Run("use people"),
            "! Velmora: Table is locked by another user:  people:  It is open in this program (another work area or "
            "cursor has it)");
  face->Release();
  RunCases({{"use people exclusive; ? reccount(); use", "         3\n"}});
}

TEST_F(TableDefTest, TheDatabaseMustBeADatabase) {
  RunCases({
      // Without one given, the definition names the database it looks in.
      {"t = new TableDef(); ? t.database.className + \" [\" + t.database.databaseName + \"] \" + t.database.active",
       "Database [] true\n"},
      {"t = new TableDef(); t.database = t", Error(38)},
      {"d = new Database(); t.database = d; ? t.database == d", "true\n"},
      // A closed database has no tables to describe.
      {"t.tableName = \"people\"", Error(241, "")},
  });
}

}  // namespace
