/*
 * Checks the in-memory list without a settings file: order, slot choice, dirty flags, path
 * matching and capacity limits. Most tests build a list with ListOf, act on it through the list
 * functions and compare the result with Entries, which shows order, slot and dirty flag in one
 * text. Entries built this way start out dirty, so tests that watch for a change clear the flags
 * by hand first, as a save would.
 */
#include "foundation/recent_file_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The list as "TEXT/slot/dirty" items, front first.
std::vector<std::string> Entries(const RecentFileList &list) {
  std::vector<std::string> items;
  for (const RecentFileEntry &entry : list.entries)
    items.push_back(std::string(entry.text) + "/" + std::to_string(entry.slot) + (entry.dirty ? "/dirty" : "/clean"));
  return items;
}

// The last text given ends up at the front, while slots are handed out in the order given: A, B, C
// get 1, 2, 3 and are listed C, B, A. The capacity must be set first, because a list of capacity 0
// takes no entries.
RecentFileList ListOf(int capacity, std::initializer_list<const char *> oldestFirst) {
  RecentFileList list;
  SetRecentFileCapacity(list, capacity);
  for (const char *text : oldestFirst) InsertRecentFileEntry(list, text, 0);
  return list;
}

TEST(RecentFileListTest, NewEntriesGoToTheFrontInTheLowestFreeSlot) {
  RecentFileList list = ListOf(5, {"A.JS,12,3", "B.JFM,4,4", "C.DBF,0,3"});
  EXPECT_EQ(Entries(list),
            (std::vector<std::string>{"C.DBF,0,3/3/dirty", "B.JFM,4,4/2/dirty", "A.JS,12,3/1/dirty"}));
  EXPECT_EQ(GetRecentFileOrder(list), (std::vector<uint8_t>{3, 2, 1, 0, 0}));
}

TEST(RecentFileListTest, TheSamePathMovesToTheFrontWithItsNewText) {
  RecentFileList list = ListOf(5, {"A.JS,12,3", "B.JFM,4,4"});
  // With the flags cleared, a dirty entry afterwards can only come from the insertion under test.
  for (RecentFileEntry &entry : list.entries) entry.dirty = false;
  InsertRecentFileEntry(list, "A.JS,12,4", 0);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"A.JS,12,4/1/dirty", "B.JFM,4,4/2/clean"}));
}

// One file keeps one entry however its name was spelt; the stored text is the
// latest spelling.
TEST(RecentFileListTest, OneFileSpeltTwoWaysKeepsOneEntry) {
  // In the last case the comma inside the name ends the path at "C:\TMP\A", so it differs from
  // "C:\TMP\A.JS".
  struct Case {
    const char *stored, *added;
    bool same;
  } cases[] = {
      {"C:\\TMP\\V/EMPTY.JS,12,3", "C:/TMP/V/EMPTY.JS,12,3", true},
      {"C:/TMP/V/EMPTY.JS,12,3", "C:\\TMP\\V\\EMPTY.JS,12,4", true},
      {"C:\\TMP\\A.JS,12,3", "c:\\tmp\\a.js,12,3", true},
      {"C:\\TMP\\A.JS,12,3", "C:\\TMP\\A.JSX,12,3", false},
      {"C:\\TMP\\A.JS,12,3", "C:\\TMP\\B.JS,12,3", false},
      {"C:\\TMP\\A.JS,12,3", "C:\\TMP\\A,JS,12,3", false},
  };
  for (const Case &c : cases) {
    RecentFileList list = ListOf(5, {c.stored, "B.JFM,4,4"});
    InsertRecentFileEntry(list, c.added, 0);
    // The stored entry has slot 1 and B.JFM slot 2, so a match keeps slot 1 and a new path takes
    // slot 3.
    std::vector<std::string> want = {std::string(c.added) + (c.same ? "/1/dirty" : "/3/dirty"), "B.JFM,4,4/2/dirty"};
    if (!c.same) want.push_back(std::string(c.stored) + "/1/dirty");
    EXPECT_EQ(Entries(list), want) << c.stored << " then " << c.added;
  }
}

