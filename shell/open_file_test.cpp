// Opening a file by its type: the run command each type gets, with the name
// kept inside its string literal, and the custom colours of the settings.
#include "shell/open_file.h"

#include <gtest/gtest.h>

#include "foundation/foundation_test_support.h"
#include "foundation/settings_test_support.h"
#include "shell/custom_colors.h"

namespace {

TEST(BuildFileRunCommand, EachTypeRunsThroughItsSysObject) {
  ScopedResourceLibrary resources;
  struct Case {
    int type;
    const char *name;
    const char *command;  // null: none
  } cases[] = {
      {12, "C:\\APP\\MAIN.JS", "_sys.scripts.run(\"C:\\\\APP\\\\MAIN.JS\")"},
      {13, "C:\\APP\\MAIN.JO", "_sys.scripts.run(\"C:\\\\APP\\\\MAIN.JO\")"},
      {4, "C:\\F\\ORDER.JFM", "_sys.forms.run(\"C:\\\\F\\\\ORDER.JFM\")"},
      {10, "C:\\R.JRP", "_sys.reports.run(\"C:\\\\R.JRP\")"},
      {8, "C:\\LIB.CC", "_sys.scripts.load(\"C:\\\\LIB.CC\")"},
      {0, "C:\\CUSTOMER.DBF", "_sys.tables.run(\"C:\\\\CUSTOMER.DBF\")"},
      {3, "C:\\Q.SQL", "_sys.queries.run(\"C:\\\\Q.SQL\")"},
      {20, "C:\\LOGO.BMP", "_sys.images.run(\"C:\\\\LOGO.BMP\")"},
      {44, "C:\\TOOL.EXE", "_sys.os.exec(\"C:\\\\TOOL.EXE\")"},
      {12, "C:\\A\"); quit(); (\".JS", "_sys.scripts.run(\"C:\\\\A\\\"); quit(); (\\\".JS\")"},
      {38, "C:\\NOTES.TXT", nullptr},
      {41, "C:\\NOTHING", nullptr},
  };
  for (const Case &c : cases) {
    const std::optional<std::string> command = BuildFileRunCommand(c.type, c.name);
    if (!c.command) {
      EXPECT_FALSE(command) << c.name;
      continue;
    }
    ASSERT_TRUE(command) << c.name;
    EXPECT_EQ(*command, c.command) << c.name;
  }
}

TEST(DroppedFileCommand, AnAliasNameIsATableAndADotNamesANewFile) {
  ScopedResourceLibrary resources;
  struct Case {
    const char *name;
    const char *command;  // null: none
  } cases[] = {
      {":DATA:CUSTOMER", "_sys.tables.run(\":DATA:CUSTOMER\")"},
      {"/app/main.js", "_sys.scripts.run(\"/app/main.js\")"},
      {"/app/order.jfm", "_sys.forms.run(\"/app/order.jfm\")"},
      {".order.jfm", nullptr},
      {"/app/notes.txt", nullptr},
  };
  for (const Case &c : cases) {
    const std::optional<std::string> command = DroppedFileCommand(c.name);
    EXPECT_EQ(command.value_or("(none)"), c.command ? c.command : "(none)") << c.name;
  }
}

class CustomColorsTest : public SettingsFileTest {};

TEST_F(CustomColorsTest, CommaSeparatedNumbersFillTheSixteenColours) {
  CustomColors().fill(0xFFFFFF);
  WriteFile("[CustomColors]\nColors=255, 65280,x,16711680\n");
  ReadCustomColors();
  EXPECT_EQ(CustomColors()[0], 255u);
  EXPECT_EQ(CustomColors()[1], 65280u);
  EXPECT_EQ(CustomColors()[2], 0xFFFFFFu) << "not a number: kept";
  EXPECT_EQ(CustomColors()[3], 16711680u);
  EXPECT_EQ(CustomColors()[15], 0xFFFFFFu);
}

}  // namespace
