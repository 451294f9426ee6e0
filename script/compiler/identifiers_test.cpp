/*
 * Pins down the identifier helpers with small tables of texts and expected results: the validity
 * test, the rewriting of any text into an identifier, the trimmed length, the alias arrows and the
 * single-name test. The tests share no state, and a failed row of a table prints its text.
 */
#include "script/compiler/identifiers.h"

#include <gtest/gtest.h>

TEST(Identifiers, IsIdentifier) {
  struct Case { const char *text; bool identifier; };
  const Case cases[] = {
      {"", false}, {"9a", false}, {"_x1", true}, {"name", true}, {"a b", false},
      {"a-b", false}, {"\xe9t\xe9", true}, {"x\xff", true}, {"A9_", true},
  };
  for (const Case &c : cases) EXPECT_EQ(IsIdentifier(c.text), c.identifier) << c.text;
}

TEST(Identifiers, MakeIdentifier) {
  struct Case { const char *text; const char *identifier; };
  // The last two rows sit on either side of the 31-character limit: the first makes 29 characters
  // and stays whole, the second makes 32 and loses its final 't'. In " lead" the leading blank
  // itself becomes the '_', so no capital follows.
  const Case cases[] = {
      {"My Field", "myField"},
      {"1st name", "_stName"},
      {"a-b", "a_b"},
      {"", ""},
      {"ORDER  DATE", "orderDate"},
      {" lead", "_lead"},
      {"a _b", "a_B"},
      {"x -y", "x_Y"},
      {"total $", "total_"},
      {"customer number of the first order", "customerNumberOfTheFirstOrder"},
      {"one two three four five six seven eight", "oneTwoThreeFourFiveSixSevenEigh"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    MakeIdentifier(text);
    EXPECT_EQ(text, c.identifier) << c.text;
    EXPECT_LE(text.size(), kMaxMadeIdentifier);
  }
}

TEST(Identifiers, TrimmedLengthDropsOnlyTrailingBlanks) {
  EXPECT_EQ(TrimmedLength("  ab  ", 6), 4u);
  EXPECT_EQ(TrimmedLength("    ", 4), 0u);
  // A tab is not a blank here, so the length stays 3.
  EXPECT_EQ(TrimmedLength("ab\t", 3), 3u);
  EXPECT_EQ(TrimmedLength("ab  cd", 4), 2u);
}

TEST(Identifiers, RewritesAliasArrows) {
  EXPECT_EQ(NormalizeAliasArrow(" customer -> name "), "customer->name");
  EXPECT_EQ(NormalizeAliasArrow("my table->first name"), ":my table:->:first name:");
  EXPECT_EQ(NormalizeAliasArrow("plain"), "plain");
  EXPECT_EQ(NormalizeAliasArrow("two words"), ":two words:");
}

TEST(Identifiers, SingleNames) {
  struct {
    const char *text;
    int result;
  } cases[] = {
      {"customer", 0}, {"form.title", 0}, {"", 1},      {" customer", 1}, {"customer ", 1},
      {"a b", 1},      {"a.b.c", 1},      {"a+b", 1},   {"12", 1},        {"if", 1},
  };
  for (const auto &c : cases) EXPECT_EQ(IsNotSingleName(c.text), c.result) << c.text;
}
