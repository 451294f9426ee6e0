// Names in the temporary directory: unique files created at once, and the
// names of an editor's temporary copies made from a window title.
#include "foundation/temporary_names.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/file_name.h"
#include "foundation/foundation_test_support.h"

namespace {

class TemporaryNameTest : public VolumeFixture {
 protected:
  // Only names the directory; it comes into being when a test writes a file below it, and the
  // missing-directory test depends on that.
  ScopedEnv temp{"TMP", (tmp / "temp").c_str()};
  ScopedResourceLibrary resources;
  std::string Temp() { return WindowsName(tmp / "temp") + "\\"; }
};

TEST_F(TemporaryNameTest, UniqueFilesAreCreatedInTheTemporaryDirectory) {
  tmp.write("temp/placeholder", "");
  CFileName first, second;
  ASSERT_TRUE(MakeTempFileName(first, nullptr));
  ASSERT_TRUE(MakeTempFileName(second, "VLM"));
  EXPECT_NE(std::string(first.Text()), std::string(second.Text()));
  // GetTempFileNameA uses no more than three characters of a prefix, so the default "Temp" appears
  // as "Tem".
  EXPECT_EQ(std::string(first.Text()).rfind(Temp() + "Tem", 0), 0u) << first.Text();
  EXPECT_EQ(std::string(second.Text()).rfind(Temp() + "VLM", 0), 0u) << second.Text();
  EXPECT_EQ(TempDir::read(tmp / ("temp/" + std::string(GetFileNamePart(first.Text())))), "");  // created, empty
}

TEST_F(TemporaryNameTest, NoTemporaryDirectoryNoName) {
  CFileName name = "old";
  EXPECT_FALSE(MakeTempFileName(name, nullptr));  // TMP names a missing directory
  EXPECT_TRUE(name.IsEmpty());
}

TEST_F(TemporaryNameTest, TitlesBecomeOneFileName) {
  // The fourth title's tab turns into a blank while the quote, bar and angle brackets vanish,
  // leaving "a bcdef", and type 41 adds no extension. The last title is cut after 14 characters,
  // in the middle of a word.
  struct Case {
    const char *title;
    int type;
    std::string name;
  } cases[] = {
      {"  Script  ", 12, "Velmora 'Script...'.js"},
      {"C:\\DIR\\A*B?.JS", 12, "Velmora 'CDIRAB.JS...'.js"},
      {"..\\../up/../x", 38, "Velmora '....up..x...'.txt"},
      {"a\tb\"c|d<e>f", 41, "Velmora 'a bcdef...'"},
      {"A title much longer than fourteen", 4, "Velmora 'A title much l...'.jfm"},
  };
  for (const auto &c : cases) {
    CFileName name;
    // Works without the directory being there, since the name is only put together and no file is
    // made.
    MakeTitledTempFileName(name, c.title, c.type);
    EXPECT_EQ(std::string(name.Text()), Temp() + c.name) << c.title;
  }
}

}  // namespace
