// The line tokenizer: one pass over the characters of a line, longest match
// for operators, the keyword hash for words within the keyword limit, and the
// width and decimals of number literals that the parser needs to type them.
#include "script/compiler/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Bytes above 127 always count as letters.
bool IsIdentStart(unsigned char c) { return c >= 128 || c == '_' || std::isalpha(c); }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || std::isdigit(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The width and decimals fields hold one byte, so a large count is capped instead of wrapping:
// 1e200 gives a width of 200 + 1 = 201, stored as 127.
uint8_t Cap127(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }

// The mapping of SQL words in SQL mode; `records` is the first record of this
// call, `out` the one being written.
int32_t SqlWordToken(int32_t word, int flags, TokenRecord *records, TokenRecord *&out,
                     const char *&start) {
  switch (word) {
    case TK_SQL_AND: return TK_AND_AND;
    case TK_SQL_OR: return TK_OR_OR;
    case TK_SQL_TRUE: return TK_TRUE;
    case TK_SQL_FALSE: return TK_FALSE;
    case TK_SQL_IS: return TK_SQL_IS;
    case TK_SQL_NOT:
      // The comparison with `records` keeps the look-back inside this call: when NOT is the first
      // record, there is no out[-1] to read.
      if (out > records && out[-1].token == TK_SQL_IS) {
        // IS NOT becomes one record running from the IS.
        --out;
        // `out` and `start` are the caller's own variables. The NE record therefore overwrites the
        // IS record, and its length, measured from the new start, covers both words: 6 bytes for
        // "IS NOT".
        start = out->text;
        return TK_NE;
      }
      return TK_NOT;
    case TK_SQL_NULL:
      // IS NULL stays two records: the IS already written turns into EQ. After IS NOT the previous
      // record is NE, so it is left alone and only the NULL is added.
      if (out > records && out[-1].token == TK_SQL_IS) out[-1].token = TK_EQ;
      return TK_NULL;
    default:
      return (flags & kTokenizeSqlIdentifiers) ? TK_ID : word;
  }
}

}  // namespace

