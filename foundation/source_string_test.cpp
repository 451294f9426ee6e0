// Texts built into script source: a name stays one string literal, and the
// format chosen around a file name quotes only what needs and takes quotes.
#include "foundation/source_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeSourceString, EveryCharacterThatCouldEndTheLiteralIsEscaped) {
  struct Case {
    const char *text;
    const char *escaped;
  } cases[] = {
      {"C:\\work\\a.js", "C:\\\\work\\\\a.js"},
      {"a\"b", "a\\\"b"},
      {"it's", "it\\'s"},
      {"two\r\nlines", "two\\r\\nlines"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(EscapeSourceString(c.text), c.escaped) << c.text;
}

TEST(PickFileNameFormat, QuotesAValidNameThatIsNeitherATableNorQuoted) {
  const std::string tooLong(300, 'x');
  struct Case {
    const char *name;
    bool quoting;
  } cases[] = {
      {"customer.dbf", true},
      {"C:\\data\\my orders.dbf", true},
      {"/data/a,b.dbf", true},
      {":DATA:CUSTOMER", false},    // a table through its alias
      {"\"customer.dbf\"", false},  // already quoted
      {"cust*.dbf", false},          // a pattern is no file name
      {"a|b", false},
      {"line\nbreak", false},
      {"", false},
      {tooLong.c_str(), false},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(PickFileNameFormat(c.name, "%s %s", "%s \"%s\""), c.quoting ? "%s \"%s\"" : "%s %s") << c.name;
}

}  // namespace
