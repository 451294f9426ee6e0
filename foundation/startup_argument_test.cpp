// The start-up argument: a file to open, a program to run with its arguments
// put into a command, the "COMMAND" setting when there is no argument; and
// the escaping that keeps names inside their string literals.
#include "foundation/startup_argument.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation_test_support.h"
#include "foundation/settings_test_support.h"
#include "foundation/source_string.h"

namespace {

// The third case tries to close the literal and call quit(); with both quotes escaped it stays
// plain text.
TEST(EscapeSourceString, KeepsTheTextOneLiteral) {
  struct Case {
    const char *text;
    const char *escaped;
  } cases[] = {
      {"C:\\APP\\MAIN.JS", "C:\\\\APP\\\\MAIN.JS"},
      {"two\nlines\r", "two\\nlines\\r"},
      {"a\"); quit(); (\"", "a\\\"); quit(); (\\\""},
      {"it's", "it\\'s"},
      {"plain", "plain"},
  };
  for (const Case &c : cases) EXPECT_EQ(EscapeSourceString(c.text), c.escaped) << c.text;
}

// Only a word's first character can open a delimited word: in a"b the quote is ordinary text and
// gets escaped. A missing closer takes the rest of the text as it is, without adding the closer.
TEST(BuildStartupArgumentList, PlainQuotedAndBracketedWords) {
  struct Case {
    const char *rest;
    const char *list;
  } cases[] = {
      {" a 'b c' [d e]", "\"a\",'b c',[d e]"},
      {"\"x y\"  z", "\"x y\",\"z\""},
      {"'open to the end", "'open to the end"},
      {"[no closer", "[no closer"},
      {"a\"b c\\d", "\"a\\\"b\",\"c\\\\d\""},
      {"   ", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(BuildStartupArgumentList(c.rest), c.list) << c.rest;
}

class StartupArgumentTest : public SettingsFileTest {
 protected:
  // Lives as long as each test, because the expected commands come from resource formats.
  ScopedResourceLibrary resources;
};

TEST_F(StartupArgumentTest, FilesProgramsAndTheCommandSetting) {
  // The setting is present for every case, yet only the last one, with the empty argument, may
  // return it.
  WriteFile("[CommandSettings]\nCOMMAND=? \"from the settings\"\n");
  // The ", " after the program name comes from the resource format; the bare "," between arguments
  // comes from BuildStartupArgumentList.
  struct Case {
    const char *argument;
    bool isFile;
    const char *text;
  } cases[] = {
      {"\"My Forms\\order entry.jfm\"", true, "My Forms\\order entry.jfm"},
      {"MAIN.JS", true, "MAIN.JS"},
      {"..\\up.js", true, "..\\up.js"},
      {"\"", false, "_sys.scripts.run(\"\\\"\")"},
      {"REPORT", false, "_sys.scripts.run(\"REPORT\")"},
      {"REPORT a 'b c' [d e]", false, "_sys.scripts.run(\"REPORT\", \"a\",'b c',[d e])"},
      {"C:\\TOOLS\\RUN.ME now", false, "_sys.scripts.run(\"C:\\\\TOOLS\\\\RUN.ME\", \"now\")"},
      {"-Q foo", false, "_sys.scripts.run(\"-Q\", \"foo\")"},
      {"", false, "? \"from the settings\""},
  };
  for (const Case &c : cases) {
    std::optional<StartupText> text = DecideStartupArgument(c.argument);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(text) << c.argument;
    EXPECT_EQ(text->isFile, c.isFile) << c.argument;
    EXPECT_EQ(text->text, c.text) << c.argument;
  }
}

TEST_F(StartupArgumentTest, NoArgumentAndNoCommandIsNothing) {
  // The section exists but lacks the COMMAND key, so the missing key alone must give no result.
  WriteFile("[CommandSettings]\nPATH=x\n");
  EXPECT_FALSE(DecideStartupArgument(""));
  EXPECT_FALSE(DecideStartupArgument(nullptr));
}

TEST_F(StartupArgumentTest, TheTextFitsTheCommandBuffer) {
  // 803 characters with a dot and no blank take the file branch.
  const std::string longName = std::string(800, 'n') + ".js";
  EXPECT_EQ(DecideStartupArgument(longName.c_str())->text.size(), kMaxStartupText);
  // The blank and the missing quotes send this one through the argument list and the resource
  // format, so the cut is checked on the built command, not on the argument.
  const std::string longCommand = "P " + std::string(800, 'a');
  EXPECT_EQ(DecideStartupArgument(longCommand.c_str())->text.size(), kMaxStartupText);
}

}  // namespace
