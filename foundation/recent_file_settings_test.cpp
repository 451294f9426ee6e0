/*
 * Runs the recent-file list through a settings file and back. Tests put text into the file or fill
 * the application's list, call the start-up load or the save, and then compare the list or the
 * stored keys. The order key and the slot keys are checked separately, because a save rewrites the
 * order each time but only the slot keys of dirty entries.
 */
#include "foundation/recent_file_settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/setting_keys.h"
#include "foundation/settings_test_support.h"

namespace {

class RecentFileSettingsTest : public SettingsFileTest {
 protected:
  // The application's list is one global object that outlives a test, so it is emptied here to
  // keep entries and the saved capacity from carrying over.
  void SetUp() override {
    SettingsFileTest::SetUp();
    GetRecentFileList() = RecentFileList{};
  }

  static std::vector<std::string> Texts(const RecentFileList &list) {
    std::vector<std::string> texts;
    for (const RecentFileEntry &entry : list.entries) texts.emplace_back(entry.text);
    return texts;
  }
};

TEST_F(RecentFileSettingsTest, AFreshSystemStartsWithAnEmptyListOfFive) {
  LoadStartupLayoutSettings();
  EXPECT_EQ(GetRecentFileList().capacity, 5);
  EXPECT_TRUE(GetRecentFileList().entries.empty());
  EXPECT_EQ(GetFormDesignerGridPixelUnits(), (SettingPair{10, 10}));
}

TEST_F(RecentFileSettingsTest, TheOrderKeyGivesTheListOrder) {
  // The order is read from its end: c is inserted, d is skipped as empty, b and a follow, X is
  // skipped, and the second c moves its entry back to the front.
  WriteFile(
      "[MRU_Files]\nMaximumSize=4\nOrder=cXabdc\n"
      "a=C:\\A.JS,12,3\nb=C:\\B.JFM,4,4\nc=C:\\C.DBF,0,3\nd=\n");
  LoadStartupLayoutSettings();
  const RecentFileList &list = GetRecentFileList();
  EXPECT_EQ(list.capacity, 4);
  // "X" is no slot letter, "d" is empty; the first "c" is the most recent.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"C:\\C.DBF,0,3", "C:\\A.JS,12,3", "C:\\B.JFM,4,4"}));
  EXPECT_EQ(GetRecentFileOrder(list), (std::vector<uint8_t>{3, 1, 2, 0}));
  // Entry a is the one to check, since the repeated c makes its own entry dirty.
  EXPECT_EQ(list.entries[1].dirty, false) << "loaded from its own slot";
}

TEST_F(RecentFileSettingsTest, WritingSavesOrderAndOnlyChangedEntries) {
  WriteFile("[MRU_Files]\nOrder=ba\na=C:\\A.JS,12,3\nb=C:\\B.JS,12,3\n");
  LoadStartupLayoutSettings();
  // The changed value acts as a marker: it would be lost if the save wrote b again.
  WriteBehind("MRU_Files", "b", "edited elsewhere");  // clean: must not be rewritten
  InsertRecentFileEntry(GetRecentFileList(), "C:\\A.JS,12,4", 0);
  // Slots 1 and 2 are taken, so N gets slot 3, key c; with A moved ahead of B the order becomes
  // "cab".
  InsertRecentFileEntry(GetRecentFileList(), "C:\\N.JS,12,3", 0);
  SaveRecentFileList();
  EXPECT_EQ(FileValue("MRU_Files", "Order"), "cab");
  EXPECT_EQ(FileValue("MRU_Files", "a"), "C:\\A.JS,12,4");
  EXPECT_EQ(FileValue("MRU_Files", "b"), "edited elsewhere");
  EXPECT_EQ(FileValue("MRU_Files", "c"), "C:\\N.JS,12,3");
  for (const RecentFileEntry &entry : GetRecentFileList().entries) EXPECT_FALSE(entry.dirty);

  // What was written loads back in the same order.
  RecentFileList again;
  SetRecentFileCapacity(again, 5);
  ReadRecentFileSetting("MRU_Files", "Order", again);
  EXPECT_EQ(Texts(again), (std::vector<std::string>{"C:\\N.JS,12,3", "C:\\A.JS,12,4", "edited elsewhere"}));
}

TEST_F(RecentFileSettingsTest, LoweringTheCapacityDeletesTheSlotsAboveIt) {
  RecentFileList &list = GetRecentFileList();
  SetRecentFileCapacity(list, 5);
  for (const char *text : {"A", "B", "C", "D", "E"}) InsertRecentFileEntry(list, text, 0);
  // This save records the capacity 5, from which the next one knows to delete the keys e, d and c.
  SaveRecentFileList();
  EXPECT_EQ(FileValue("MRU_Files", "Order"), "edcba");

  // E and D hold slots 5 and 4, both above 2, so they are renumbered to 1 and 2 and become dirty.
  SetRecentFileCapacity(list, 2);
  SaveRecentFileList();
  // E and D keep their places but move into the slots a and b.
  EXPECT_EQ(FileValue("MRU_Files", "Order"), "ab");
  EXPECT_EQ(FileValue("MRU_Files", "a"), "E");
  EXPECT_EQ(FileValue("MRU_Files", "b"), "D");
  for (const char *key : {"c", "d", "e"}) EXPECT_EQ(FileValue("MRU_Files", key), "<none>") << key;
  EXPECT_EQ(list.savedCapacity, 2);
}

TEST_F(RecentFileSettingsTest, SettingTheListWritesItAtOnce) {
  RecentFileList list;
  SetRecentFileCapacity(list, 3);
  InsertRecentFileEntry(list, "C:\\X.JS,12,3", 0);
  SetRecentFileList(list);
  EXPECT_EQ(FileValue("MRU_Files", "Order"), "a");
  EXPECT_EQ(FileValue("MRU_Files", "a"), "C:\\X.JS,12,3");
  EXPECT_EQ(Texts(GetRecentFileList()), (std::vector<std::string>{"C:\\X.JS,12,3"}));
}

}  // namespace
