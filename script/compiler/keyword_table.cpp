// The keyword table and the reserved-word hash over its words. The hash is
// built once at start-up and only read afterwards.
#include "script/compiler/keyword_table.h"

#include <cstring>

// An entry's position is its token number: LookupReservedWord returns it and KeywordText takes it,
// so "do", the thirteenth entry, is token 12. Inserting, removing or moving an entry renumbers
// those after it, and the token constants must follow. Only the first kHashedKeywords entries can
// be found as words, so a new reserved word must go in that leading part. The second value is 1
// for the upper-case words from ABSOLUTE to ZONE and 0 for the others. Words such as "case" and
// "CASE" are separate entries with separate tokens.
const KeywordEntry KeywordTable[kKeywordCount] = {
    {"abstract", 0}, {"boolean", 0}, {"break", 0}, {"byte", 0}, {"case", 0}, {"catch", 0},
    {"char", 0}, {"class", 0}, {"const", 0}, {"continue", 0}, {"custom", 0}, {"default", 0},
    {"do", 0}, {"double", 0}, {"else", 0}, {"extends", 0}, {"false", 0}, {"final", 0},
    {"finally", 0}, {"float", 0}, {"for", 0}, {"function", 0}, {"goto", 0}, {"if", 0},
    {"implements", 0}, {"import", 0}, {"in", 0}, {"instanceof", 0}, {"int", 0}, {"interface", 0},
    {"long", 0}, {"native", 0}, {"new", 0}, {"null", 0}, {"package", 0}, {"private", 0},
    {"protected", 0}, {"public", 0}, {"return", 0}, {"short", 0}, {"static", 0}, {"super", 0},
    {"switch", 0}, {"synchronized", 0}, {"_sys", 0}, {"this", 0}, {"throw", 0}, {"throws", 0},
    {"transient", 0}, {"true", 0}, {"try", 0}, {"var", 0}, {"void", 0}, {"while", 0},
    {"with", 0}, {"...", 0}, {"cdecl", 0}, {"extern", 0}, {"from", 0}, {"pascal", 0},
    {"stdcall", 0}, {"unsigned", 0}, {"quit", 0}, {"clear", 0}, {"vlmdebug", 0},
    {"ABSOLUTE", 1}, {"ACTION", 1}, {"ADA", 1}, {"ADD", 1}, {"ALL", 1}, {"ALLOCATE", 1},
    {"ALTER", 1}, {"AND", 1}, {"ANY", 1}, {"ARE", 1}, {"AS", 1}, {"ASC", 1}, {"ASCENDING", 1},
    {"ASSERTION", 1}, {"AT", 1}, {"AUTHORIZATION", 1}, {"AVG", 1}, {"BEGIN", 1}, {"BETWEEN", 1},
    {"BIT", 1}, {"BIT_LENGTH", 1}, {"BOTH", 1}, {"BY", 1}, {"C", 1}, {"CASCADE", 1},
    {"CASCADED", 1}, {"CASE", 1}, {"CAST", 1}, {"CATALOG", 1}, {"CATALOG_NAME", 1}, {"CHAR", 1},
    {"CHAR_LENGTH", 1}, {"CHARACTER", 1}, {"CHARACTER_LENGTH", 1}, {"CHARACTER_SET_CATALOG", 1},
    {"CHARACTER_SET_NAME", 1}, {"CHARACTER_SET_SCHEMA", 1}, {"CHECK", 1}, {"CLASS_ORIGIN", 1},
    {"CLOSE", 1}, {"COALESCE", 1}, {"COBOL", 1}, {"COLLATE", 1}, {"COLLATION", 1},
    {"COLLATION_CATALOG", 1}, {"COLLATION_NAME", 1}, {"COLLATION_SCHEMA", 1}, {"COLUMN", 1},
    {"COLUMN_NAME", 1}, {"COMMAND_FUNCTION", 1}, {"COMMIT", 1}, {"COMMITTED", 1},
    {"CONDITION_NUMBER", 1}, {"CONNECT", 1}, {"CONNECTION", 1}, {"CONNECTION_NAME", 1},
    {"CONSTRAINT", 1}, {"CONSTRAINT_CATALOG", 1}, {"CONSTRAINT_NAME", 1}, {"CONSTRAINT_SCHEMA", 1},
    {"CONSTRAINTS", 1}, {"CONTINUE", 1}, {"CONVERT", 1}, {"CORRESPONDING", 1}, {"COUNT", 1},
    {"CREATE", 1}, {"CROSS", 1}, {"CURRENT", 1}, {"CURRENT_DATE", 1}, {"CURRENT_TIME", 1},
    {"CURRENT_TIMESTAMP", 1}, {"CURRENT_USER", 1}, {"CURSOR", 1}, {"CURSOR_NAME", 1}, {"DATA", 1},
    {"DATE", 1}, {"DATETIME_INTERVAL_PRECISION", 1}, {"DATETIME_INTERVAL_CODE", 1}, {"DAY", 1},
    {"DEALLOCATE", 1}, {"DEC", 1}, {"DECIMAL", 1}, {"DECLARE", 1}, {"DEFAULT", 1},
    {"DEFERRABLE", 1}, {"DEFERRED", 1}, {"DELETE", 1}, {"DESC", 1}, {"DESCENDING", 1},
    {"DESCRIBE", 1}, {"DESCRIPTOR", 1}, {"DIAGNOSTICS", 1}, {"DISCONNECT", 1}, {"DISTINCT", 1},
    {"DOMAIN", 1}, {"DOUBLE", 1}, {"DROP", 1}, {"DYNAMIC_FUNCTION", 1}, {"ELSE", 1}, {"END", 1},
    {"END-EXEC", 1}, {"ESCAPE", 1}, {"EXCEPT", 1}, {"EXCEPTION", 1}, {"EXEC", 1}, {"EXECUTE", 1},
    {"EXISTS", 1}, {"EXTERNAL", 1}, {"EXTRACT", 1}, {"FALSE", 1}, {"FETCH", 1}, {"FIRST", 1},
    {"FLOAT", 1}, {"FOR", 1}, {"FOREIGN", 1}, {"FORTRAN", 1}, {"FOUND", 1}, {"FROM", 1},
    {"FULL", 1}, {"GET", 1}, {"GLOBAL", 1}, {"GO", 1}, {"GOTO", 1}, {"GRANT", 1}, {"GROUP", 1},
    {"HAVING", 1}, {"HOUR", 1}, {"IDENTITY", 1}, {"IMMEDIATE", 1}, {"IN", 1}, {"INDICATOR", 1},
    {"INIITIALLY", 1}, {"INNER", 1}, {"INPUT", 1}, {"INSENSITIVE", 1}, {"INSERT", 1}, {"INT", 1},
    {"INTEGER", 1}, {"INTERSECT", 1}, {"INTERVAL", 1}, {"INTO", 1}, {"IS", 1}, {"ISOLATION", 1},
    {"JOIN", 1}, {"KEY", 1}, {"LANGUAGE", 1}, {"LAST", 1}, {"LEADING", 1}, {"LEFT", 1},
    {"LENGTH", 1}, {"LEVEL", 1}, {"LIKE", 1}, {"LOCAL", 1}, {"LOWER", 1}, {"MATCH", 1}, {"MAX", 1},
    {"MESSAGE_LENGTH", 1}, {"MESSAGE_OCTET_LENGTH", 1}, {"MESSAGE_TEXT", 1}, {"MIN", 1},
    {"MINUTE", 1}, {"MODULE", 1}, {"MONTH", 1}, {"MORE", 1}, {"MUMPS", 1}, {"NAME", 1},
    {"NAMES", 1}, {"NATIONAL", 1}, {"NATURAL", 1}, {"NCHAR", 1}, {"NEXT", 1}, {"NO", 1}, {"NOT", 1},
    {"NULL", 1}, {"NULLABLE", 1}, {"NULLIF", 1}, {"NUMBER", 1}, {"NUMERIC", 1}, {"OCTET_LENGTH", 1},
    {"OF", 1}, {"ON", 1}, {"ONLY", 1}, {"OPEN", 1}, {"OPTION", 1}, {"OR", 1}, {"ORDER", 1},
    {"OUTER", 1}, {"OUTPUT", 1}, {"OVERLAPS", 1}, {"PAD", 1}, {"PARTIAL", 1}, {"PASCAL", 1},
    {"PLI", 1}, {"POSITION", 1}, {"PRECISION", 1}, {"PREPARE", 1}, {"PRESERVE", 1}, {"PRIMARY", 1},
    {"PRIVILEGES", 1}, {"PROCEDURE", 1}, {"PUBLIC", 1}, {"READ", 1}, {"REAL", 1}, {"REFERENCES", 1},
    {"RELATIVE", 1}, {"REPEATABLE", 1}, {"RESTRICT", 1}, {"RETURNED_LENGTH", 1},
    {"RETURNED_OCTET_LENGTH", 1}, {"RETURNED_SQLSTATE", 1}, {"REVOKE", 1}, {"RIGHT", 1},
    {"ROW_COUNT", 1}, {"ROWS", 1}, {"SCALE", 1}, {"SCHEMA", 1}, {"SCHEMA_NAME", 1}, {"SCROLL", 1},
    {"SECOND", 1}, {"SECTION", 1}, {"SELECT", 1}, {"SERIALIZABLE", 1}, {"SERVER_NAME", 1},
    {"SESSION", 1}, {"SESSION_USER", 1}, {"SET", 1}, {"SIZE", 1}, {"SMALLINT", 1}, {"SOME", 1},
    {"SPACE", 1}, {"SQL", 1}, {"SQLCODE", 1}, {"SQLERROR", 1}, {"SQLSTATE", 1},
    {"SUBCLASS_ORIGIN", 1}, {"SUBSTRING", 1}, {"SUM", 1}, {"SYSTEM_USER", 1}, {"TABLE", 1},
    {"TABLE_NAME", 1}, {"TEMPORARY", 1}, {"THEN", 1}, {"TIME", 1}, {"TIMESTAMP", 1},
    {"TIMEZONE_HOUR", 1}, {"TIMEZONE_MINUTE", 1}, {"TO", 1}, {"TRAILING", 1}, {"TRANSACTION", 1},
    {"TRANSLATE", 1}, {"TRANSLATION", 1}, {"TRIM", 1}, {"TRUE", 1}, {"TYPE", 1}, {"UNCOMMITTED", 1},
    {"UNION", 1}, {"UNIQUE", 1}, {"UNKNOWN", 1}, {"UNNAMED", 1}, {"UPDATE", 1}, {"UPPER", 1},
    {"USAGE", 1}, {"USER", 1}, {"USING", 1}, {"VALUE", 1}, {"VALUES", 1}, {"VARCHAR", 1},
    {"VARYING", 1}, {"VIEW", 1}, {"WHEN", 1}, {"WHENEVER", 1}, {"WHERE", 1}, {"WITH", 1},
    {"WORK", 1}, {"WRITE", 1}, {"YEAR", 1}, {"ZONE", 1},
    {"eol", 0}, {"id", 0}, {".id", 0}, {"num", 0}, {"hnum", 0}, {"onum", 0}, {"snum", 0},
    {"str", 0}, {"escStr", 0}, {"arbStr", 0},
    {">", 0}, {"<", 0}, {">=", 0}, {"<=", 0}, {"==", 0}, {"!=", 0}, {"+", 0}, {"-", 0},
    {"/", 0}, {"*", 0}, {"%", 0}, {"<<", 0}, {">>", 0}, {">>>", 0}, {"&", 0}, {"|", 0},
    {"^", 0}, {"+=", 0}, {"-=", 0}, {"*=", 0}, {"/=", 0}, {"%=", 0}, {"<<=", 0}, {">>=", 0},
    {">>>=", 0}, {"&=", 0}, {"|=", 0}, {"^=", 0}, {"=", 0}, {"++", 0}, {"--", 0}, {"&&", 0},
    {"||", 0}, {"!", 0}, {"(", 0}, {")", 0}, {"[", 0}, {"]", 0}, {"{", 0}, {"}", 0},
    {",", 0}, {"~", 0}, {"?", 0}, {";", 0}, {":", 0}, {"::", 0},
    {"unknown", 0}, {"", 0}, {"//", 0}, {"/**/", 0}, {"/*", 0}, {"!!", 0},
};

