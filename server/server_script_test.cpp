// Script references as a browser's address gives them, and the command and
// folder each becomes: arguments stay data whatever quotes and statements
// they hold, and only relative paths inside the application's folder run.
#include "server/server_script.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerScriptCommand, ArgumentsBecomeNumbersOrStringLiterals) {
  struct Case {
    const char *reference;
    const char *directory;
    const char *command;
  } cases[] = {
      {"orders.jfm", "", "_sys.forms.run(\"orders.jfm\")"},
      {"orders.jfm()", "", "_sys.forms.run(\"orders.jfm\")"},
      {"orders.jfm(5,'a,b')", "", "_sys.forms.run(\"orders.jfm\", 5, \"a,b\")"},
      {"orders.jfm(+5,-1.25,1.2.3,.)", "", "_sys.forms.run(\"orders.jfm\", +5, -1.25, \"1.2.3\", \".\")"},
      // Blanks are kept, so " 5" is no number.
      {"orders.jfm( 5,x)", "", "_sys.forms.run(\"orders.jfm\", \" 5\", \"x\")"},
      // An argument without a separator after it is dropped.
      {"orders.jfm(5", "", "_sys.forms.run(\"orders.jfm\")"},
      {"orders.jfm(5,'open", "", "_sys.forms.run(\"orders.jfm\", 5)"},
      {"orders.jfm('done'", "", "_sys.forms.run(\"orders.jfm\")"},
      // Two separators in a row hold an empty text.
      {"orders.jfm(1,,2)", "", "_sys.forms.run(\"orders.jfm\", 1, \"\", 2)"},
      // A quoted argument's text is escaped again: its quote cannot end the literal.
      {"f.jfm('\\',');evil();//')", "", "_sys.forms.run(\"f.jfm\", \"\\\\\", \");evil();//\")"},
      {"f.jfm(\"\\\");evil(\")", "", "_sys.forms.run(\"f.jfm\", \"\\\\\")"},
      {"f.jfm(a\"b)", "", "_sys.forms.run(\"f.jfm\", \"a\\\"b\")"},
      {"sales\\2024\\f.jfm(1)", "sales\\2024", "_sys.forms.run(\"f.jfm\", 1)"},
      {"sales/f.jfm", "sales", "_sys.forms.run(\"f.jfm\")"},
  };
  for (const Case &c : cases) {
    ServerScriptCommand command;
    ASSERT_TRUE(BuildServerScriptCommand(c.reference, command)) << c.reference;
    EXPECT_EQ(command.directory, c.directory) << c.reference;
    EXPECT_EQ(command.command, c.command) << c.reference;
  }
}

TEST(ServerScriptCommand, OnlyRelativePathsInsideTheApplicationRun) {
  for (const char *reference :
       {"", "(1)", "/etc/f.jfm", "\\f.jfm", "C:\\f.jfm", "c:f.jfm", "..\\f.jfm", "a/../../f.jfm", "a\\..\\f.jfm",
        ".hidden.jfm", "a//f.jfm", "a\\\\f.jfm", "a/", "f\x01.jfm", "\\\\host\\share\\f.jfm"}) {
    ServerScriptCommand command;
    EXPECT_FALSE(BuildServerScriptCommand(reference, command)) << reference;
  }
}

}  // namespace
