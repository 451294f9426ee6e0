// Queries with parameter markers run by scripts on the people fixture: the
// values come from `params` (or, when a script emptied it, from the names
// evaluated where the query runs), and a requery binds the new values to
// the statement it kept.
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "reports/table_script_fixture.h"

namespace {

class QueryParameterScriptTest : public TableScriptTest {
 protected:
  // The names of the rowset's rows, in order.
  static constexpr const char *kNames =
      "s = \"\"; r.first(); while (!r.endOfSet) { s = s + r.fields[\"name\"].value + \"|\"; r.next() }; ? s";
};

TEST_F(QueryParameterScriptTest, ARequeryBindsTheNewValuesWithoutPreparingAgain) {
  RunCases({
      {"q = new Query(); q.sql = \"select name from people where state = :st order by name\"", ""},
      {"? q.params[\"st\"] == null", "true\n"},
      {"q.params[\"st\"] = \"CA\"; q.active = true; r = q.rowset; h = q.handle", ""},
      {kNames, "Ann|Cy|\n"},
      {"? q.handle == h", "true\n"},
      {"? h != 0", "true\n"},
      {"q.params[\"st\"] = \"NY\"; q.requery()", ""},
      {kNames, "Bob|\n"},
      {"? q.handle == h", "true\n"},
      // Live rows: an edit through the parameterised answer reaches the table.
      {"r.first(); r.fields[\"name\"].value = \"Bo\"; ? r.save()", "true\n"},
      {"use people; go 2; ? name; use", "Bo\n"},
      // Values of other types travel as their own.
      {"q.active = false; q.sql = \"select name from people where age > :a and state <> :s order by name\"", ""},
      {"q.params[\"a\"] = 15; q.params[\"s\"] = \"NY\"; q.active = true; r = q.rowset", ""},
      {kNames, "Cy|\n"},
  });
}

TEST_F(QueryParameterScriptTest, ParametersWithoutAUsableValueAreRefused) {
  RunCases({
      {"q = new Query(); q.sql = \"select name from people where state = :st\"", ""},
      {"q.active = true", Error(378, "st")},
      {"? q.active", "false\n"},
      {"q.params[\"st\"] = new Array(); q.active = true", Error(188)},
      {"q.params[\"other\"] = \"x\"; q.params[\"st\"] = \"CA\"; q.active = true", Error(378)},
      // A new text sets params up afresh: the values given before are gone.
      {"q.sql = \"select name from people where state = :st and age > :n\"; ? q.params.count() == 2", "true\n"},
      {"q.active = true", Error(378, "st")},
  });
}

TEST_F(QueryParameterScriptTest, WithoutParamsTheNamesAreEvaluatedAndTheirErrorsRaised) {
  RunCases({
      {"q = new Query(); q.sql = \"select name from people where state = :wanted order by name\"", ""},
      {"q.params.removeAll(); wanted = \"NY\"; q.active = true; r = q.rowset", ""},
      {kNames, "Bob|\n"},
      {"q.active = false; q.sql = \"select name from people where state = :nosuch\"; q.params.removeAll()", ""},
      {"q.active = true", "! Velmora: Variable undefined:  nosuch"},
      {"? q.active", "false\n"},
  });
}

// The rewrites that designers and grids ask of a query: each new text is
// set as its SQL; a filter or order whose text fails to open gives the old
// text back and answers false.
TEST_F(QueryParameterScriptTest, RewrittenTextsReplaceTheSqlOrGiveTheOldOneBack) {
  ISupports *face = NewQueryObject("select * from people where age > 15");
  CXenoQuery &query = *QueryOf(face);
  auto rows = [&] {
    uint32_t count = 0;
    EngineGetRecordCount(static_cast<ENGHandle>(RowsetOf(query.Rowset())->Handle()), &count);
    return count;
  };
  EXPECT_EQ(rows(), 2u);
  EXPECT_TRUE(query.AddFilterCondition("state = 'CA'"));
  EXPECT_STREQ(query.Sql(nullptr, 0), "select * from people WHERE (age > 15) AND (state = 'CA')");
  EXPECT_EQ(rows(), 1u);
  EXPECT_FALSE(query.AddFilterCondition("nosuch = 1"));
  EXPECT_STREQ(query.Sql(nullptr, 0), "select * from people WHERE (age > 15) AND (state = 'CA')");
  EXPECT_EQ(query.Active(0, 0), 1);
  EXPECT_FALSE(query.AddFilterCondition("1 = 1) or (1 = 1"));

  std::vector<std::string> current;
  bool changed = false;
  EXPECT_TRUE(query.SetOrderFields({"name DESC"}, current, changed));
  EXPECT_TRUE(changed);
  EXPECT_STREQ(query.Sql(nullptr, 0), "select * from people WHERE (age > 15) AND (state = 'CA') ORDER BY name DESC");
  EXPECT_TRUE(query.SetOrderFields({"NAME desc"}, current, changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(current, std::vector<std::string>{"name DESC"});

  // A delete is made only with a condition, and runs as the query's text.
  EXPECT_FALSE(query.MakeDeleteStatement("1 = 1; drop table people"));
  query.Active(0, 1);
  query.Sql("select * from people", 1);
  EXPECT_FALSE(query.MakeDeleteStatement(""));
  EXPECT_STREQ(query.Sql(nullptr, 0), "select * from people");
  EXPECT_TRUE(query.MakeDeleteStatement("state = 'NY'"));
  EXPECT_STREQ(query.Sql(nullptr, 0), "DELETE from people WHERE state = 'NY'");
  query.Active(1, 1);
  face->Release();
  RunCases({{"set deleted on; use people; count to n; ? n == 2; use", "true\n"}});
}

}  // namespace
