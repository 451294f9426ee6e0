// Current directories per volume, the default directory, the existence
// tests, and the path edits that go with them.
#include "foundation/current_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/full_path.h"
#include "platform/win32/kernel/last_error.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// Runs the directory functions against volumes laid out by VolumeFixture, to which SetUp adds a
// hidden file, long names and a network share. The tests start with D:\WORK as the current
// directory and read the state back through Text after each step, so the order of the steps within
// a test matters. PathEdits needs no volumes and checks pure text edits from tables.
class CurrentDirectoryTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    tmp.write("d/WORK/SUB/.hidden", "h");
    tmp.write("d/Long Directory Name/Another Long Name.txt", "l");
    tmp.write("share/x", "x");
    SetNetworkShare("CURSRV", "SHARE", tmp / "share");
  }

  // Lets a getter that fills a CFileName be compared as a plain string within one expression.
  static std::string Text(void (*get)(CFileName &)) {
    CFileName out;
    get(out);
    return out.Text();
  }
};

TEST_F(CurrentDirectoryTest, EachVolumeKeepsItsDirectory) {
  CFileName directory = "D:";
  GetDirectoryOnVolume(directory);
  EXPECT_STREQ(directory, "\\WORK\\");
  directory = "C:";
  GetDirectoryOnVolume(directory);
  EXPECT_EQ(std::string(directory.Text()), c.substr(2) + "\\");
  // The share is not the current volume, so its directory is just the root's backslash.
  directory = "\\\\CURSRV\\SHARE";
  GetDirectoryOnVolume(directory);
  EXPECT_STREQ(directory, "\\");
  // The file part is dropped and the drive letter comes back upper-cased; the path need not be
  // where the drive stands.
  CFileName drive = "d:\\other\\file.txt";
  GetDriveCurrentDirectory(drive);
  EXPECT_STREQ(drive, "D:\\WORK\\");

  EXPECT_EQ(Text(GetCurrentDirectoryFull), "D:\\WORK\\");
  EXPECT_EQ(Text(GetCurrentDirectoryPart), "\\WORK\\");
  EXPECT_EQ(Text(GetCurrentDirectoryNoSlash), "D:\\WORK");
  ASSERT_EQ(ChangeCurrentDirectory("\\"), 0u);
  EXPECT_EQ(Text(GetCurrentDirectoryNoSlash), "D:\\");  // a root keeps its slash
  EXPECT_EQ(Text(GetCurrentDirectoryPart), "\\");
  EXPECT_EQ(ChangeCurrentDirectory("D:\\missing"), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Text(GetCurrentDirectoryNoSlash), "D:\\");  // unchanged

  ASSERT_EQ(ChangeCurrentDirectory("D:\\WORK"), 0u);
  EXPECT_FALSE(ChangeToVolume("d:\\elsewhere"));
  // The "x" plays no part: the change goes to the current directory of C.
  EXPECT_TRUE(ChangeToVolume("C:x"));
  EXPECT_EQ(Text(GetCurrentDirectoryNoSlash), c);
  EXPECT_TRUE(ChangeToVolume("D:"));
  EXPECT_EQ(Text(GetCurrentDirectoryNoSlash), "D:\\WORK");
}

TEST_F(CurrentDirectoryTest, TheDefaultDirectoryAndItsVolume) {
  // A directory that cannot be entered must leave the default volume alone, which the next line
  // checks.
  EXPECT_FALSE(SetDefaultDirectory("C:\\no such directory"));
  EXPECT_STREQ(GetDefaultVolumeRoot(), "D:");
  ASSERT_TRUE(SetDefaultDirectory((c + "\\d").c_str()));
  EXPECT_STREQ(GetDefaultVolumeRoot(), "C:");
  EXPECT_EQ(Text(GetCurrentDirectoryNoSlash), c + "\\d");

  // The volume's current directory becomes the session's and the most
  // recent directory.
  FakeDatabaseLayer database;
  RecordingRecentDirectories recent;
  // C is current here, so the result shows that the directory is taken from the volume named and
  // not from the current one.
  ApplyDefaultDirectory("D:");
  EXPECT_EQ(database.sessionDirectory, "D:\\WORK");
  ApplyDefaultDirectory("c:\\anything");
  EXPECT_EQ(database.sessionDirectory, c + "\\d");
  ApplyDefaultDirectory("D:\\");
  // Each call reaches the list, the repeated D:\WORK included.
  EXPECT_EQ(recent.added, (std::vector<std::string>{"D:\\WORK", c + "\\d", "D:\\WORK"}));
}

