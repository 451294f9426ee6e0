/*
 * Checks how the three member cursors move, report their ends and take back a saved position.
 * Plain maps feed TableFromMap directly, while the class table and the join run on the class map
 * of a gadget test class that the fixture fetches for each test. The two key helpers use only
 * IEnumInternal, so they serve every kind of cursor.
 */
#include "objects/table_cursors.h"

#include "objects/class_map.h"
#include "objects/dispatch_helpers.h"
#include "objects/gadget_test_class.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {
std::vector<int32_t> Keys(IEnumInternal &table) {
  std::vector<int32_t> keys;
  int32_t key;
  uint32_t value;
  // The loop stops on GetCurrent, not on Skip, because the map cursor's Skip still answers 1 when
  // it moves onto the end.
  for (table.GoFirst(); table.GetCurrent(&key, &value); table.Skip(1)) keys.push_back(key);
  return keys;
}

int32_t CurrentKey(IEnumInternal &table) {
  // GetCurrent leaves the key alone at the end, so -99 means that the cursor stood on no entry.
  int32_t key = -99;
  uint32_t value;
  table.GetCurrent(&key, &value);
  return key;
}

TEST(TableFromMap, WalksForwardAndBackInKeyOrder) {
  const std::map<int32_t, uint32_t> members = {{3, 30}, {1, 10}, {2, 20}};
  TableFromMap table(members);
  EXPECT_EQ(Keys(table), (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(table.GoFirst(), 1);
  EXPECT_EQ(table.Skip(2), 1);
  EXPECT_EQ(table.Skip(1), 1) << "a move from the last entry reaches the end and counts";
  EXPECT_TRUE(table.AtEnd());
  EXPECT_EQ(table.Skip(1), 0) << "nothing to move from at the end";
  EXPECT_EQ(table.Skip(0), 0);
  table.Skip(-1);
  EXPECT_EQ(CurrentKey(table), 3) << "one back from the end is the last entry";
  // From key 3 the cursor steps to 2 and 1 and then can go no further. The 0 reports the
  // shortfall; the steps already made are kept.
  EXPECT_EQ(table.Skip(-5), 0);
  EXPECT_EQ(CurrentKey(table), 1);
  EXPECT_TRUE(table.AtStart());
  ASSERT_EQ(table.GoLast(), 1);
  EXPECT_FALSE(table.AtStart());
  EXPECT_EQ(CurrentKey(table), 3);
}

TEST(TableFromMap, AnEmptyMapIsAtEndAtOnce) {
  const std::map<int32_t, uint32_t> members;
  TableFromMap table(members);
  EXPECT_EQ(table.GoFirst(), 0);
  EXPECT_TRUE(table.AtEnd());
  EXPECT_EQ(table.GoLast(), 0);
}

class ClassTableTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    map = ClassMapOf(GadgetClass(), slot);
  }
  CDispatchMap *slot = nullptr;
  CDispatchMap *map = nullptr;
};

TEST_F(ClassTableTest, ClassMembersAnswerTheirHandles) {
  TableFromAutoMap table(*map);
  ASSERT_EQ(table.GoFirst(), 1);
  int32_t key;
  uint32_t handle;
  ASSERT_EQ(table.GetCurrent(&key, &handle), 1);
  EXPECT_EQ(handle, 0x8001u) << "the first event";
  EXPECT_EQ(table.Skip(3), 1);
  table.GetCurrent(&key, &handle);
  EXPECT_EQ(handle, 1u) << "then the properties";
  // The index is 3 here, so four back would be -1; it is held at 0 and the start is marked.
  EXPECT_EQ(table.Skip(-4), 0);
  EXPECT_TRUE(table.AtStart());
  ASSERT_EQ(table.GoLast(), 1);
  table.GetCurrent(&key, &handle);
  EXPECT_EQ(handle, 0x8000u) << "the last member is the last method";
  // Unlike the map cursor, the class cursor answers 0 for the move from the last entry to the end.
  EXPECT_EQ(table.Skip(1), 0);
  EXPECT_TRUE(table.AtEnd());
}

TEST_F(ClassTableTest, TheJoinCrossesBetweenItsTablesBothWays) {
  TableFromAutoMap first(*map);
  const std::map<int32_t, uint32_t> members = {{70000, 0x20000}, {70001, 0x20001}};
  TableFromMap second(members);
  TableFrom2Tables join(first, second);
  // The class's 16 members and the bag's 2.
  EXPECT_EQ(Keys(join).size(), 18u);
  ASSERT_EQ(join.GoLast(), 1);
  EXPECT_EQ(CurrentKey(join), 70001);
  // The first step reaches 70000; the second finds the bag at its start and crosses to the class
  // table's last entry.
  join.Skip(-2);
  uint32_t handle;
  int32_t key;
  join.GetCurrent(&key, &handle);
  EXPECT_EQ(handle, 0x8000u) << "back from the second table's first entry to the first table's last";
  std::vector<char> position(join.PositionSize());
  // Four bytes say which table, and four hold that table's own position.
  EXPECT_EQ(position.size(), 8u);
  join.Skip(1);
  join.GetPosition(position.data());
  join.GoFirst();
  // GoFirst left the join in the first table, so this restores the table as well as the key.
  join.SetPosition(position.data());
  EXPECT_EQ(CurrentKey(join), 70000);
}

TEST_F(ClassTableTest, AJoinWithAnEmptySecondTableEndsAfterTheFirst) {
  TableFromAutoMap first(*map);
  const std::map<int32_t, uint32_t> none;
  TableFromMap second(none);
  TableFrom2Tables join(first, second);
  ASSERT_EQ(join.GoLast(), 1);
  uint32_t handle;
  int32_t key;
  join.GetCurrent(&key, &handle);
  EXPECT_EQ(handle, 0x8000u) << "the class's last method";
  // Leaving the first table enters the empty second one, which is at its end at once.
  join.Skip(1);
  EXPECT_TRUE(join.AtEnd());
}

TEST_F(ClassTableTest, BookmarksRoundTripThroughATextCell) {
  const std::map<int32_t, uint32_t> members = {{5, 50}, {6, 60}, {7, 70}};
  TableFromMap table(members);
  table.GoFirst();
  table.Skip(1);
  ScopedCell mark;
  table.Bookmark(*mark, 0);
  // The key 6 contains zero bytes, so the text must carry its length and not stop at a terminator.
  EXPECT_EQ(CVar::TextRecordOf(*mark)->length, 4);
  table.GoLast();
  table.Bookmark(*mark, 1);
  EXPECT_EQ(CurrentKey(table), 6);
}
}  // namespace
