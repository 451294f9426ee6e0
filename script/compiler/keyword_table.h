// The keyword table: 404 entries indexed by token number, shared by the
// script lexer and the query and filter parsers of the database layer. Script
// words, SQL words, the token classes, the operators and the lexer's own
// records each have their fixed number; a reserved-word hash built once at
// start-up finds the words among entries 0 to 342.
#pragma once

#include <cstddef>
#include <cstdint>

// Token numbers the compiler names. Every other entry of the table is reached
// through `LookupReservedWord` or by its number.
enum TokenNumber : int32_t {
  // Script words (0-64).
  TK_ABSTRACT = 0, TK_BOOLEAN = 1, TK_BREAK = 2, TK_BYTE = 3, TK_CASE = 4, TK_CATCH = 5,
  TK_CHAR = 6, TK_CLASS = 7, TK_CONST = 8, TK_CONTINUE = 9, TK_CUSTOM = 10, TK_DEFAULT = 11,
  TK_DO = 12, TK_DOUBLE = 13, TK_ELSE = 14, TK_EXTENDS = 15, TK_FALSE = 16, TK_FINAL = 17,
  TK_FINALLY = 18, TK_FLOAT = 19, TK_FOR = 20, TK_FUNCTION = 21, TK_GOTO = 22, TK_IF = 23,
  TK_IMPLEMENTS = 24, TK_IMPORT = 25, TK_IN = 26, TK_INSTANCEOF = 27, TK_INT = 28,
  TK_INTERFACE = 29, TK_LONG = 30, TK_NATIVE = 31, TK_NEW = 32, TK_NULL = 33, TK_PACKAGE = 34,
  TK_PRIVATE = 35, TK_PROTECTED = 36, TK_PUBLIC = 37, TK_RETURN = 38, TK_SHORT = 39,
  TK_STATIC = 40, TK_SUPER = 41, TK_SWITCH = 42, TK_SYNCHRONIZED = 43, TK_SYS = 44, TK_THIS = 45,
  TK_THROW = 46, TK_THROWS = 47, TK_TRANSIENT = 48, TK_TRUE = 49, TK_TRY = 50, TK_VAR = 51,
  TK_VOID = 52, TK_WHILE = 53, TK_WITH = 54, TK_ELLIPSIS = 55, TK_CDECL = 56, TK_EXTERN = 57,
  TK_FROM = 58, TK_PASCAL = 59, TK_STDCALL = 60, TK_UNSIGNED = 61, TK_QUIT = 62, TK_CLEAR = 63,
  TK_VLMDEBUG = 64,
  // SQL words (65-341) that the lexer maps in SQL mode.
  TK_SQL_FIRST = 65,
  TK_SQL_AND = 72, TK_SQL_FALSE = 174, TK_SQL_IS = 206, TK_SQL_NOT = 237, TK_SQL_NULL = 238,
  TK_SQL_OR = 249, TK_SQL_TRUE = 317,
  TK_SQL_LAST = 341,
  // Token classes (342-351).
  TK_EOL = 342, TK_ID = 343, TK_DOT_ID = 344, TK_NUM = 345, TK_HNUM = 346, TK_ONUM = 347,
  TK_SNUM = 348, TK_STR = 349, TK_ESC_STR = 350, TK_ARB_STR = 351,
  // Operators (352-397).
  TK_GT = 352, TK_LT = 353, TK_GE = 354, TK_LE = 355, TK_EQ = 356, TK_NE = 357, TK_PLUS = 358,
  TK_MINUS = 359, TK_SLASH = 360, TK_STAR = 361, TK_PERCENT = 362, TK_SHL = 363, TK_SHR = 364,
  TK_USHR = 365, TK_AMP = 366, TK_BAR = 367, TK_CARET = 368, TK_PLUS_ASSIGN = 369,
  TK_MINUS_ASSIGN = 370, TK_STAR_ASSIGN = 371, TK_SLASH_ASSIGN = 372, TK_PERCENT_ASSIGN = 373,
  TK_SHL_ASSIGN = 374, TK_SHR_ASSIGN = 375, TK_USHR_ASSIGN = 376, TK_AMP_ASSIGN = 377,
  TK_BAR_ASSIGN = 378, TK_CARET_ASSIGN = 379, TK_ASSIGN = 380, TK_INC = 381, TK_DEC = 382,
  TK_AND_AND = 383, TK_OR_OR = 384, TK_NOT = 385, TK_LPAREN = 386, TK_RPAREN = 387,
  TK_LBRACKET = 388, TK_RBRACKET = 389, TK_LBRACE = 390, TK_RBRACE = 391, TK_COMMA = 392,
  TK_TILDE = 393, TK_QUESTION = 394, TK_SEMICOLON = 395, TK_COLON = 396, TK_SCOPE = 397,
  // The lexer's own records (398-403).
  TK_UNKNOWN = 398, TK_EMPTY = 399, TK_LINE_COMMENT = 400, TK_BLOCK_COMMENT = 401,
  TK_OPEN_COMMENT = 402, TK_LINK = 403,
};

constexpr int kKeywordCount = 404;
// The hash covers the entries 0 to 342 (the script and SQL words and eol).
constexpr int kHashedKeywords = 343;
constexpr int kKeywordBuckets = 373;

struct KeywordEntry {
  const char *text;
  uint8_t sql;  // 1: a SQL word
};

extern const KeywordEntry KeywordTable[kKeywordCount];

// The text of a token number ("" outside the table).
const char *KeywordText(int32_t token);
// Fills the 373 bucket heads and 343 chain links; each entry is put at the
// head of its bucket in index order, so a chain lists the higher index first.
void BuildReservedWordHash();
// The token number of a word of `length` bytes, compared exactly, or -1.
int32_t LookupReservedWord(const char *word, size_t length);
