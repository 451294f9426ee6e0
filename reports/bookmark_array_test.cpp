// A report's rowset positions saved and put back: the queries among an
// object's members are found by class, a rowset at its end keeps an entry
// without a position, and a closed one gets none.
#include <gtest/gtest.h>

#include "data/access/bookmark_array.h"
#include "reports/table_script_fixture.h"
#include "script/vm/command_strings.h"

namespace {

class BookMarkArrayTest : public TableScriptTest {
 protected:
  // The object a script variable holds (the variable keeps it alive).
  ISupports *Object(const char *name) {
    CVar cell;
    CVar::Init(cell);
    EXPECT_TRUE(EvaluateExpressionText(name, cell));
    ISupports *object = CVar::GetObject(cell);
    CVar::Release(cell);
    return object;
  }
};

constexpr const char *kPositions =
    "? rep.a.rowset.fields[\"name\"].value + \" \" + rep.b.rowset.endOfSet + \" \" + "
    "rep.c.rowset.fields[\"name\"].value";

TEST_F(BookMarkArrayTest, AReportsRowsetsGoBackToWhereTheyStood) {
  RunCases({
      {"rep = new Object(); rep.title = \"people\"; rep.a = new Query(\"select * from people\")", ""},
      {"rep.b = new Query(\"select * from customer\"); rep.b.rowset.next()", ""},
      {"rep.c = new Query(\"select * from people\"); rep.c.rowset.last()", ""},
      {"rep.closed = new Query(); rep.other = new Database(); rep.a.rowset.next()", ""},
      {kPositions, "Bob true Cy\n"},
  });
  CBookMarkArray positions;
  positions.Save(Object("rep"));
  EXPECT_EQ(positions.Size(), 3u) << "the closed query gets no entry";
  RunCases({{"rep.a.rowset.first(); rep.b.rowset.first(); rep.c.rowset.first()", ""},
            {kPositions, "Ann false Ann\n"}});
  positions.Restore();
  // The rowset that stood at its end is not moved.
  RunCases({{kPositions, "Bob false Cy\n"}});
}

TEST_F(BookMarkArrayTest, AnObjectWithoutQueriesSavesNothing) {
  RunCases({{"rep = new Object(); rep.title = \"none\"", ""}});
  CBookMarkArray positions;
  positions.Save(Object("rep"));
  positions.Restore();
  EXPECT_EQ(positions.Size(), 0u);
}

}  // namespace
