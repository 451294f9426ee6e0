// The UpdateSet class as scripts use it between two Koral tables: each of
// its five moves, a destination matched through an index tag, a rowset as
// the source, the table of replaced records, and the values it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/access/update_set.h"
#include "foundation/interface_ids.h"
#include "reports/table_script_fixture.h"

namespace {

class UpdateSetTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    Reset();
  }

  // The destination with its tag on the name, and a new update set.
  void Reset() {
    // Level 5 (a language driver in the header), so that it holds tags.
    std::string dest = KoralTableBytes(peopleFields, {{"Ann", "CA", "  99"}, {"Dan", "TX", "  40"}});
    dest[29] = 0x01;
    temp_.write("dest.dbf", dest);
    std::filesystem::remove(temp_.path() + "/dest.mdx");
    RunCases({{"use dest exclusive", ""}, {"index on name tag nm", ""}, {"use", ""},
              {"u = new UpdateSet(); u.source = \"people.dbf\"; u.destination = \"dest.dbf\"", ""}});
  }

  // The rows of a table in its natural order, as "name age|" pairs.
  std::string Rows(const std::string &table) {
    return Run("q = new Query(\"select * from " + table +
               "\"); r = q.rowset; s = \"\"; while (!r.endOfSet) { s = s + r.fields[\"name\"].value + " +
               "r.fields[\"age\"].value + \"|\"; r.next() }; q.active = false; ? s");
  }
};

TEST_F(UpdateSetTest, EachModeMovesTheSourceIntoTheDestination) {
  struct Case {
    const char *setup;
    const char *method;
    const char *rows;
  } cases[] = {
      {"", "append", "Ann99|Dan40|Ann10|Bob20|Cy30|\n"},
      {"u.indexName = \"nm\"", "update", "Ann10|Dan40|\n"},
      {"u.indexName = \"nm\"", "appendUpdate", "Ann10|Dan40|Bob20|Cy30|\n"},
      {"u.indexName = \"nm\"; set deleted on", "delete", "Dan40|\n"},
      {"u.destination = \"copy.dbf\"", "copy", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    Reset();
    RunCases({{std::string(c.setup), ""}, {std::string("? u.") + c.method + "()", "true\n"}});
    EXPECT_EQ(Rows(c.rows ? "dest" : "copy"), c.rows ? c.rows : "Ann10|Bob20|Cy30|\n");
  }
}

// The moved records take keys in the destination's tags over expressions,
// whether the engine opens the destination for the move or the update set
// opens it to match through an index.
TEST_F(UpdateSetTest, ADestinationsExpressionTagsKeyTheMovedRecords) {
  for (const char *move : {"u.append()", "u.appendUpdate()"}) {
    SCOPED_TRACE(move);
    Reset();
    RunCases({
        {"use dest exclusive; index on upper(name) + state tag ns; use", ""},
        {"u.indexName = \"nm\"; ? " + std::string(move), "true\n"},
        {"use dest order tag ns; go bottom; ? name", "Dan\n"},
        {"seek \"CYCA\"; ? found()", "true\n"},
        {"seek \"BOBNY\"; ? age", "        20\n"},
        {"use", ""},
    });
  }
}

TEST_F(UpdateSetTest, ARowsetIsASourceAndReplacedRecordsAreKept) {
  RunCases({
      {"q = new Query(\"select * from people where state = 'CA'\"); u.source = q.rowset", ""},
      {"u.indexName = \"nm\"; u.changedTableName = \"changed\"", ""},
      {"? u.appendUpdate()", "true\n"},
  });
  EXPECT_EQ(Rows("dest"), "Ann10|Dan40|Cy30|\n");
  EXPECT_EQ(Rows("changed"), "Ann99|\n");
}

TEST_F(UpdateSetTest, ValuesThatNameNoTableAreRefused) {
  RunCases({
      {"u.source = u", Error(60)},
      {"u.source = \"\"; u.append()", Error(72)},
      {"u.source = 5; u.append()", Error(72)},
      {"u.source = \"people.dbf\"; u.destination = \"\"; u.append()", Error(73)},
      {"u.destination = \":nosuch:dest\"; u.append()", Error(241, "nosuch")},
      {"u.destination = \"dest.dbf\"; u.indexName = \"none\"; u.update()",
       "! Database engine error:  Index does not exist."},
      {"? u.className + \" \" + u.source + \" \" + u.indexName", "UpdateSet people.dbf none\n"},
  });
}

// The option word is kept for native callers; scripts have no name for it.
TEST_F(UpdateSetTest, TheOptionWordIsKeptForNativeCallers) {
  IUpdateSet *set = GetInterfaceAs<IUpdateSet>(Object("u"), IID_IUpdateSet);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->OptionWord(5, 0), 0) << "a get changes nothing";
  EXPECT_EQ(set->OptionWord(7, 1), 7);
  EXPECT_EQ(set->OptionWord(0, 0), 7);
  RunCases({{"? type(\"u.optionWord\")", "U\n"}});
}

}  // namespace
