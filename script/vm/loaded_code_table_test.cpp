/*
 * Checks how many entries the loaded code table gets for the memory at hand, and how it hands out,
 * frees and evicts them. Each fixture test starts with a fresh table and an empty log, and entries
 * made through the fixture's Alloc carry a routine that logs their number and releases them.
 */
#include "script/compiler/loaded_code_table.h"

#include "foundation/runtime_error.h"
#include "tests/support/runtime_error_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(LoadedCodeTable, SizeFollowsAvailableMemory) {
  // The reserve comes off first: 300,000 less 100,000 leaves 200,000 / 2048 = 97, and a reserve
  // above the memory gives 0. Past 20,000 the divisor doubles, so 20,000 gives 19 but 20,001 gives
  // 9. Past 1,000,000 four fifths count: 800,000 / 2048 = 390.
  struct Case { int64_t available, reserve; int entries; };
  const Case cases[] = {
      {5000000, 0, 500},       // 4,000,000 / 2048 = 1953, capped
      {200000, 0, 97},
      {10000, 0, 9},           // small: a / 1024
      {1000000, 0, 488},       // exactly 1,000,000 is not cut to four fifths
      {1000001, 0, 390},
      {20000, 0, 19},
      {20001, 0, 9},
      {300000, 100000, 97},
      {100, 200, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LoadedCodeTableSize(c.available, c.reserve), c.entries) << c.available << " less " << c.reserve;
}

namespace {
std::vector<int> evicted;
void Evict(int entry) {
  evicted.push_back(entry);
  LoadedCodeRelease(entry);
}

class LoadedCodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    evicted.clear();
    InitLoadedCodeTable(0);
    ASSERT_EQ(LoadedCodeCount(), kMaxLoadedCodeEntries);  // test machines have memory to spare
  }
  void TearDown() override { FreeLoadedCodeTable(); }

  int Alloc(uint32_t bytes = 64) {
    int entry = LoadedCodeAlloc(kCodeOwnerCompilerBuffer, bytes);
    // An entry of -1 means none was to be had and must not be used as an index.
    if (entry >= 0) LoadedCodeEntryAt(entry).evict = Evict;
    return entry;
  }
  void FillTable() {
    // A fresh table gives out entries in ascending order, so the lowest number is also the least
    // recently used.
    for (int i = 0; i < LoadedCodeCount(); ++i) ASSERT_EQ(Alloc(), i);
  }
};
}  // namespace

TEST_F(LoadedCodeTableTest, BufferStartsWithItsEntryNumber) {
  Alloc();
  int entry = Alloc(128);
  const LoadedCodeEntry &e = LoadedCodeEntryAt(entry);
  EXPECT_EQ(e.owner, kCodeOwnerCompilerBuffer);
  EXPECT_EQ(e.size, 128u);
  EXPECT_EQ(e.ownership, -1);
  uint32_t number;
  std::memcpy(&number, e.buffer, sizeof number);
  // The first Alloc took entry 0, so a buffer that was merely zeroed would not pass.
  EXPECT_EQ(number, 1u);
}

TEST_F(LoadedCodeTableTest, FullTableEvictsTheLeastRecentlyUsedUnpinnedEntry) {
  FillTable();
  LoadedCodeTouch(0);
  LoadedCodeTouch(2);
  LoadedCodeEntryAt(1).pinned = 1;
  // Entry 1 is pinned, 0 and 2 were used since: 3 is now the earliest used.
  EXPECT_EQ(Alloc(), 3);
  EXPECT_EQ(evicted, std::vector<int>{3});
  // Entry 3 was just handed out again and is now the latest used, which leaves 4.
  EXPECT_EQ(Alloc(), 4);
  EXPECT_EQ(evicted, (std::vector<int>{3, 4}));
}

TEST_F(LoadedCodeTableTest, FreedEntryIsTakenBeforeAnyEviction) {
  FillTable();
  LoadedCodeRelease(7);
  EXPECT_EQ(LoadedCodeEntryAt(7).owner, kCodeOwnerFree);
  EXPECT_EQ(LoadedCodeEntryAt(7).buffer, nullptr);
  EXPECT_EQ(Alloc(), 7);
  EXPECT_TRUE(evicted.empty());
}

TEST_F(LoadedCodeTableTest, NothingEvictableMeansNoEntry) {
  FillTable();
  for (int i = 0; i < LoadedCodeCount(); ++i) LoadedCodeEntryAt(i).pinned = 1;
  EXPECT_EQ(LoadedCodeAlloc(kCodeOwnerCompilerBuffer, 64), -1);
  EXPECT_TRUE(evicted.empty());
}

TEST_F(LoadedCodeTableTest, EvictAllRunsEveryUnpinnedRoutine) {
  Alloc();
  Alloc();
  Alloc();
  LoadedCodeEntryAt(1).pinned = 1;
  EXPECT_EQ(EvictAll(1), 0);
  EXPECT_EQ(evicted, (std::vector<int>{0, 2}));
  EXPECT_EQ(LoadedCodeEntryAt(1).owner, kCodeOwnerCompilerBuffer);
}

TEST_F(LoadedCodeTableTest, EvictOneTakesOnlyEntriesLargeEnough) {
  Alloc(64);
  Alloc(512);
  // Entry 0 is older, but its 64 bytes are fewer than 256.
  EXPECT_EQ(EvictOne(256), 1);
  EXPECT_EQ(evicted, std::vector<int>{1});
}

// Error 151 is fatal: it ends the application.
TEST_F(LoadedCodeTableTest, InvalidOwnerOrEntryIsError151) {
  int entry = Alloc();
  LoadedCodeEntryAt(entry).owner = 15;
  EXPECT_TRUE(EndsApplication([&] { LoadedCodeRelease(entry); }));
  // Put back so that the next failure can come only from the index, one past the last entry.
  LoadedCodeEntryAt(entry).owner = kCodeOwnerCompilerBuffer;
  EXPECT_TRUE(EndsApplication([] { LoadedCodeEntryAt(LoadedCodeCount()); }));
}
