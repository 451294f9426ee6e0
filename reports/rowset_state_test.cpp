// The rowset's bookmark comparison and the state a query saves and
// restores, asked natively as the designers and grids ask them.
#include <cstdarg>

#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "foundation/interface_ids.h"
#include "foundation/object_key.h"
#include "objects/method_arguments.h"
#include "reports/table_script_fixture.h"

namespace {

// Yields an empty argument list whatever is passed: the constructor gets a literal 0, and `count`
// is there only because va_start needs a named parameter to start from.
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
  // Runs in the reverse order of SetUp: the cells are released first, then the query, and the base
  // fixture goes last. The null check covers a SetUp that ended before `face_` was set.
  void TearDown() override {
    for (CVar &cell : marks_) CVar::Release(cell);
    if (face_) face_->Release();
    TableScriptTest::TearDown();
  }
  // Both accessors dereference without a check, so they need `face_` to be set, and the references
  // they return are not the caller's to release.
  CXenoQuery &Query() { return *QueryOf(face_); }
  CXenoRowSet &Rowset() { return *RowsetOf(Query().Rowset()); }

  const CMethodArguments none_ = NoArguments(0);
  ISupports *face_ = nullptr;
  // SetUp initialises all three cells and TearDown releases them, so a test may leave some
  // unfilled.
  CVar marks_[3];
};

TEST_F(RowsetStateTest, BookmarksCompareInTheRowsOrderAndOnlyWithinTheirRowset) {
  CXenoRowSet &rowset = Rowset();
  rowset.Bookmark(marks_[0], none_);
  // Moves from row 1 to row 2, so marks_[1] is the later bookmark: the earlier one compares as -1
  // against it, and the reverse order gives 1.
  rowset.Next(none_);
  rowset.Bookmark(marks_[1], none_);
  EXPECT_EQ(rowset.CompareBookmarkValues(marks_[0], marks_[1]), -1);
  EXPECT_EQ(rowset.CompareBookmarkValues(marks_[1], marks_[0]), 1);
  EXPECT_EQ(rowset.CompareBookmarkValues(marks_[1], marks_[1]), 0);

  // The same text over the same table, so only the differing rowset can be the cause of the
  // refusal.
  ISupports *other = NewQueryObject("select * from people");
  RowsetOf(QueryOf(other)->Rowset())->Bookmark(marks_[2], none_);
  other->Release();
  EXPECT_ANY_THROW(rowset.CompareBookmarkValues(marks_[0], marks_[2]));  // 184
  CVar number;
  CVar::Init(number);
  CVar::SetInt(number, 1);
  EXPECT_ANY_THROW(rowset.CompareBookmarkValues(marks_[0], number));  // 163
}

TEST_F(RowsetStateTest, SavedPositionsAreTheSameRowOnlyWhenTheEngineSaysSo) {
  CXenoRowSet &rowset = Rowset();
  const std::unique_ptr<CRowSetState> first = rowset.SaveState();
  rowset.Next(none_);
  const std::unique_ptr<CRowSetState> second = rowset.SaveState();
  // Back on the first row, `again` is a separate state object from `first`, so a match must come
  // from the row and not from object identity.
  rowset.First(none_);
  const std::unique_ptr<CRowSetState> again = rowset.SaveState();
  EXPECT_TRUE(rowset.CompareBookmarkRecords(*first, *again));
  EXPECT_FALSE(rowset.CompareBookmarkRecords(*first, *second));

  ISupports *other = NewQueryObject("select * from people");
  const std::unique_ptr<CRowSetState> foreign = RowsetOf(QueryOf(other)->Rowset())->SaveState();
  other->Release();
  EXPECT_ANY_THROW(rowset.CompareBookmarkRecords(*first, *foreign));  // 184
}

TEST_F(RowsetStateTest, ASavedStateLeadsBackToItsRowAndEditWhileTheTextIsTheSame) {
  CXenoRowSet &rowset = Rowset();
  rowset.AutoEdit(0, 1);
  rowset.Next(none_);
  ASSERT_TRUE(rowset.BeginEdit(none_));
  const std::unique_ptr<CQueryState> saved = Query().SaveState();
  EXPECT_EQ(saved->rowset->state, 2);

  // Drops the edit and leaves row 2, so RestoreState has to bring back both the position and state
  // 2.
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

// The keys a form's data objects are ordered by: sessions first, then the
// object arrays, then each query one after what it depends on.
TEST_F(RowsetStateTest, DataObjectsAnswerTheirPlaceAmongKeyedObjects) {
  ASSERT_EQ(Run("s = new Session(); q = new Query(); q.session = s; p = new Query(\"select * from people\")"), "");
  struct KeyCase {
    const char *object;
    int32_t key;
  };
  // A query's key is one above what it follows: q follows its session, -300 + 1 = -299, and p its
  // rowset, 0 + 1 = 1.
  for (const KeyCase &c : {KeyCase{"s", -300}, KeyCase{"q", -299}, KeyCase{"p.rowset.fields", -200},
                           KeyCase{"p.rowset", 0}, KeyCase{"p", 1}}) {
    auto *key = Native<IKey>(c.object, [](ISupports *object) { return GetInterfaceAs<IKey>(object, IID_IKey); });
    ASSERT_NE(key, nullptr) << c.object;
    // 99 is none of the expected keys, so a match shows that GetKey wrote its out parameter as
    // well as returning the key.
    int32_t written = 99;
    EXPECT_EQ(key->GetKey(written), c.key) << c.object;
    EXPECT_EQ(written, c.key) << c.object;
    EXPECT_EQ(key->GetKeyKind(), 4);
    EXPECT_STREQ(key->GetKeyType(), "FORMOBJECT");
  }
  const int32_t low = -300, high = 1;
  auto *key = Native<IKey>("s", [](ISupports *object) { return GetInterfaceAs<IKey>(object, IID_IKey); });
  ASSERT_NE(key, nullptr);
  // The comparer takes pointers to keys and answers their difference, not just a sign: -300 - 1 =
  // -301, and swapped, 1 + 300 = 301.
  EXPECT_EQ(key->GetKeyCompare()(&low, &high), -301);
  EXPECT_EQ(key->GetKeyCompare()(&high, &low), 301);
}

}  // namespace
