/*
 * Runs the shared text routines on small fixed inputs and compares the results, with one test for
 * each family of routines. Where a routine has several edge cases, a table pairs inputs with
 * expected results and a loop walks it. Routines that edit in place get a writable copy of the row
 * first, because a string literal must not be changed. The tests share no state, so they can run
 * in any order.
 */
#include "foundation/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextHelpers, Blanks) {
  EXPECT_TRUE(IsBlankString(""));
  EXPECT_TRUE(IsBlankString("   "));
  EXPECT_FALSE(IsBlankString("  x"));
  EXPECT_TRUE(IsBlankN("  x", 2));
  EXPECT_FALSE(IsBlankN("  x", 3));
  EXPECT_TRUE(IsBlankN("x", 0));
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_STREQ(SkipBlanks("  ab "), "ab ");

  struct {
    const char *text;
    const char *trimmed;
    int length;
  } trims[] = {{"ab  ", "ab", 2}, {"    ", "", 0}, {"", "", 0}, {" a b", " a b", 4}};
  for (const auto &t : trims) {
    // Sixteen bytes must hold the longest row and its NUL, since strcpy checks no bounds; a longer
    // row needs a larger buffer.
    char buffer[16];
    std::strcpy(buffer, t.text);
    // Starts at -1, which no row expects, so a call that leaves the length unwritten fails even
    // where 0 is right.
    int length = -1;
    EXPECT_STREQ(TrimTrailingBlanks(buffer, &length), t.trimmed);
    EXPECT_EQ(length, t.length);
  }

  struct {
    const char *text;
    const char *collapsed;
  } collapses[] = {
      {"  a    b   c  ", "a b c"},
      {"x  'a    b'  \"c   d\"  y", "x 'a    b' \"c   d\" y"},
      {"p  \\'  q   r'", "p \\' q r'"},  // an escaped quote opens nothing
      {"   ", ""},
  };
  for (const auto &c : collapses) {
    char buffer[64];
    std::strcpy(buffer, c.text);
    EXPECT_STREQ(CollapseBlanks(buffer), c.collapsed) << c.text;
  }
}

TEST(TextHelpers, PaddingJustifyingAndReplacing) {
  char buffer[16] = "abc";
  PadWithBlanks(buffer, 6, 3);
  EXPECT_STREQ(buffer, "abc   ");
  std::strcpy(buffer, "42");
  RightJustify(buffer, 5, '0');
  EXPECT_STREQ(buffer, "00042");
  // Six characters already reach past index 4, so the text must come back whole, neither cut nor
  // moved.
  std::strcpy(buffer, "123456");
  RightJustify(buffer, 4, ' ');
  EXPECT_STREQ(buffer, "123456");
  std::strcpy(buffer, "a\r\nb c");
  ReplaceLineBreaksWithBlanks(buffer);
  EXPECT_STREQ(buffer, "a  b c");
  ReplaceBlanksWithPlus(buffer);
  EXPECT_STREQ(buffer, "a++b+c");

  // Three pairs fill six bytes; the seventh, 0xEE, shows whether the fill runs too far. The low
  // byte of 0x0720 comes first in memory, hence 0x20 before 0x07.
  uint8_t pairs[7] = {0, 0, 0, 0, 0, 0, 0xEE};
  FillBytePairs(pairs, 0x0720, 3);
  EXPECT_EQ(pairs[0], 0x20);
  EXPECT_EQ(pairs[1], 0x07);
  EXPECT_EQ(pairs[4], 0x20);
  EXPECT_EQ(pairs[5], 0x07);
  EXPECT_EQ(pairs[6], 0xEE);
}

TEST(TextHelpers, FindsBytes) {
  const char buffer[] = "Hello\0World";
  EXPECT_EQ(FindBytes("World", 5, buffer, 11, false), buffer + 6);  // past the NUL
  EXPECT_EQ(FindBytes("WORLD", 5, buffer, 11, false), nullptr);
  EXPECT_EQ(FindBytes("WORLD", 5, buffer, 11, true), buffer + 6);
  // Byte 0xE9 upper-cases to 0xC9 in the Western ANSI code page, so this needs case rules beyond
  // the ASCII letters.
  const char accented[] = "x \xc9T\xc9";
  EXPECT_EQ(FindBytes("\xe9t\xe9", 3, accented, 5, true), accented + 2);
  EXPECT_EQ(FindBytes("", 0, buffer, 11, false), nullptr);
  EXPECT_EQ(FindBytes("World!", 6, buffer, 11, false), nullptr);
}

TEST(TextHelpers, Case) {
  char buffer[32];
  CapitalizeWords(buffer, "hELLO wORLD\tagain");
  EXPECT_STREQ(buffer, "Hello World\tAgain");
  CString text = "mAIN MENU";
  CapitalizeCString(text);
  EXPECT_STREQ(text, "Main menu");
  CString empty;
  CapitalizeCString(empty);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(EnlargeInitialLetters("Big  news", "+1"), "<Font Size=+1>B</Font>ig  <Font Size=+1>n</Font>ews");
}

TEST(TextHelpers, MatchesWildcards) {
  // For abcabd and *abd, the partial match at index 0 breaks at c, and the search has to resume
  // and succeed at index 3. The pattern must also use up the whole name, so *.w does not match
  // report.wfm.
  struct {
    const char *name;
    const char *pattern;
    bool matches;
  } cases[] = {
      {"report.wfm", "*.wfm", true},   {"report.wfm", "r?port.*", true}, {"report.wfm", "R?PORT.*", false},
      {"report.wfm", "*", true},       {"", "*", true},                  {"", "?", false},
      {"abcabd", "*abd", true},        {"abcabc", "*abd", false},        {"a", "a*?", true},
      {"ab", "a?", true},              {"a", "a?", false},               {"mississippi", "m*iss*ppi", true},
      {"report.wfm", "*.w", false},    {"x.txt", "x.txt", true},
  };
  for (const auto &c : cases) EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(TextHelpers, RewritesSortKeywords) {
  struct {
    const char *source;
    const char *text;
    const char *word;
  } cases[] = {
      {"  name desc  ", "name", "DESC"},
      {"last + first   Ascending", "last + first", "ASCENDING"},
      {"name size", "name size", ""},
      {" name ", "name", ""},
  };
  for (const auto &c : cases) {
    // The word starts as x so that the rows expecting an empty one prove that it gets cleared.
    std::string text, word = "x";
    SplitTrailingKeyword(c.source, &text, &word);
    EXPECT_EQ(text, c.text) << c.source;
    EXPECT_EQ(word, c.word) << c.source;
  }
}

TEST(TextHelpers, NormalizesFileReferences) {
  struct {
    const char *text;
    const char *name;
  } cases[] = {
      {":MyDb:CUSTOMER.DBF", "Customer"}, {":MyDb:parts.db", "Parts"},   {":x:Report.QRY", "Qry"},
      {":x:plain", "Plain"},              {":x:odd.", "Odd."},          {"orders.dbf", "Orders"},
      {"notes.txt", "Notes"},             {"\"My Table.dbf\"", "My table"},
  };
  for (const auto &c : cases) {
    CString text = c.text;
    NormalizeFileReference(text);
    EXPECT_STREQ(text, c.name) << c.text;
  }
}

}  // namespace
