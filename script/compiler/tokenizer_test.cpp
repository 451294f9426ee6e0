// The keyword table, the reserved-word hash and the line tokenizer: token
// numbers, number widths and decimals, strings and escapes, operators by
// longest match, comments and the SQL mode's mapping of words.
#include "script/compiler/keyword_table.h"
#include "script/compiler/tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The records point into `line`, so the text must outlive the result; the tests pass string
// literals. The default flag 1 is none of the tokenizer's own bits, which gives plain script mode.
std::vector<TokenRecord> Tokens(const char *line, int flags = 1, int capacity = 640) {
  std::vector<TokenRecord> records(static_cast<size_t>(capacity));
  const char *cursor = line;
  TokenRecord *out = records.data();
  Tokenize(cursor, out, capacity, flags);
  // `out` ends one past the eol, so the cut leaves exactly the written records, with the eol last.
  records.resize(static_cast<size_t>(out - records.data()));
  return records;
}

std::vector<int32_t> Numbers(const char *line, int flags = 1) {
  std::vector<int32_t> numbers;
  for (const TokenRecord &r : Tokens(line, flags)) numbers.push_back(r.token);
  return numbers;
}

// Uses the raw text and length, so a string comes back without its quotes; GetTokenText and
// GetTokenEnd are tested separately.
std::string Text(const TokenRecord &r) { return std::string(r.text, static_cast<size_t>(r.length)); }

TEST(KeywordTable, NumbersAndTextsOfTheFixedEntries) {
  // The bare numbers 65 and 341 pin entries by their index. An entry added or removed ahead of
  // them shifts the numbers and fails here.
  struct Case {
    int32_t token;
    const char *text;
    uint8_t sql;
  } cases[] = {
      {TK_ABSTRACT, "abstract", 0}, {TK_SYS, "_sys", 0},     {TK_ELLIPSIS, "...", 0}, {TK_VLMDEBUG, "vlmdebug", 0},
      {65, "ABSOLUTE", 1},          {TK_SQL_AND, "AND", 1},  {TK_SQL_FALSE, "FALSE", 1}, {TK_SQL_IS, "IS", 1},
      {TK_SQL_NOT, "NOT", 1},       {TK_SQL_NULL, "NULL", 1}, {TK_SQL_OR, "OR", 1},    {TK_SQL_TRUE, "TRUE", 1},
      {341, "ZONE", 1},             {TK_EOL, "eol", 0},      {TK_ARB_STR, "arbStr", 0}, {TK_GT, ">", 0},
      {TK_USHR_ASSIGN, ">>>=", 0},  {TK_SCOPE, "::", 0},     {TK_UNKNOWN, "unknown", 0}, {TK_LINK, "!!", 0},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(KeywordTable[c.token].text, c.text) << c.token;
    EXPECT_EQ(KeywordTable[c.token].sql, c.sql) << c.token;
  }
  EXPECT_STREQ(KeywordText(kKeywordCount), "");
}

TEST(KeywordTable, HashFindsEveryHashedWordExactly) {
  BuildReservedWordHash();
  // Each word must return its own index, so this also fails if two hashed entries have the same
  // spelling.
  for (int32_t i = 0; i < kHashedKeywords; ++i)
    EXPECT_EQ(LookupReservedWord(KeywordTable[i].text, std::strlen(KeywordTable[i].text)), i) << i;
  EXPECT_EQ(LookupReservedWord("While", 5), -1);  // case-sensitive
  // The look-up gets a length, not a NUL-terminated word, so a mere prefix of "while" must not
  // match.
  EXPECT_EQ(LookupReservedWord("whil", 4), -1);
  EXPECT_EQ(LookupReservedWord(">", 1), -1);  // operators are not hashed
}

