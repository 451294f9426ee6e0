/*
 * Runs the same typed tests over two handle layouts of the slot table. Both tests take records
 * from Insert through IsLive to Remove, whose predicate decides whether the record may go. The
 * first checks the shape of the handles and what becomes of one once its record has left; the
 * second empties and refills a slot until its first handle value returns. Each test builds its own
 * table, so neither depends on the other.
 */
#include "platform/win32/kernel/slot_table.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The two encodings in use: kernel handles and window handles.
template <int Shift, int Bits>
struct Encoding {
  static constexpr int kShift = Shift;
  static constexpr int kBits = Bits;
  using Table = SlotTable<int, Shift, Bits>;
};

template <class E>
class SlotTableTest : public ::testing::Test {};

using Encodings = ::testing::Types<Encoding<2, 12>, Encoding<1, 14>>;
TYPED_TEST_SUITE(SlotTableTest, Encodings);

TYPED_TEST(SlotTableTest, HandlesKeepTheirShapeAndGoStaleWhenTheRecordLeaves) {
  typename TypeParam::Table table;
  // Handles have to stay below this bound: 30 bits for the <2, 12> encoding, 31 bits for <1, 14>.
  constexpr uintptr_t limit = uintptr_t{1} << (TypeParam::kShift + 16 + TypeParam::kBits);
  std::vector<uintptr_t> handles;
  for (int i = 0; i < 3; ++i) {
    uintptr_t handle = table.Insert(std::make_shared<int>(i));
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(handle % (uintptr_t{1} << TypeParam::kShift), 0u);
    EXPECT_LT(handle, limit);
    EXPECT_EQ(*table.Find(handle), i);
    handles.push_back(handle);
  }
  EXPECT_EQ(table.LiveHandles(), handles);

  auto refuse = [](int) { return false; };
  auto accept = [](int) { return true; };
  EXPECT_EQ(table.Remove(handles[1], refuse), nullptr);
  EXPECT_TRUE(table.IsLive(handles[1])) << "a refused removal leaves the record";
  std::shared_ptr<int> removed = table.Remove(handles[1], accept);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(*removed, 1) << "the record is handed back";
  EXPECT_FALSE(table.IsLive(handles[1]));
  EXPECT_EQ(table.Find(handles[1]), nullptr);
  EXPECT_EQ(table.Remove(handles[1], accept), nullptr);
  EXPECT_EQ(table.LiveHandles(), (std::vector<uintptr_t>{handles[0], handles[2]}));

  // Three malformed handles: zero, one with a low bit set that the shift keeps clear, and one with
  // the first bit above the permitted range.
  for (uintptr_t bad : {uintptr_t{0}, handles[0] + 1, handles[0] | limit}) EXPECT_FALSE(table.IsLive(bad)) << bad;
}

TYPED_TEST(SlotTableTest, AReusedSlotComesBackOnlyAfterEveryGeneration) {
  typename TypeParam::Table table;
  auto accept = [](int) { return true; };
  uintptr_t first = table.Insert(std::make_shared<int>(0));
  table.Remove(first, accept);
  // The first Insert used one generation, so the loop goes through the rest: 4095 more for 12
  // bits, 16383 for 14.
  for (int generation = 1; generation < (1 << TypeParam::kBits); ++generation) {
    uintptr_t handle = table.Insert(std::make_shared<int>(generation));
    ASSERT_NE(handle, first) << generation;
    ASSERT_FALSE(table.IsLive(first));
    table.Remove(handle, accept);
  }
  EXPECT_EQ(table.Insert(std::make_shared<int>(0)), first) << "the generation has gone round";
}

}  // namespace
