// The exact source forms of texts: the forms the designer has always
// written, and the texts whose old forms did not read back (a double quote
// with "&&" but no single quote, a text escaped twice).
#include <gtest/gtest.h>

#include "ide/formdesigner/source_values.h"

namespace {

TEST(StringExpressionTest, EachTextHasItsSourceForm) {
  struct Case {
    const char *text;
    const char *source;
  } cases[] = {
      // Plain texts and the quote that is not in them.
      {"", "\"\""},
      {"abc", "\"abc\""},
      {"a\"b", "'a\"b'"},
      {"it's", "\"it's\""},
      // Both quotes: the runs of double quotes go single-quoted, no empty
      // piece after a text that ends in one.
      {"a\"b'c", "\"a\" + '\"' + \"b'c\""},
      {"a'b\"", "\"a'b\" + '\"'"},
      {"\"\"x'", "'\"\"' + \"x'\""},
      // Runs of ampersands never stand inside a literal; a lone one does.
      {"a&&b", "\"a\" + '&' + '&' + \"b\""},
      {"a&&b&&c", "\"a\" + '&' + '&' + \"b\" + '&' + '&' + \"c\""},
      {"a&&", "\"a\" + '&' + '&' + \"\""},
      {"&&b", "'&' + '&' + \"b\""},
      {"a&&&b", "\"a\" + '&' + '&' + '&' + \"b\""},
      {"a&b", "\"a&b\""},
      // A double quote and "&&" without a single quote: every piece reads back.
      {"a\"&&b", "'a\"' + '&' + '&' + \"b\""},
      {"x'\"&&y", "\"x'\" + '\"' + '&' + '&' + \"y\""},
      // Escapes are made once: a line feed is never doubled into "\\n".
      {"a\r\nb", "\"a\\r\\nb\""},
      {"a\tb", "\"a\\tb\""},
      {"c:\\dir\\new", "\"c:\\\\dir\\\\new\""},
      {"\\n", "\"\\\\n\""},
      {"q\"\n'", "\"q\" + '\"' + \"\\n'\""},
  };
  for (const Case &c : cases) EXPECT_EQ(StringExpression(c.text), c.source) << c.text;
}

TEST(StringExpressionTest, EscapedTextsKeepTheirOtherCharacters) {
  EXPECT_EQ(EscapeSourceText("plain name.prg"), "plain name.prg");
  EXPECT_EQ(EscapeSourceText("a\\b\n"), "a\\\\b\\n");
}

}  // namespace