TEST(Tokenizer, TokenNumbersOfLines) {
  // Operators are cut from the left, longest first: "a--+++b" reads as --, then ++, then +. In
  // "0x1F 08 017" the second character decides: x makes hex, 8 decimal and 1 octal.
  struct Case {
    const char *line;
    std::vector<int32_t> tokens;
  } cases[] = {
      {"a>>>=b", {TK_ID, TK_USHR_ASSIGN, TK_ID, TK_EOL}},
      {"x = 'it\\'s'", {TK_ID, TK_ASSIGN, TK_ESC_STR, TK_EOL}},
      {"if (a <= b) x += 1;", {TK_IF, TK_LPAREN, TK_ID, TK_LE, TK_ID, TK_RPAREN, TK_ID, TK_PLUS_ASSIGN, TK_NUM,
                               TK_SEMICOLON, TK_EOL}},
      {"a::b .c ... @", {TK_ID, TK_SCOPE, TK_ID, TK_DOT_ID, TK_ELLIPSIS, TK_UNKNOWN, TK_EOL}},
      {"x<<=1>>2 a&&b||!c", {TK_ID, TK_SHL_ASSIGN, TK_NUM, TK_SHR, TK_NUM, TK_ID, TK_AND_AND, TK_ID, TK_OR_OR, TK_NOT,
                             TK_ID, TK_EOL}},
      {"a--+++b", {TK_ID, TK_DEC, TK_INC, TK_PLUS, TK_ID, TK_EOL}},
      {"{|x| x*2}", {TK_LBRACE, TK_BAR, TK_ID, TK_BAR, TK_ID, TK_STAR, TK_NUM, TK_RBRACE, TK_EOL}},
      {"0x1F 08 017", {TK_HNUM, TK_NUM, TK_ONUM, TK_EOL}},
      {"\"open", {TK_ARB_STR, TK_EOL}},
      {"abcdefghijklmnop", {TK_ID, TK_EOL}},  // 16 characters: no look-up
      {"continue", {TK_CONTINUE, TK_EOL}},
      {"a eol b", {TK_ID, TK_EOL}},  // the word eol ends the line
      {"AND x", {TK_ID, TK_ID, TK_EOL}},  // SQL words are names outside SQL mode
      {"", {TK_EOL}},
  };
  for (const Case &c : cases) EXPECT_EQ(Numbers(c.line), c.tokens) << c.line;
}

TEST(Tokenizer, NumberWidthsAndDecimals) {
  // Width and decimals describe the value written out, not the literal's length: 1e3 is 3 bytes
  // long but needs 4 digits, and 1e-3 needs 3 decimals. 1e200 would need 201 and is stored as 127.
  struct Case {
    const char *line;
    int32_t token;
    int32_t length;
    int width;
    int decimals;
  } cases[] = {
      {"12.", TK_NUM, 2, 3, 0},    {".5", TK_NUM, 2, 2, 1},       {"12.5", TK_NUM, 4, 4, 1},
      {"1.5E3", TK_SNUM, 5, 4, 0}, {"1.25E-1", TK_SNUM, 7, 1, 3}, {"1e3", TK_SNUM, 3, 4, 0},
      {"1e-3", TK_SNUM, 4, 3, 3},  {"1.25e1", TK_SNUM, 6, 4, 1},  {"123456789", TK_NUM, 9, 9, 0},
      {"0x1F", TK_HNUM, 4, 4, 0},  {"017", TK_ONUM, 3, 3, 0},     {"08", TK_NUM, 2, 2, 0},
      {"1e200", TK_SNUM, 5, 127, 0},
  };
  for (const Case &c : cases) {
    std::vector<TokenRecord> r = Tokens(c.line);
    // Stops the test before r[0] is read from an empty result.
    ASSERT_GE(r.size(), 1u) << c.line;
    EXPECT_EQ(r[0].token, c.token) << c.line;
    EXPECT_EQ(r[0].length, c.length) << c.line;
    // Reading `number` is right for every case here, since only an escaped string stores its
    // escape count in those bytes.
    EXPECT_EQ(r[0].number.width, c.width) << c.line;
    EXPECT_EQ(r[0].number.decimals, c.decimals) << c.line;
  }
  // The point after 12 is consumed: the next token starts after it.
  std::vector<TokenRecord> r = Tokens("12.+1");
  // If the point were left in the line, this record would be TK_UNKNOWN, because a lone point
  // matches no other rule.
  EXPECT_EQ(r[1].token, TK_PLUS);
}