namespace {
// Each head is the table index of the entry last added to its bucket, or -1 for an empty bucket.
// Before the build the heads are all 0, which is a valid index, so they must not be read until
// they have been filled.
int16_t bucketHeads[kKeywordBuckets];
// For each hashed entry, the index of the entry added to the same bucket before it, or -1 at the
// end of the chain. Indexes are stored in 16 bits, so kHashedKeywords must stay within the range
// of int16_t.
int16_t chainLinks[kHashedKeywords];
// A plain flag without a lock: the first build or lookup has to be over before several threads
// look words up.
bool hashBuilt = false;

int Bucket(const char *word, size_t length) {
  uint32_t h = 0;
  // Each step multiplies by 4 and adds the next byte, wrapping at 32 bits: "NO" gives 78 * 4 + 79
  // = 391. "OK" gives 79 * 4 + 75 = 391 as well, so different words can share a bucket and a
  // lookup must still compare the text. The cast keeps bytes above 127 positive. A byte is shifted
  // out after 16 more, so only the last 16 characters of a word count.
  for (size_t i = 0; i < length; ++i) h = h * 4 + static_cast<unsigned char>(word[i]);
  return static_cast<int>(h % kKeywordBuckets);
}
}  // namespace

const char *KeywordText(int32_t token) {
  // A number outside the table gives an empty text, not null, so callers can print the result
  // without a test.
  if (token < 0 || token >= kKeywordCount) return "";
  return KeywordTable[token].text;
}

