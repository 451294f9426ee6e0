/*
 * Checks the profile functions against real INI files in a temporary directory. The fixture writes
 * a known file and points the application object at it before each test. The tests then read
 * through that object, or write and read back, so each one starts from the same contents. The case
 * with no profile name stands outside the fixture and makes its own object.
 */
#include "platform/mfc/win_app.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/platform/temp_dir.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after dir, so it is destroyed first, while the directory still exists.
  CWinApp app;
  std::string ini;

  void SetUp() override {
    ini = dir.write("VELMO.INI",
                    "[Desktop]\n"
                    "Position=10 20 30 40\n"
                    "SplashScreen=1\n"
                    "[CommandSettings]\n"
                    "Language=9\n"
                    "Negative=-12\n"
                    "NotANumber=abc\n");
    // The application object releases the name with free, so the replacement must come from strdup
    // and not from new or c_str.
    std::free(const_cast<char *>(app.m_pszProfileName));
    app.m_pszProfileName = strdup(ini.c_str());
  }
};

TEST_F(ProfileTest, ReadsValuesAndDefaults) {
  EXPECT_EQ(AfxGetApp(), &app);
  struct Case {
    const char *section, *key, *defaultValue, *want;
  } cases[] = {
      {"Desktop", "Position", nullptr, "10 20 30 40"},
      {"desktop", "POSITION", "x", "10 20 30 40"},  // names ignore case
      {"Desktop", "Missing", "fallback", "fallback"},
      {"Desktop", "Missing", nullptr, ""},
      {"NoSection", "Position", "d", "d"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(app.GetProfileString(c.section, c.key, c.defaultValue), c.want) << c.section << "/" << c.key;

  EXPECT_EQ(app.GetProfileInt("CommandSettings", "Language", 0), 9u);
  // The function returns a UINT, so the cast is needed to turn 4294967284 back into -12.
  EXPECT_EQ((int)app.GetProfileInt("CommandSettings", "Negative", 0), -12);
  // The key exists but has no digits, which reads as 0. The default 5 is only for a missing key,
  // as the next check shows.
  EXPECT_EQ(app.GetProfileInt("CommandSettings", "NotANumber", 5), 0u);
  EXPECT_EQ(app.GetProfileInt("CommandSettings", "Missing", 5), 5u);
}

TEST_F(ProfileTest, WritesThroughToTheFile) {
  EXPECT_TRUE(app.WriteProfileString("Fonts", "Default", "Arial,10"));
  EXPECT_TRUE(app.WriteProfileInt("Desktop", "SplashScreen", -3));
  EXPECT_STREQ(app.GetProfileString("Fonts", "Default"), "Arial,10");
  EXPECT_EQ((int)app.GetProfileInt("Desktop", "SplashScreen", 0), -3);
  // Reading the file directly shows that the value reached the disk and not just a later read
  // through the same functions.
  std::string text = TempDir::read(ini);
  EXPECT_NE(text.find("SplashScreen=-3"), std::string::npos) << text;

  // A null value deletes the key; a null key deletes the section.
  EXPECT_TRUE(app.WriteProfileString("Desktop", "Position", nullptr));
  EXPECT_STREQ(app.GetProfileString("Desktop", "Position", "gone"), "gone");
  EXPECT_TRUE(app.WriteProfileString("CommandSettings", nullptr, nullptr));
  // Language was 9 in the fixture's file, so 7 can only be the default.
  EXPECT_EQ(app.GetProfileInt("CommandSettings", "Language", 7), 7u);
}

TEST_F(ProfileTest, LongValuesAndListsAreReadWhole) {
  // At 10003 characters the value overfills the 4096 and 8192 byte buffers, so the read doubles
  // twice and succeeds at 16384.
  std::string longValue(10000, 'v');
  longValue += "end";
  ASSERT_TRUE(app.WriteProfileString("CustomClasses", "cc0", longValue.c_str()));
  EXPECT_EQ(std::string(app.GetProfileString("CustomClasses", "cc0")), longValue);

  std::string expected;
  // Ten keys of 63 characters and 89 of 64, each with its NUL, make 6425 bytes, so the list needs
  // the second buffer of 8192.
  for (int i = 0; i < 99; ++i) {
    std::string key = "cc" + std::to_string(i) + std::string(60, 'k');
    ASSERT_TRUE(app.WriteProfileString("Many", key.c_str(), "1"));
    expected += key + '\0';
  }
  CString keys = app.GetProfileString("Many", nullptr);  // more than the first 4096 bytes
  // The list has NULs inside it, so the length must be passed; a plain C string conversion would
  // stop after the first key.
  EXPECT_EQ(std::string((LPCTSTR)keys, (size_t)keys.GetLength()), expected);
}

TEST_F(ProfileTest, AMissingFileGivesDefaultsAndIsCreatedByAWrite) {
  std::free(const_cast<char *>(app.m_pszProfileName));
  std::string fresh = dir / "NEW.INI";
  // Only the name is set here. The file first appears with the write below.
  app.m_pszProfileName = strdup(fresh.c_str());
  EXPECT_STREQ(app.GetProfileString("Desktop", "Position", "none"), "none");
  EXPECT_EQ(app.GetProfileInt("Desktop", "SplashScreen", 2), 2u);
  EXPECT_TRUE(app.WriteProfileInt("Desktop", "SplashScreen", 1));
  EXPECT_EQ(app.GetProfileInt("Desktop", "SplashScreen", 2), 1u);
}

TEST(Profile, WithoutAProfileFileReadsGiveDefaultsAndWritesFail) {
  CWinApp app;
  std::free(const_cast<char *>(app.m_pszProfileName));
  app.m_pszProfileName = nullptr;
  EXPECT_STREQ(app.GetProfileString("Desktop", "Position", "d"), "d");
  EXPECT_EQ(app.GetProfileInt("Desktop", "SplashScreen", 4), 4u);
  EXPECT_FALSE(app.WriteProfileString("Desktop", "Position", "1"));
  // The number goes through WriteProfileString, so the same null check refuses it.
  EXPECT_FALSE(app.WriteProfileInt("Desktop", "Position", 1));
}

}  // namespace