TEST(Tokenizer, StringsKeepTheirTextBetweenTheQuotes) {
  // Once C++ has read the literal, the line holds one backslash, in front of the inner quote. The
  // five records are x, =, the escaped string, the plain string and eol.
  std::vector<TokenRecord> r = Tokens("x = 'it\\'s' \"plain\"");
  ASSERT_EQ(r.size(), 5u);
  // The backslash is still in the text: the tokenizer counts escapes but does not resolve them.
  EXPECT_EQ(Text(r[2]), "it\\'s");
  EXPECT_EQ(r[2].escapes, 1);
  EXPECT_EQ(std::string(GetTokenText(r[2]), GetTokenEnd(r[2])), "'it\\'s'");
  EXPECT_EQ(r[3].token, TK_STR);
  EXPECT_EQ(Text(r[3]), "plain");
  // The flag looks at the byte after the closing quote, not at the one after the text.
  EXPECT_EQ(r[2].blankFollows, 1);
  EXPECT_EQ(r[3].blankFollows, 1);  // the end of the line
  EXPECT_EQ(r[0].blankFollows, 1);
  std::vector<TokenRecord> open = Tokens("a = \"no end");
  EXPECT_EQ(open[2].token, TK_ARB_STR);
  // An unclosed string takes the rest of the line, blanks included, so the eol follows directly.
  EXPECT_EQ(Text(open[2]), "no end");
  EXPECT_EQ(open[3].token, TK_EOL);
  EXPECT_EQ(Tokens("a+b")[0].blankFollows, 0);
}

TEST(Tokenizer, CommentsOnlyWithTheCommentFlag) {
  // The b after the slashes is still a token: the record marks where the comment starts, and
  // dropping the rest is left to the caller.
  EXPECT_EQ(Numbers("a // b", 0x10 | 1), (std::vector<int32_t>{TK_ID, TK_LINE_COMMENT, TK_ID, TK_EOL}));
  std::vector<TokenRecord> r = Tokens("a /* b */ c /* d", 0x10);
  // The five records are a, the closed comment, c, the open comment and eol; the open one reaches
  // the end of the line, so d gets no record.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[1].token, TK_BLOCK_COMMENT);
  EXPECT_EQ(Text(r[1]), "/* b */");
  EXPECT_EQ(r[3].token, TK_OPEN_COMMENT);
  EXPECT_EQ(Text(r[3]), "/* d");
  // Without the flag the same line gives two divisions.
  EXPECT_EQ(Numbers("a // b"), (std::vector<int32_t>{TK_ID, TK_SLASH, TK_SLASH, TK_ID, TK_EOL}));
}

TEST(Tokenizer, SqlModeMapsWords) {
  const int sql = kTokenizeSql;
  // The flags vary by case because kTokenizeSqlIdentifiers decides what other SQL words become:
  // "name" is an identifier with it and table entry 230 without it. Lower-case input matches as
  // well, since words are upper-cased in a copy before the look-up.
  struct Case {
    const char *line;
    int flags;
    std::vector<int32_t> tokens;
  } cases[] = {
      {"a IS NOT NULL", sql, {TK_ID, TK_NE, TK_NULL, TK_EOL}},
      {"a IS NULL", sql, {TK_ID, TK_EQ, TK_NULL, TK_EOL}},
      {"a <> b", sql, {TK_ID, TK_NE, TK_ID, TK_EOL}},
      {"name = 'x'", sql | kTokenizeSqlIdentifiers, {TK_ID, TK_EQ, TK_STR, TK_EOL}},
      {"name = 'x'", sql, {230, TK_EQ, TK_STR, TK_EOL}},  // NAME stays a SQL word
      {"a and not b or true", sql, {TK_ID, TK_AND_AND, TK_NOT, TK_ID, TK_OR_OR, TK_TRUE, TK_EOL}},
      {"select x from t", sql, {285, TK_ID, 182, TK_ID, TK_EOL}},  // SELECT, FROM
      {"select \"x y\" from t", sql | kTokenizeSqlIdentifiers, {TK_ID, TK_ID, TK_ID, TK_ID, TK_EOL}},
      {"while", sql, {TK_ID, TK_EOL}},  // script words are names in SQL mode
  };
  for (const Case &c : cases) EXPECT_EQ(Numbers(c.line, c.flags), c.tokens) << c.line;
  std::vector<TokenRecord> r = Tokens("a IS NOT NULL", sql);
  EXPECT_EQ(Text(r[1]), "IS NOT");
}

TEST(Tokenizer, TheLastRecordOfAFullLineIsEol) {
  // Capacity 4 leaves room for a, b and c plus the forced eol; d, e and f stay unread.
  std::vector<TokenRecord> r = Tokens("a b c d e f", 1, 4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2].token, TK_ID);
  EXPECT_EQ(r[3].token, TK_EOL);
}

}  // namespace