void BuildReservedWordHash() {
  // Emptying the heads first gives every chain its -1 end and lets the build run again without
  // linking old entries into a loop.
  for (int16_t &head : bucketHeads) head = -1;
  for (int16_t i = 0; i < kHashedKeywords; ++i) {
    const char *text = KeywordTable[i].text;
    int bucket = Bucket(text, std::strlen(text));
    // The old head must be saved as the link before it is replaced, or the rest of the chain is
    // lost. If entries 3 and 10 share a bucket, the head ends as 10, chainLinks[10] is 3 and
    // chainLinks[3] is -1.
    chainLinks[i] = bucketHeads[bucket];
    bucketHeads[bucket] = i;
  }
  hashBuilt = true;
}

// The word needs no terminator, since only `length` bytes of it are read; the lexer can pass a
// pointer into its source text. The match is exact in case, and the result is the token number.
int32_t LookupReservedWord(const char *word, size_t length) {
  // The lexer runs before the run time's start-up in tools and tests; the
  // table is constant, so building it on first use gives the same hash.
  if (!hashBuilt) BuildReservedWordHash();
  for (int16_t i = bucketHeads[Bucket(word, length)]; i >= 0; i = chainLinks[i]) {
    const char *text = KeywordTable[i].text;
    // Comparing lengths first keeps "in" from matching "int" and keeps memcmp within the table's
    // text.
    if (std::strlen(text) == length && std::memcmp(text, word, length) == 0) return i;
  }
  // No entry of the bucket matched: the word is not reserved. Token 0 is a real word, so callers
  // must test for a negative result, not for zero.
  return -1;
}
