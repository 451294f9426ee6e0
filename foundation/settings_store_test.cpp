/*
 * Checks the store's typed readers and writers directly, with no per-key cache between, so a text
 * put in the file shows at the next read. The table tests store raw texts and compare what is
 * parsed from them, a null text standing for a missing key. The writer tests compare the exact
 * text left in the file and read part of it back. The last test does without the fixture, because
 * it needs a process with no application object.
 */
#include "foundation/settings_store.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings_test_support.h"

namespace {

using SettingsStoreTest = SettingsFileTest;

TEST_F(SettingsStoreTest, IntegersReadTheirDecimalNumber) {
  // An empty value differs from a missing key: it gives 0, not 77. In "12abc 5" the digits end at
  // the letter and the rest of the field is skipped. 4294967297 is 2^32 + 1 and so leaves 1.
  struct Case {
    const char *stored;  // null: no key
    int want;
  } cases[] = {
      {nullptr, 77},           // missing: the default
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {"", 0},                 // no digits
      {"abc", 0},
      {"12abc 5", 12},
      {"0x10", 0},             // decimal only
      {"4294967297", 1},       // wider than 32 bits: the low bits
      {"-2147483648", -2147483648},
  };
  for (const Case &c : cases) {
    WriteBehind("Test", "Value", c.stored);
    EXPECT_EQ(ReadIntSetting("Test", "Value", 77), c.want) << (c.stored ? c.stored : "(missing)");
  }
}

TEST_F(SettingsStoreTest, PairsAndRectanglesFillMissingNumbersWithZero) {
  // The pair reader stops after two numbers, so longer texts give it just their start. In "7y" the
  // digits count and the letter is skipped.
  struct Case {
    const char *stored;
    SettingPair pair;
    SettingRect rect;
  } cases[] = {
      {nullptr, {0, 0}, {0, 0, 0, 0}},
      {"10 20", {10, 20}, {10, 20, 0, 0}},
      {"3", {3, 0}, {3, 0, 0, 0}},
      {"1 \t 2\t\t3  \t4", {1, 2}, {1, 2, 3, 4}},  // runs of blanks and tabs
      {"1 2 3 4 5", {1, 2}, {1, 2, 3, 4}},
      {"x -5 7y 8", {0, -5}, {0, -5, 7, 8}},       // a field without digits reads as 0
  };
  for (const Case &c : cases) {
    WriteBehind("Test", "Value", c.stored);
    // Starting from 99 shows that the readers overwrite each field, with 0 where the text has no
    // number.
    SettingPair pair{99, 99};
    SettingRect rect{99, 99, 99, 99};
    ReadTwoIntSetting(pair, "Test", "Value");
    ReadRectSetting(rect, "Test", "Value");
    EXPECT_EQ(pair, c.pair) << (c.stored ? c.stored : "(missing)");
    EXPECT_EQ(rect, c.rect) << (c.stored ? c.stored : "(missing)");
  }
}

TEST_F(SettingsStoreTest, ColorElementsNeedAllSevenNumbers) {
  // Numbers after the seventh, like the 9, are ignored. In a byte 257 leaves 1 and 511 leaves 255;
  // in a colour 4294967298 leaves 2. -1 sets all the bits of either.
  struct Case {
    const char *stored;
    std::optional<ColorElement> want;
  } cases[] = {
      {nullptr, std::nullopt},  // the default "0"
      {"0", std::nullopt},
      {"1 2 3", std::nullopt},
      {"1 2 3 4 5 6", std::nullopt},
      {"1 2 3 255 65280 0 1", ColorElement{1, 2, 3, 255, 65280, 0, 1}},
      {"1\t2  3\t \t255 65280 0 1 9", ColorElement{1, 2, 3, 255, 65280, 0, 1}},
      // Each field keeps the low bits that fit it.
      {"257 0 0 -1 4294967298 511 -1", ColorElement{1, 0, 0, 0xFFFFFFFF, 2, 255, 255}},
  };
  for (const Case &c : cases) {
    WriteBehind("ScrivDefaultColors", "Comment", c.stored);
    EXPECT_EQ(ReadColorElementSetting("ScrivDefaultColors", "Comment"), c.want)
        << (c.stored ? c.stored : "(missing)");
  }
}

TEST_F(SettingsStoreTest, ParseFourIntegersTellsWhetherAllWereThere) {
  // Unlike the rectangle reader, this one leaves an entry alone when its number is missing. Text
  // after the fourth number does not make the result incomplete.
  struct Case {
    const char *text;
    bool complete;
    int values[4];  // 9: left as it was
  } cases[] = {
      {"1 2 3 4", true, {1, 2, 3, 4}},
      {"  -1\t-2 -3 -4 junk", true, {-1, -2, -3, -4}},
      {"5 6", false, {5, 6, 9, 9}},
      {"", false, {9, 9, 9, 9}},
  };
  for (const Case &c : cases) {
    int values[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParseFourIntegers(c.text, values), c.complete) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], c.values[i]) << c.text << " #" << i;
  }
}

