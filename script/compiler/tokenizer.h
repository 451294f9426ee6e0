// The token reader: turns one line of text into token records that name
// entries of the keyword table. It works in place (records point into the
// line's text), never fails and allocates nothing; characters it does not know
// become `unknown` records and an unclosed string an `arbStr` record, which
// the parser reports. The same reader serves the script compiler, the
// command-string compiler and, in SQL mode, the query and filter parsers.
#pragma once

#include "script/compiler/keyword_table.h"

#include <cstdint>

// One token. Records live only in memory, so the text is a native pointer.
struct TokenRecord {
  int32_t token;  // keyword table index
  // The token's first byte in the line (str and escStr: the first byte after
  // the opening quote). A link record points at the continuation line's
  // first record instead.
  union {
    const char *text;
    TokenRecord *link;
  };
  // Bytes of the text (str and escStr: without the quotes); a link record
  // holds the continuation line buffer's index here.
  int32_t length;
  // num and snum: the total width and the decimals (each at most 127); hnum
  // and onum: the token's length and 0; escStr: the escape count.
  union {
    struct {
      uint8_t width;
      uint8_t decimals;
    } number;
    int16_t escapes;
  };
  uint8_t blankFollows;  // 1 when a blank or the end of the line follows
};

// Flag bits of `Tokenize`; the others are the callers' own.
constexpr int kTokenizeComments = 0x10;
constexpr int kTokenizeSql = 0x20;
constexpr int kTokenizeSqlIdentifiers = 0x40;

// Words longer than this are identifiers without a look-up.
constexpr int kKeywordLimit = 15;
constexpr int kSqlKeywordLimit = 32;

// Reads the text at `cursor` and writes records at `out` up to and including
// an eol record; both are advanced past what was read and written. When the
// count of records written reaches `capacity`, the record written is eol.
void Tokenize(const char *&cursor, TokenRecord *&out, int capacity, int flags);
// The token's first and one-past-last byte in the line; for str and escStr
// the quotes are included.
const char *GetTokenText(const TokenRecord &record);
const char *GetTokenEnd(const TokenRecord &record);
