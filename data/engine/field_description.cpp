// Reading constraint and expression texts with the system's token reader:
// SQL mode for server checks, script mode for index keys and conditions.
#include "data/engine/field_description.h"

#include <strings.h>

#include <vector>

#include "foundation/text_helpers.h"
#include "script/compiler/tokenizer.h"

namespace {

constexpr size_t kMaxNameLength = 31;

// The tokens of the text, up to its eol record. Tabs and line breaks read
// as blanks; the copy keeps the text's offsets.
std::vector<TokenRecord> TokensOf(const std::string &copy, int flags) {
  std::vector<TokenRecord> records(copy.size() + 2);
  const char *cursor = copy.c_str();
  TokenRecord *out = records.data();
  Tokenize(cursor, out, static_cast<int>(records.size()), flags);
  records.resize(static_cast<size_t>(out - records.data()));
  return records;
}

std::string Blanked(const std::string &text) {
  std::string copy = text;
  for (char &c : copy)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return copy;
}

// Whether the text's first character opens a parenthesis its last closes
// (quoted texts skipped).
bool EnclosedInParentheses(const std::string &text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1 == text.size();
    }
  }
  return false;
}

}  // namespace

int32_t ParseBoundConstraint(const std::string &given, const std::function<int32_t(const std::string &)> &fieldNumber,
                             int32_t &isMaximum, std::string &value) {
  // Servers give a check back wrapped in parentheses: the condition inside
  // is what is read.
  std::string text = TrimBlanks(given.c_str());
  while (EnclosedInParentheses(text)) text = TrimBlanks(text.substr(1, text.size() - 2).c_str());
  const std::string copy = Blanked(text);
  const std::vector<TokenRecord> tokens = TokensOf(copy, kTokenizeSql | kTokenizeSqlIdentifiers);
  if (tokens.size() < 4) return -1;
  const TokenRecord &first = tokens[0];
  if (first.token != TK_ID && first.token != TK_STR) return -1;
  if (static_cast<size_t>(first.length) > kMaxNameLength) return -1;
  const int32_t field = fieldNumber(std::string(first.text, static_cast<size_t>(first.length)));
  if (field < 0) return -1;
  const int32_t op = tokens[1].token;
  if (op != TK_LE && op != TK_GE) return -1;
  // The bound is one literal, signed or not; two conditions, a call or an
  // expression bound nothing.
  size_t last = tokens[2].token == TK_MINUS || tokens[2].token == TK_PLUS ? 3 : 2;
  if (last >= tokens.size()) return -1;
  const int32_t literal = tokens[last].token;
  if (literal != TK_NUM && literal != TK_SNUM && literal != TK_HNUM && literal != TK_STR) return -1;
  if (last + 1 >= tokens.size() || tokens[last + 1].token != TK_EOL) return -1;
  isMaximum = op == TK_LE;
  value = text.substr(static_cast<size_t>(GetTokenText(tokens[2]) - copy.c_str()));
  return field;
}

bool ExpressionMentionsName(const std::string &expression, const std::string &name) {
  if (expression.empty() || name.empty()) return false;
  const std::string copy = Blanked(expression);
  for (const TokenRecord &t : TokensOf(copy, 0)) {
    if (t.token == TK_EOL) break;
    if (t.token == TK_ID && static_cast<size_t>(t.length) == name.size() &&
        strncasecmp(t.text, name.c_str(), name.size()) == 0)
      return true;
  }
  return false;
}
