// Full paths as the system sees them: a table of names and the paths they
// make, and the 259-character limit with run-time error 185.
#include "foundation/full_path.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation_test_support.h"
#include "foundation/runtime_error.h"
#include "tests/support/runtime_error_capture.h"

namespace {

// Checks MakeFullPath on the drives of the volume fixture and on a network share. Full wraps the
// call and returns the path as a string, so a table can compare names with their results. The
// second test makes a deep current directory to reach the length limit from both sides, and reads
// the error number and text when it is passed.
class FullPathTest : public VolumeFixture {
 protected:
  std::string Full(const std::string &name) {
    CFileName out;
    MakeFullPath(out, name.c_str());
    return out.Text();
  }
};

TEST_F(FullPathTest, NamesBecomeFullPaths) {
  tmp.write("share/DIR/F", "f");
  // The rows spell the share "FullSrv\Share", so it must be found regardless of case while the
  // result keeps the spelling given.
  SetNetworkShare("FULLSRV", "SHARE", tmp / "share");
  struct Case {
    std::string name, full;
  } cases[] = {
      {"A.JS", "D:\\WORK\\A.JS"},
      {"\\A.JS", "D:\\A.JS"},
      {"/A.JS", "D:/A.JS"},
      {"d:A.JS", "D:\\WORK\\A.JS"},
      {"c:A.JS", c + "\\A.JS"},
      {"sub\\..\\B", "D:\\WORK\\B"},
      {"D:\\WORK\\..\\X\\.\\A.JS", "D:\\X\\A.JS"},
      {"D:\\A\\B\\..\\..\\..\\C", "D:\\C"},
      {"D:\\..\\A", "D:\\A"},
      {"..\\..\\..\\A", "D:\\A"},
      {"D:\\A\\...\\B", "D:\\A\\...\\B"},
      {"D:\\A.\\B", "D:\\A.\\B"},
      {"D:\\A\\..", "D:\\A\\.."},
      {"D:/A/./B/../C", "D:/A/C"},
      {"\\\\FullSrv\\Share\\DIR\\..\\F", "\\\\FullSrv\\Share\\F"},
      {"\\\\FullSrv\\Share\\..\\F", "\\\\FullSrv\\Share\\F"},
  };
  for (const auto &k : cases) EXPECT_EQ(Full(k.name), k.full) << k.name;
}

TEST_F(FullPathTest, PathsLongerThan259CharactersRaise185) {
  // D:'s current directory: "D:" and 24 times "\abcdefghi", 242 characters.
  std::string linux = d, windows = "D:";
  for (int i = 0; i < 24; ++i) {
    linux += "/abcdefghi";
    windows += "\\abcdefghi";
  }
  // Writing a file makes the whole chain of folders, which must exist before it can become
  // current.
  tmp.write(linux.substr(tmp.path().size() + 1) + "/x", "");
  ASSERT_TRUE(SetCurrentDirectoryA(windows.c_str()));
  // 242 characters, a backslash and 16 more make exactly 259, the longest path that fits.
  EXPECT_EQ(Full("SIXTEEN-CHARS.XY").size(), 259u);

  std::string relative(20, 'r');
  EXPECT_EQ(RaisedError([&] { Full(relative); }), 185)
      << "no error for " << windows.size() + 1 + relative.size() << " characters";
  // The error text is the name as passed, without the directory put before it; below, it lacks the
  // "C:" too.
  EXPECT_EQ(GetErrorText(), relative);
  std::string rest = "\\" + std::string(300, 'y');
  EXPECT_EQ(RaisedError([&] { Full("C:" + rest); }), 185);
  EXPECT_EQ(GetErrorText(), rest);
}

}  // namespace
