/*
 * Checks that interning a text gives it one small number, counted up from 0, and that the number
 * and the text's address stay good while the table grows. The fixture tests work on a table and
 * string heap of their own, fresh for each test. The last two tests use the run-time table
 * instead, which they make after the string heaps and free before them. Growth is forced by
 * interning numbered names until the capacity changes.
 */
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "tests/support/foundation/runtime_error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class NameTableTest : public ::testing::Test {
 protected:
  // The heap is declared first because the table is built on it: members are constructed in this
  // order and destroyed in reverse.
  StringHeap heap{0};
  NameTable table{heap};
  int16_t Intern(const std::string &text) { return table.InternName(text.c_str(), text.size()); }
};
}  // namespace

TEST_F(NameTableTest, InternsOnceAndComparesExactly) {
  int16_t name = Intern("Name");
  EXPECT_EQ(Intern("Name"), name);
  int16_t lower = Intern("name");
  EXPECT_NE(lower, name);
  EXPECT_STREQ(table.Entry(name).text, "Name");
  EXPECT_EQ(table.Entry(name).word, -1);
  EXPECT_EQ(table.Entry(name).variable, nullptr);
  EXPECT_EQ(table.LookupName("Name"), name);
  EXPECT_EQ(table.LookupName("NAME"), -1);
  EXPECT_EQ(table.LookupName("NAME"), -1);  // looking up adds nothing
  // Ids 0 and 1 went to "Name" and "name", so getting 2 here shows that the failed lookups used up
  // no id.
  EXPECT_EQ(Intern("NAME"), 2);
}

TEST_F(NameTableTest, IdsAreHandedOutInOrder) {
  for (int16_t i = 0; i < 5; ++i) EXPECT_EQ(Intern("v" + std::to_string(i)), i);
}

TEST_F(NameTableTest, HashIsTheSumOfFourTimesEachByteModulo977) {
  EXPECT_EQ(NameHash(""), 0);
  EXPECT_EQ(NameHash("a"), (97 * 4) % 977);
  EXPECT_EQ(NameHash("this"), ((116 + 104 + 105 + 115) * 4) % 977);
  // Bytes count as unsigned: 255 * 8 = 2040 leaves 86, where a signed char would add -4 for each
  // byte.
  EXPECT_EQ(NameHash("\xff\xff"), (255 * 8) % 977);
  // Names in one chain are still told apart: "ab" and "ba" share a bucket.
  EXPECT_NE(Intern("ab"), Intern("ba"));
}

TEST_F(NameTableTest, The745thNameGrowsTheTableWithoutMovingIds) {
  EXPECT_EQ(table.Capacity(), 744);
  std::vector<const char *> before;
  for (int i = 0; i < 744; ++i) {
    Intern("n" + std::to_string(i));
    before.push_back(table.Entry(static_cast<int16_t>(i)).text);
  }
  EXPECT_EQ(table.Capacity(), 744);
  EXPECT_EQ(Intern("n744"), 744);
  EXPECT_EQ(table.Capacity(), 1488);
  EXPECT_EQ(table.SizeInBytes(), 0x3ff0 + 0x4000);
  for (int i = 0; i < 745; ++i) {
    std::string text = "n" + std::to_string(i);
    EXPECT_EQ(table.LookupName(text.c_str()), i);
    // Texts must keep the addresses recorded before the growth; entry 744 was made by the growth
    // and has none recorded, so it is compared with itself.
    EXPECT_EQ(table.Entry(static_cast<int16_t>(i)).text, i < 744 ? before[i] : table.Entry(744).text);
  }
}

TEST_F(NameTableTest, GrowsToThe32767thNameAndNoFurther) {
  // Ids 0 to 32766 are handed out; ASSERT ends the test at the first wrong id instead of reporting
  // thousands.
  for (int i = 0; i < 32767; ++i) ASSERT_EQ(Intern("x" + std::to_string(i)), i);
  EXPECT_EQ(table.Capacity(), 32767);
  EXPECT_EQ(RaisedError([&] { Intern("one too many"); }), 216);
  EXPECT_EQ(table.LookupName("one too many"), -1);
  EXPECT_EQ(table.LookupName("x32766"), 32766);
  EXPECT_STREQ(table.Entry(12345).text, "x12345");
}

TEST(NameTable, RunTimeTableInternsCStringsAndCopies) {
  InitStringHeaps();
  InitNameTable();
  int16_t id = InternCString(std::string("Form"));
  EXPECT_EQ(InternNameCopy("Form"), id);
  EXPECT_EQ(LookupName("Form"), id);
  EXPECT_STREQ(NameText(id), "Form");
  EXPECT_STREQ(NameText(-1), "");
  GetNameEntry(id).flags[0] = 1;
  EXPECT_EQ(GetNameTable().Entry(id).flags[0], 1);
  FreeNameTable();
  FreeStringHeaps();
}

// Every name reached by id is the run-time table's own entry, through the
// table's growth and after a table is made anew.
TEST(NameTable, RunTimeEntriesByIdFollowTheTableWhenItGrowsOrIsMadeAgain) {
  InitStringHeaps();
  for (int table = 0; table < 2; ++table) {
    InitNameTable();
    const int16_t first = InternNameCopy("first");
    GetNameEntry(first).flags[0] = 7;
    // The count runs on through both growths, since a repeated name would add no entry and the
    // capacity would never rise.
    int made = 0;
    for (int names : {744, 1488}) {
      while (GetNameTable().Capacity() <= names) InternCString("g" + std::to_string(made++));
      EXPECT_EQ(&GetNameEntry(first), &GetNameTable().Entry(first)) << table << " " << names;
      EXPECT_EQ(GetNameEntry(first).flags[0], 7);
      EXPECT_STREQ(GetNameEntry(first).text, "first");
    }
    FreeNameTable();
  }
  FreeStringHeaps();
}