TEST_F(CurrentDirectoryTest, ExistenceTestsGiveTheDirectoryBack) {
  struct Case {
    const char *name;
    bool exists;
  } cases[] = {
      {"SUB", true},     {" SUB\\ ", true},  {"D:\\WORK\\SUB\\", true}, {"d:\\work", true},
      {"D:\\", true},    {"\\\\CURSRV\\SHARE", true}, {"MISSING", false},  {"", false},
      {"A.JS", false},
  };
  for (const auto &k : cases) {
    EXPECT_EQ(DirectoryExists(k.name), k.exists) << k.name;
    // Checked after failures as well as successes, since each test may have moved the process
    // elsewhere.
    EXPECT_EQ(Text(GetCurrentDirectoryNoSlash), "D:\\WORK") << k.name;
  }
  CFileName canonical;
  // The canonical name is read back from the platform after entering, which resolves the ".." and
  // drops the trailing slash.
  ASSERT_TRUE(DirectoryExists("D:\\WORK\\X\\..\\SUB\\", canonical));
  EXPECT_STREQ(canonical, "D:\\WORK\\SUB");

  EXPECT_TRUE(FileExists("A.JS"));
  EXPECT_TRUE(FileExists("SUB\\.hidden"));  // mask 130 takes hidden files
  EXPECT_FALSE(FileExists("SUB"));          // but no directories
  EXPECT_FALSE(FileExists("MISSING.JS"));
  EXPECT_TRUE(FileDirectoryExists("SUB\\NEW.TXT"));
  EXPECT_TRUE(FileDirectoryExists("NEW.TXT"));
  EXPECT_FALSE(FileDirectoryExists("NOSUB\\NEW.TXT"));
}

TEST_F(CurrentDirectoryTest, ThePrefixOfTheCurrentDirectory) {
  EXPECT_STREQ(SkipCurrentDirectoryPrefix("d:\\work\\SUB\\X"), "SUB\\X");
  // The text agrees as far as "D:\WORK", but the prefix includes the backslash after it.
  EXPECT_STREQ(SkipCurrentDirectoryPrefix("D:\\WORKS\\X"), "D:\\WORKS\\X");
  // Shorter than the prefix with its backslash, so it comes back whole.
  EXPECT_STREQ(SkipCurrentDirectoryPrefix("D:\\WORK"), "D:\\WORK");
  ASSERT_EQ(ChangeCurrentDirectory("D:\\"), 0u);
  EXPECT_STREQ(SkipCurrentDirectoryPrefix("D:\\X"), "D:\\X");  // a root is kept
}

TEST(PathEdits, SlashesBlanksAndComponents) {
  struct Slash {
    const char *text;
    const char *appended;
    const char *removed;
  } slashes[] = {
      {"D:\\WORK", "D:\\WORK\\", "D:\\WORK"}, {"D:\\WORK\\", "D:\\WORK\\", "D:\\WORK"},
      {"D:\\", "D:\\", "D:\\"},               {"D:", "D:\\", "D:"},
      {"dir/", "dir/\\", "dir"},              {"\\", "\\", "\\"},
      {"", "", ""},
  };
  for (const auto &s : slashes) {
    CFileName text = s.text;
    AppendBackslash(text);
    EXPECT_STREQ(text, s.appended) << s.text;
    // The first edit changed the text, so the second starts again from the table's.
    text = s.text;
    RemoveTrailingSlash(text.Buffer());
    EXPECT_STREQ(text, s.removed) << s.text;
  }
  CFileName trimmed;
  CopyTrimmedFileName(trimmed, "   A B.TXT  ");
  EXPECT_STREQ(trimmed, "A B.TXT");
  CopyTrimmedFileName(trimmed, (" " + std::string(300, 'x')).c_str());
  // 259 characters are MAX_PATH less the closing null; the leading blank is gone before the cut.
  EXPECT_EQ(trimmed.Length(), 259);

  std::vector<CString> components;
  SplitPathComponents("C:\\DIR\\\\SUB/FILE.TXT", components);
  // Neither the drive nor the empty place between the doubled backslashes counts as a component,
  // which leaves DIR, SUB and FILE.TXT.
  ASSERT_EQ(components.size(), 3u);
  EXPECT_STREQ(components[0], "DIR");
  EXPECT_STREQ(components[2], "FILE.TXT");
  CString collapsed;
  CollapseSlashes("C:\\\\DIR//SUB\\\\\\F", collapsed);
  // A run of slashes shrinks to one of its own kind: "//" becomes "/", not a backslash.
  EXPECT_STREQ(collapsed, "C:\\DIR/SUB\\F");
}

TEST_F(CurrentDirectoryTest, ShortComponentsBecomeLong) {
  CFileName path = "D:\\LONGDI~1\\ANOTHE~1.TXT";
  ExpandShortNames(path, true);
  EXPECT_STREQ(path, "D:\\Long Directory Name\\Another Long Name.txt");
  path = "d:\\work\\a.js";
  ExpandShortNames(path, true);
  EXPECT_STREQ(path, "d:\\work\\a.js");  // nothing marked
  // With false, components without a "~" are looked up too and take the spelling on disk; the
  // drive letter stays as written.
  ExpandShortNames(path, false);
  EXPECT_STREQ(path, "d:\\WORK\\A.JS");
  path = "D:\\LONGDI~1\\MISSING\\X";
  ExpandShortNames(path, false);
  // The component that cannot be found and what follows it stay as written, while the part before
  // is still expanded.
  EXPECT_STREQ(path, "D:\\Long Directory Name\\MISSING\\X");
}

}  // namespace