TEST(RecentFileListTest, AFullListReusesItsOldestSlot) {
  RecentFileList list = ListOf(3, {"A", "B", "C"});
  // A is the oldest entry and holds slot 1, so D takes over that slot and A drops out.
  InsertRecentFileEntry(list, "D", 0);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"D/1/dirty", "C/3/dirty", "B/2/dirty"}));
}

TEST(RecentFileListTest, APreferredSlotIsTakenWhenFree) {
  RecentFileList list;
  SetRecentFileCapacity(list, 5);
  InsertRecentFileEntry(list, "B", 2);   // loaded from slot 2: clean
  InsertRecentFileEntry(list, "A", 2);   // taken: lowest free slot, dirty
  InsertRecentFileEntry(list, "C", 9);   // above the capacity
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C/3/dirty", "A/1/dirty", "B/2/clean"}));
}

TEST(RecentFileListTest, NothingIsAddedWithoutRoomOrWhileSuspended) {
  RecentFileList list;
  InsertRecentFileEntry(list, "A", 0);  // capacity 0
  SetRecentFileCapacity(list, 2);
  InsertRecentFileEntry(list, "", 0);
  InsertRecentFileEntry(list, nullptr, 0);
  // The expected values are the previous state, not the one just set: false here, true when the
  // suspension is lifted.
  EXPECT_FALSE(SuspendRecentFiles(list, true));
  InsertRecentFileEntry(list, "B", 0);
  EXPECT_TRUE(SuspendRecentFiles(list, false));
  EXPECT_TRUE(list.entries.empty());
}

TEST(RecentFileListTest, LoweringTheCapacityRenumbersHighSlots) {
  RecentFileList list = ListOf(5, {"A", "B", "C", "D", "E"});  // E has slot 5, D 4, C 3
  for (RecentFileEntry &entry : list.entries) entry.dirty = false;
  InsertRecentFileEntry(list, "A", 0);  // A (slot 1) to the front: A, E, D, C, B
  // The move to the front made A dirty; clearing it shows that lowering the capacity leaves an
  // entry with a low enough slot untouched.
  list.entries[0].dirty = false;
  // A, E and D stay with slots 1, 5 and 4. Only slot 1 is within 3, so E moves to 2 and D to 3,
  // both dirty.
  SetRecentFileCapacity(list, 3);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"A/1/clean", "E/2/dirty", "D/3/dirty"}));
}

TEST(RecentFileListTest, CapacityStaysWithinTheSlotLetters) {
  struct Case {
    int count, want;
  } cases[] = {{-3, 0}, {0, 0}, {26, 26}, {27, 26}, {1000, 26}};
  for (const Case &c : cases) {
    RecentFileList list;
    SetRecentFileCapacity(list, c.count);
    EXPECT_EQ(list.capacity, c.want) << c.count;
  }
  RecentFileList list = ListOf(100, {});
  // The first 26 insertions fill the slots; the other 14 each reuse the slot of the oldest entry.
  for (int i = 0; i < 40; ++i) InsertRecentFileEntry(list, std::to_string(i).c_str(), 0);
  EXPECT_EQ(list.entries.size(), 26u);
  for (const RecentFileEntry &entry : list.entries) EXPECT_TRUE(entry.slot >= 1 && entry.slot <= 26);
}

TEST(RecentFileListTest, DirtyEntriesAreFoundInSlotOrder) {
  RecentFileList list = ListOf(5, {"A", "B", "C", "D"});
  list.entries[1].dirty = false;  // C, slot 3
  std::vector<int> slots;
  // The flags stay set during the walk; passing the last slot back is what moves it on.
  for (RecentFileEntry *entry = FindNextDirtyRecentFile(list, 0); entry; entry = FindNextDirtyRecentFile(list, entry->slot))
    slots.push_back(entry->slot);
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 4}));
}

}  // namespace
