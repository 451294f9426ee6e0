// The rowset's bookmark comparison and the state a query saves and
// restores, asked natively as the designers and grids ask them.
#include <cstdarg>

#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "objects/method_arguments.h"
#include "reports/table_script_fixture.h"

namespace {

CMethodArguments NoArguments(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(0, list);
  va_end(list);
  return arguments;
}

class RowsetStateTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    face_ = NewQueryObject("select * from people");
    for (CVar &cell : marks_) CVar::Init(cell);
  }
  void TearDown() override {
    for (CVar &cell : marks_) CVar::Release(cell);
    if (face_) face_->Release();
    TableScriptTest::TearDown();
  }
  CXenoQuery &Query() { return *QueryOf(face_); }
  CXenoRowSet &Rowset() { return *RowsetOf(Query().Rowset()); }

  const CMethodArguments none_ = NoArguments(0);
  ISupports *face_ = nullptr;
  CVar marks_[3];
};

TEST_F(RowsetStateTest, BookmarksCompareInTheRowsOrderAndOnlyWithinTheirRowset) {
  CXenoRowSet &rowset = Rowset();
  rowset.Bookmark(marks_[0], none_);
  rowset.Next(none_);
  rowset.Bookmark(marks_[1], none_);
  EXPECT_EQ(rowset.CompareBookmarkValues(marks_[0], marks_[1]), -1);
  EXPECT_EQ(rowset.CompareBookmarkValues(marks_[1], marks_[0]), 1);
  EXPECT_EQ(rowset.CompareBookmarkValues(marks_[1], marks_[1]), 0);

  ISupports *other = NewQueryObject("select * from people");
  RowsetOf(QueryOf(other)->Rowset())->Bookmark(marks_[2], none_);
  other->Release();
  EXPECT_ANY_THROW(rowset.CompareBookmarkValues(marks_[0], marks_[2]));  // 184
  CVar number;
  CVar::Init(number);
  CVar::SetInt(number, 1);
  EXPECT_ANY_THROW(rowset.CompareBookmarkValues(marks_[0], number));  // 163
}

TEST_F(RowsetStateTest, ASavedStateLeadsBackToItsRowAndEditWhileTheTextIsTheSame) {
  CXenoRowSet &rowset = Rowset();
  rowset.AutoEdit(0, 1);
  rowset.Next(none_);
  ASSERT_TRUE(rowset.BeginEdit(none_));
  const std::unique_ptr<CQueryState> saved = Query().SaveState();
  EXPECT_EQ(saved->rowset->state, 2);

  rowset.Abandon(none_);
  rowset.Last(none_);
  EXPECT_EQ(rowset.State(), 1);
  ASSERT_TRUE(Query().RestoreState(*saved));
  EXPECT_EQ(rowset.RowNo(), 2);
  EXPECT_EQ(rowset.State(), 2);

  // Another text: the saved state no longer applies.
  Query().Sql("select * from people where age > 15", 1);
  EXPECT_FALSE(Query().RestoreState(*saved));
}

}  // namespace