TEST_F(SettingsStoreTest, TextIsCutToTheCallersBuffer) {
  std::string value(200, 'v');
  WriteBehind("Test", "Text", value.c_str());
  char buffer[150];
  // The length returned leaves out the terminator, which takes the last of the 150 bytes.
  EXPECT_EQ(GetProfileText("Test", "Text", "", buffer, sizeof buffer), 149);
  EXPECT_EQ(std::string(buffer), value.substr(0, 149));

  char small[4];
  // The cut applies to a default too: three characters and the terminator fill the four bytes. A
  // null default counts as an empty text.
  EXPECT_EQ(GetProfileText("Test", "Missing", "default", small, sizeof small), 3);
  EXPECT_STREQ(small, "def");
  EXPECT_EQ(GetProfileText("Test", "Missing", nullptr, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST_F(SettingsStoreTest, WritersUseTheirTextForms) {
  // The first colour has its top bit set, so "%d" writes it as a negative number; the second,
  // 16777216 + 5, stays positive. Together they show that both kinds survive the round trip.
  ColorElement element{1, 0, 1, 0x80000000u, 0x01000005u, 0, 1};
  WriteIntSetting("Test", "Int", -5);
  WriteTwoIntSetting("Test", "Pair", 3, -4);
  WriteRectSetting("Test", "Rect", 1, 2, 3, 4);
  WriteColorElementSetting("Test", "Color", element);
  WriteProfileText("Test", "Text", "some text");
  EXPECT_EQ(FileValue("Test", "Int"), "-5");
  EXPECT_EQ(FileValue("Test", "Pair"), "3 -4");
  EXPECT_EQ(FileValue("Test", "Rect"), "1 2 3 4");
  EXPECT_EQ(FileValue("Test", "Color"), "1 0 1 -2147483648 16777221 0 1");
  EXPECT_EQ(FileValue("Test", "Text"), "some text");

  // And each reads back what it wrote.
  EXPECT_EQ(ReadColorElementSetting("Test", "Color"), element);
  SettingRect rect;
  ReadRectSetting(rect, "Test", "Rect");
  EXPECT_EQ(rect, (SettingRect{1, 2, 3, 4}));
}

TEST_F(SettingsStoreTest, WritingNoTextDeletesTheKey) {
  WriteProfileText("Test", "Text", "x");
  // A second key in the section shows that deleting one leaves its neighbour alone.
  WriteProfileText("Test", "Other", "y");
  EXPECT_TRUE(WriteProfileText("Test", "Text", nullptr));
  EXPECT_EQ(FileValue("Test", "Text"), "<none>");
  EXPECT_EQ(FileValue("Test", "Other"), "y");
}

TEST_F(SettingsStoreTest, ATextCannotAddLinesToTheFile) {
  // Written whole, this text would open a section of its own with a COMMAND key in it. Cut at the
  // CR, only the path is left.
  WriteProfileText("Recent", "a", "C:\\X.JS\r\n[CommandSettings]\r\nCOMMAND=do evil");
  WriteProfileText("Recent", "b", "first\nsecond");
  EXPECT_EQ(FileValue("Recent", "a"), "C:\\X.JS");
  EXPECT_EQ(FileValue("Recent", "b"), "first");
  EXPECT_EQ(FileValue("CommandSettings", "COMMAND"), "<none>");
  // The raw file is searched as well, in case the rest of the text landed under a name not asked
  // for above.
  EXPECT_EQ(TempDir::read(ini).find("evil"), std::string::npos);
}

// A settings file that cannot be written is said on standard error, once.
TEST_F(SettingsStoreTest, SettingsThatCannotBeSavedAreSaidOnce) {
  // The directory is not there, so the file cannot be created. SetProfileFileName only stores the
  // name and still succeeds.
  const std::string unwritable = dir / "missing/VELMO.INI";
  ASSERT_TRUE(SetProfileFileName(unwritable.c_str()));
  // The message depends on a static flag that is not reset, so no earlier test in the same process
  // may have failed to write to a named file.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteProfileText("Recent", "a", "x"));
  EXPECT_FALSE(WriteProfileText("Recent", "b", "y"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "velmo: the settings cannot be saved in " + unwritable + "\n");
}

TEST(SettingsStoreWithoutApplication, ReadsGiveDefaultsAndWritesFail) {
  // The fixture's tests need an application object; this one holds only if none is left when it
  // runs.
  ASSERT_EQ(AfxGetApp(), nullptr);
  EXPECT_FALSE(SetProfileFileName("VELMO.INI"));
  EXPECT_EQ(ReadIntSetting("Desktop", "StatusBar", 1), 1);
  EXPECT_FALSE(WriteIntSetting("Desktop", "StatusBar", 0));
}

}  // namespace