void Tokenize(const char *&cursor, TokenRecord *&out, int capacity, int flags) {
  const bool sql = flags & kTokenizeSql;
  const char *p = cursor;
  // Kept for the whole call: the record limit is counted from here, and the IS look-back stops
  // here.
  TokenRecord *const first = out;
  TokenRecord *r = out;
  for (;;) {
    while (*p == ' ') ++p;
    const char *start = p;
    int32_t token;
    uint8_t width = 0, decimals = 0;
    int16_t escapes = 0;
    int32_t length = -1;  // -1: the text runs from start to p
    const unsigned char c = static_cast<unsigned char>(*p);
    // Zero at the end of the text, so the tests on `next` never look beyond the NUL.
    const char next = c ? p[1] : 0;
    // One slot is held back for the eol. With capacity 4, three tokens are written and the fourth
    // record is eol even if text remains; the cursor then stays at the first unread token.
    if (r - first >= capacity - 1 || c == 0) {
      token = TK_EOL;
    } else if (IsIdentStart(c)) {
      while (IsIdentChar(static_cast<unsigned char>(*p))) ++p;
      size_t n = static_cast<size_t>(p - start);
      token = TK_ID;
      // The limit also protects `word`, which holds kSqlKeywordLimit + 1 bytes: a longer name
      // stays an identifier and is not copied.
      if (n <= static_cast<size_t>(sql ? kSqlKeywordLimit : kKeywordLimit)) {
        char word[kSqlKeywordLimit + 1];
        std::memcpy(word, start, n);
        if (sql)
          for (size_t i = 0; i < n; ++i) word[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
        int32_t found = LookupReservedWord(word, n);
        if (found >= 0) {
          // The two word sets exclude each other: a script word is a plain name in SQL mode, and
          // an SQL word keeps TK_ID outside it.
          if (KeywordTable[found].sql == 0)
            token = sql ? TK_ID : found;
          else if (sql)
            token = SqlWordToken(found, flags, first, r, start);
        }
      }
    } else if (c == '0' && (next == 'x' || next == 'X')) {
      p += 2;
      while (std::isxdigit(static_cast<unsigned char>(*p))) ++p;
      token = TK_HNUM;
      width = Cap127(static_cast<int>(p - start));
    } else if (c == '0' && next >= '0' && next <= '7') {
      // Octal needs a second digit from 0 to 7, so 017 comes here while 08 and a lone 0 go on to
      // the decimal branch.
      ++p;
      while (*p >= '0' && *p <= '7') ++p;
      token = TK_ONUM;
      width = Cap127(static_cast<int>(p - start));
    } else if (IsDigit(static_cast<char>(c)) || (c == '.' && IsDigit(next))) {
      // i counts the digits before the point, d those after it, and point is 1 when a point was
      // read, since it takes a place in the width.
      int i = 0, d = 0, point = 0;
      while (IsDigit(*p)) ++p, ++i;
      if (*p == '.') {
        if (IsDigit(p[1]) || p[1] == 'E' || p[1] == 'e') {
          point = 1;
          ++p;
          while (IsDigit(*p)) ++p, ++d;
        } else {
          // A point after the digits is swallowed, outside the token's text.
          point = 1;
          // The length is fixed before the point is stepped over. "12." thus has length 2 but
          // width 3, and reading goes on after the point.
          length = static_cast<int32_t>(p - start);
          ++p;
        }
      }
      token = TK_NUM;
      int w = i + d + point, dec = d;
      if (length < 0 && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        // The exponent is held at 100000 after each digit, so a long run of digits can't overflow
        // the int.
        int x = 0;
        while (IsDigit(*p)) x = std::min(x * 10 + (*p++ - '0'), 100000);
        token = TK_SNUM;
        // A negative exponent moves digits behind the point, so decimals grow by x. 1.25E-1 has i
        // 1, d 2, x 1: width 1, decimals 3. 12.5E-1 has x below i and keeps its full width of 4,
        // with decimals 2.
        if (negative) {
          w = x < i ? d + i + point : x;
          dec = d + x;
        } else if (d < x) {
          // The exponent uses up all the decimals: 1.5E3 is 1500, width 3 + 1 = 4 and no decimals.
          dec = 0;
          w = x + i;
        } else {
          // Some decimals remain or just run out: 1.25e1 is 12.5, width 4 and 2 - 1 = 1 decimal.
          w = point + d + i;
          dec = d - x;
        }
      }
      width = Cap127(w);
      decimals = Cap127(dec);
    } else if (c == '"' || c == '\'') {
      ++p;
      start = p;
      while (*p && static_cast<unsigned char>(*p) != c) {
        // The character after a backslash is skipped with it, so an escaped quote doesn't close
        // the string. The p[1] test stops a backslash at the end of the line from skipping the
        // NUL.
        if (*p == '\\' && p[1]) {
          ++escapes;
          ++p;
        }
        ++p;
      }
      if (*p) {
        token = escapes ? TK_ESC_STR : TK_STR;
        // A double-quoted name becomes an identifier whose text excludes the quotes, so it may
        // contain blanks.
        if (sql && (flags & kTokenizeSqlIdentifiers) && c == '"') token = TK_ID;
        length = static_cast<int32_t>(p - start);
        ++p;
      } else {
        token = TK_ARB_STR;
        escapes = 0;
      }
    } else if (c == '.' && next == '.' && p[2] == '.') {
      // The keyword table's "..." (variadic parameters); no other rule
      // reads it.
      p += 3;
      token = TK_ELLIPSIS;
    } else if (c == '.' && IsIdentStart(static_cast<unsigned char>(next))) {
      ++p;
      while (IsIdentChar(static_cast<unsigned char>(*p))) ++p;
      // The point belongs to the text, and the word is not looked up, so a reserved word after a
      // point is still a member name.
      token = TK_DOT_ID;
    } else if (const char *single = std::strchr("()[]{},~?;", c)) {
      // The character's index in the string is added to TK_LPAREN, so the keyword table must list
      // these ten tokens in this same order: "{" is at index 4 and gives TK_LPAREN + 4.
      token = TK_LPAREN + static_cast<int32_t>(single - "()[]{},~?;");
      ++p;
    } else {
      ++p;
      // p is already past c, so n1 to n3 are p[0] to p[2]. Each is read only if the one before it
      // isn't the NUL.
      const char n1 = next, n2 = n1 ? p[1] : 0, n3 = n2 ? p[2] : 0;
      switch (c) {
        case '!': token = n1 == '=' ? (++p, TK_NE) : TK_NOT; break;
        case '%': token = n1 == '=' ? (++p, TK_PERCENT_ASSIGN) : TK_PERCENT; break;
        case '&':
          token = n1 == '&' ? (++p, TK_AND_AND) : n1 == '=' ? (++p, TK_AMP_ASSIGN) : TK_AMP;
          break;
        case '*': token = n1 == '=' ? (++p, TK_STAR_ASSIGN) : TK_STAR; break;
        case '+':
          token = n1 == '=' ? (++p, TK_PLUS_ASSIGN) : n1 == '+' ? (++p, TK_INC) : TK_PLUS;
          break;
        case '-':
          token = n1 == '=' ? (++p, TK_MINUS_ASSIGN) : n1 == '-' ? (++p, TK_DEC) : TK_MINUS;
          break;
        case '/':
          if (n1 == '=') {
            token = TK_SLASH_ASSIGN;
            ++p;
          } else if ((flags & kTokenizeComments) && n1 == '/') {
            // Only the two slashes form this token; the comment's words are tokenized after it
            // like other text.
            token = TK_LINE_COMMENT;
            ++p;
          } else if ((flags & kTokenizeComments) && n1 == '*') {
            const char *close = std::strstr(p + 1, "*/");
            if (close) {
              token = TK_BLOCK_COMMENT;
              p = close + 2;
            } else {
              token = TK_OPEN_COMMENT;
              p += std::strlen(p);
            }
          } else {
            token = TK_SLASH;
          }
          break;
        case ':': token = n1 == ':' ? (++p, TK_SCOPE) : TK_COLON; break;
        case '<':
          if (n1 == '=') token = (++p, TK_LE);
          else if (n1 == '<') token = n2 == '=' ? (p += 2, TK_SHL_ASSIGN) : (++p, TK_SHL);
          else if (sql && n1 == '>') token = (++p, TK_NE);
          else token = TK_LT;
          break;
        case '=':
          // SQL mode has no assignment: a single = compares, just as == does.
          if (n1 == '=') token = (++p, TK_EQ);
          else token = sql ? TK_EQ : TK_ASSIGN;
          break;
        case '>':
          if (n1 == '=') {
            token = (++p, TK_GE);
          } else if (n1 == '>') {
            // The longest operator is tried first; p has passed one ">", so ">>>=" needs three
            // more steps.
            if (n2 == '>') token = n3 == '=' ? (p += 3, TK_USHR_ASSIGN) : (p += 2, TK_USHR);
            else token = n2 == '=' ? (p += 2, TK_SHR_ASSIGN) : (++p, TK_SHR);
          } else {
            token = TK_GT;
          }
          break;
        case '^': token = n1 == '=' ? (++p, TK_CARET_ASSIGN) : TK_CARET; break;
        case '|':
          token = n1 == '|' ? (++p, TK_OR_OR) : n1 == '=' ? (++p, TK_BAR_ASSIGN) : TK_BAR;
          break;
        // One byte has been consumed, so the loop moves on. A tab ends up here too, as only spaces
        // are skipped between tokens.
        default: token = TK_UNKNOWN; break;
      }
    }
    // This matters for the script word "eol", which the look-up turns into TK_EOL: the cursor goes
    // back to its first letter and the record gets length 0.
    if (token == TK_EOL) p = start;  // the end of the text, or the record limit
    r->token = token;
    r->text = start;
    r->length = length >= 0 ? length : static_cast<int32_t>(p - start);
    // The escape count shares its bytes with width and decimals, so only the one that fits the
    // token may be written.
    if (token == TK_ESC_STR) {
      r->escapes = escapes;
    } else {
      r->number.width = width;
      r->number.decimals = decimals;
    }
    r->blankFollows = (*p == ' ' || *p == 0) ? 1 : 0;
    ++r;
    if (token == TK_EOL) break;
  }
  // The cursor stays on the place where the eol was found, while `out` is one past the eol record.
  cursor = p;
  out = r;
}

const char *GetTokenText(const TokenRecord &record) {
  // An unclosed string is left out here and in GetTokenEnd: it has no closing quote, and its range
  // starts after the opening one.
  if (record.token == TK_STR || record.token == TK_ESC_STR) return record.text - 1;
  return record.text;
}

const char *GetTokenEnd(const TokenRecord &record) {
  if (record.token == TK_STR || record.token == TK_ESC_STR) return record.text + record.length + 1;
  return record.text + record.length;
}
