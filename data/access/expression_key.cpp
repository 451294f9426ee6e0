// Key matching for Koral expression indexes, read with the script's token
// reader: the fields of the terms and whether one upper-cases its field.
#include "data/access/expression_key.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "data/access/rowset.h"
#include "script/compiler/tokenizer.h"

namespace {

constexpr uint16_t kTextType = 1;
constexpr uint16_t kStrWidth = 10;  // str() of one argument
constexpr uint16_t kDtosWidth = 8;

std::string Word(const TokenRecord &record) { return std::string(GetTokenText(record), GetTokenEnd(record)); }

// A term's length in a text key: STR and DTOS have fixed lengths, a text
// field (upper-cased or not) its width.
uint16_t TermWidth(const std::string &function, const EngineFieldDescriptor *field) {
  if (strcasecmp(function.c_str(), "STR") == 0) return kStrWidth;
  if (strcasecmp(function.c_str(), "DTOS") == 0) return kDtosWidth;
  // A null field, a field of another type or a text field without a width gives 0, which
  // KeyPrefixLength takes as "length unknown".
  return field && field->type == kTextType && field->units1 > 0 ? static_cast<uint16_t>(field->units1) : 0;
}

}  // namespace

bool MatchExpressionKey(const EngineIndexDescription &index, CXenoRowSet &rowset, ExpressionKeyMatch &match) {
  // Cleared on entry but not on failure: after false it may hold the terms read before the one
  // that failed, so use it only after true.
  match = {};
  if (!index.expression) return false;
  const std::string expression(index.keyExpression, strnlen(index.keyExpression, sizeof index.keyExpression));
  std::vector<TokenRecord> records(expression.size() + 2);
  const char *cursor = expression.c_str();
  TokenRecord *out = records.data();
  // `out` comes back just past the last record written and becomes the end of the range read
  // below.
  Tokenize(cursor, out, static_cast<int>(records.size()), 0);
  const TokenRecord *r = records.data(), *end = out;
  auto at = [&](int32_t token) { return r < end && r->token == token; };
  // One term per turn. With LAST as text field 2, 15 wide, and BORN as field 5,
  // "UPPER(LAST)+DTOS(BORN)" gives fields {2, 5}, widths {15, 8} and upper true.
  for (;;) {
    if (r >= end || r->token == TK_EOL) return false;
    std::string function, name = Word(*r++);
    // A word before "(" was the function, and the field follows. Exactly one argument is accepted:
    // STR(X,5) fails at the comma.
    if (at(TK_LPAREN)) {
      function = name;
      ++r;
      if (r >= end || r->token == TK_EOL) return false;
      name = Word(*r++);
      if (!at(TK_RPAREN)) return false;
      ++r;
    }
    const int32_t number = rowset.FieldNumberOf(name.c_str());
    if (number < 0) return false;
    if (strcasecmp(function.c_str(), "UPPER") == 0)
      match.upper = true;
    else if (!function.empty() && strcasecmp(function.c_str(), "STR") != 0 && strcasecmp(function.c_str(), "DTOS") != 0)
      return false;
    // The rowset counts fields from 0, the match from 1.
    match.fields.push_back(static_cast<uint16_t>(number + 1));
    match.widths.push_back(TermWidth(function, rowset.FieldDescriptor(static_cast<uint16_t>(number))));
    // The end is accepted only after a whole term, so "A+" fails at the top of the next turn.
    if (at(TK_EOL) || r >= end) return true;
    if (!at(TK_PLUS)) return false;
    ++r;
  }
}

bool ExpressionIndexSuitsLink(const EngineIndexDescription &index, CXenoRowSet &rowset,
                              const std::vector<uint16_t> &requested, bool ignoreCase) {
  ExpressionKeyMatch match;
  if (requested.empty() || !MatchExpressionKey(index, rowset, match) || match.upper != ignoreCase ||
      match.fields.size() < requested.size() ||
      !std::equal(requested.begin(), requested.end(), match.fields.begin()))
    return false;
  // When the link covers every term the whole key is used and no widths are needed. With fewer,
  // the leading terms must have known lengths.
  return match.fields.size() == requested.size() || KeyPrefixLength(match, requested.size()) > 0;
}

// For widths {15, 8, 0}, two terms give 23 and three give 0. Asking for more terms than there are
// also gives 0, as does a sum too large for 16 bits, which is why it is added up in 32.
uint16_t KeyPrefixLength(const ExpressionKeyMatch &match, size_t terms) {
  uint32_t length = 0;
  for (size_t i = 0; i < terms && i < match.widths.size(); ++i) {
    if (match.widths[i] == 0) return 0;
    length += match.widths[i];
  }
  return terms <= match.widths.size() && length <= UINT16_MAX ? static_cast<uint16_t>(length) : 0;
}
