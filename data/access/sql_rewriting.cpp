// The token walk behind the rewrites: the text is tokenised once into
// records that point back into it, clause ends are found at parenthesis
// depth 0, and each rewrite splices the original text at token offsets.
#include "data/access/sql_rewriting.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "script/compiler/tokenizer.h"

namespace {

struct SqlToken {
  int32_t token;
  size_t begin, end;  // offsets into the text
  int depth;          // parentheses open before the token
};

int32_t Word(const char *word) { return LookupReservedWord(word, std::strlen(word)); }

struct Words {
  int32_t select = Word("SELECT"), from = Word("FROM"), where = Word("WHERE"), group = Word("GROUP"),
          by = Word("BY"), having = Word("HAVING"), unionWord = Word("UNION"), except = Word("EXCEPT"),
          intersect = Word("INTERSECT"), order = Word("ORDER"), asc = Word("ASC"), ascending = Word("ASCENDING"),
          desc = Word("DESC"), descending = Word("DESCENDING");
};
const Words &W() {
  static const Words words;
  return words;
}

// The tokens of the text, ending with an eol record. Line breaks and tabs
// read as blanks, and a backslash never escapes a quote (SQL doubles its
// quotes instead), so the reader sees a copy with those characters changed;
// offsets are the same in both.
std::vector<SqlToken> Tokens(const std::string &text, int flags = kTokenizeSql) {
  std::string copy = text;
  for (char &c : copy)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    else if (c == '\\') c = '/';
  std::vector<TokenRecord> records(copy.size() + 2);
  const char *cursor = copy.c_str();
  TokenRecord *out = records.data();
  Tokenize(cursor, out, static_cast<int>(records.size()), flags);
  std::vector<SqlToken> tokens;
  int depth = 0;
  for (TokenRecord *r = records.data(); r < out; ++r) {
    const size_t begin = static_cast<size_t>(GetTokenText(*r) - copy.c_str());
    const size_t end = static_cast<size_t>(GetTokenEnd(*r) - copy.c_str());
    if (r->token == TK_RPAREN) --depth;
    tokens.push_back({r->token, begin, end, depth});
    if (r->token == TK_LPAREN) ++depth;
    if (r->token == TK_EOL) break;
  }
  return tokens;
}

bool Is(const std::vector<SqlToken> &t, size_t i, int32_t token) { return i < t.size() && t[i].token == token; }

// FROM, WHERE, GROUP BY, HAVING, SELECT, UNION, EXCEPT, INTERSECT, ORDER BY.
bool IsClauseEnd(const std::vector<SqlToken> &t, size_t i) {
  const Words &w = W();
  const int32_t k = t[i].token;
  if (k == w.group || k == w.order) return Is(t, i + 1, w.by);
  return k == w.from || k == w.where || k == w.having || k == w.select || k == w.unionWord || k == w.except ||
         k == w.intersect;
}

// The end of the statement's outer level: the eol, or a ";".
bool IsTextEnd(const std::vector<SqlToken> &t, size_t i) { return t[i].token == TK_EOL || t[i].token == TK_SEMICOLON; }

// The first outer-level token at or after `from` that ends a clause (or the
// text); with `word` set, the first outer-level one of that word.
size_t FindOuter(const std::vector<SqlToken> &t, size_t from, int32_t word = -1) {
  for (size_t i = from; i < t.size(); ++i) {
    if (t[i].token == TK_EOL) return word < 0 ? i : t.size();
    if (t[i].depth != 0) continue;
    if (word >= 0 && t[i].token == word) return i;
    if (IsTextEnd(t, i)) return word < 0 ? i : t.size();
    if (word < 0 && IsClauseEnd(t, i)) return i;
  }
  return t.size();
}

// A table reference of a FROM list starting at `i`: an optional ":db:"
// prefix, the name, an optional extension, and an alias unless a ",", the
// end or a clause end follows. Answers the index after it; `prefixed` and
// `aliased` tell what it held.
size_t ReadTableReference(const std::vector<SqlToken> &t, size_t i, bool &prefixed, bool &aliased) {
  prefixed = aliased = false;
  if (Is(t, i, TK_COLON) && Is(t, i + 2, TK_COLON)) {
    prefixed = true;
    i += 3;
  }
  if (IsTextEnd(t, i)) return i;
  ++i;  // the table's name
  if (Is(t, i, TK_DOT_ID) || Is(t, i, TK_STR)) ++i;
  if (!IsTextEnd(t, i) && !Is(t, i, TK_COMMA) && !IsClauseEnd(t, i)) {
    aliased = true;
    ++i;
  }
  return i;
}

std::string TrimBlanks(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// `before`, the clause and `after`, with one blank between the parts.
std::string Splice(const std::string &before, const std::string &clause, const std::string &after) {
  std::string text = TrimBlanks(before) + " " + clause;
  const std::string rest = TrimBlanks(after);
  if (!rest.empty()) text += (rest[0] == ';' ? "" : " ") + rest;
  return text;
}

// The WHERE clause that follows the outer FROM list: its start token, the
// condition's text and the token that ends it. False when there is none.
bool FindWhere(const std::vector<SqlToken> &t, const std::string &sql, size_t &where, std::string &condition,
               size_t &end) {
  const size_t from = FindOuter(t, 0, W().from);
  if (from >= t.size()) return false;
  where = FindOuter(t, from + 1);
  if (t[where].token != W().where) return false;
  end = FindOuter(t, where + 1);
  condition = TrimBlanks(sql.substr(t[where].end, t[end].begin - t[where].end));
  return true;
}

std::string Normalised(const std::string &text) {
  std::string out;
  for (char c : TrimBlanks(text)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool IsDirection(int32_t token) {
  const Words &w = W();
  return token == w.asc || token == w.ascending || token == w.desc || token == w.descending;
}

}  // namespace

bool IsPlainIdentifier(const std::string &text) {
  // SQL's own words (NAME, DATE) count as identifiers here.
  const std::vector<SqlToken> t = Tokens(text, kTokenizeSql | kTokenizeSqlIdentifiers);
  return t.size() == 2 && t[0].token == TK_ID && t[0].begin == 0 && t[0].end == text.size();
}

bool IsSelfContainedCondition(const std::string &condition) {
  const std::vector<SqlToken> t = Tokens(condition);
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    const int32_t k = t[i].token;
    if (t[i].depth < 0 || k == TK_SEMICOLON || k == TK_ARB_STR || k == TK_DEC || k == TK_UNKNOWN) return false;
    if (k == TK_SLASH && Is(t, i + 1, TK_STAR) && t[i + 1].begin == t[i].end) return false;
    if (t[i].depth == 0 && IsClauseEnd(t, i)) return false;
  }
  return !t.empty() && t.back().depth == 0 && condition.find("--") == std::string::npos;
}

std::optional<std::string> AddFilterCondition(const std::string &sql, const std::string &condition) {
  const std::string added = TrimBlanks(condition);
  if (added.empty() || !IsSelfContainedCondition(added)) return std::nullopt;
  const std::vector<SqlToken> t = Tokens(sql);
  size_t where, end;
  std::string old;
  if (FindWhere(t, sql, where, old, end))
    return Splice(sql.substr(0, t[where].begin), "WHERE (" + old + ") AND (" + added + ")", sql.substr(t[end].begin));
  // A new clause belongs after the FROM list, before any clause that follows it.
  const size_t from = FindOuter(t, 0, W().from);
  if (from >= t.size()) return std::nullopt;
  const size_t next = FindOuter(t, from + 1);
  return Splice(sql.substr(0, t[next].begin), "WHERE " + added, sql.substr(t[next].begin));
}

std::optional<std::string> MakeDeleteStatement(const std::string &sql, const std::string &condition) {
  const std::string added = TrimBlanks(condition);
  if (!added.empty() && !IsSelfContainedCondition(added)) return std::nullopt;
  const std::vector<SqlToken> t = Tokens(sql);
  const size_t from = FindOuter(t, 0, W().from);
  if (from >= t.size()) return std::nullopt;
  bool prefixed, aliased;
  const size_t after = ReadTableReference(t, from + 1, prefixed, aliased);
  if (after >= t.size() || (!IsTextEnd(t, after) && !IsClauseEnd(t, after)) || after == from + 1) return std::nullopt;
  size_t where, end;
  std::string old;
  const bool hasWhere = FindWhere(t, sql, where, old, end) && where >= after;
  if (!hasWhere) old.clear();
  // A delete without any condition would empty the table: never made.
  if (old.empty() && added.empty()) return std::nullopt;
  std::string text = "DELETE " + TrimBlanks(sql.substr(t[from].begin, t[after - 1].end - t[from].begin)) + " WHERE ";
  if (!old.empty()) text += "(" + old + ")";
  if (!old.empty() && !added.empty()) text += " AND (" + added + ")";
  if (old.empty()) text += added;
  return text;
}

OrderRewrite SetOrderFields(const std::string &sql, const std::vector<std::string> &fields,
                            const std::function<std::string(const std::string &, const std::string &)> &quote) {
  OrderRewrite result;
  result.text = sql;
  const std::vector<SqlToken> t = Tokens(sql);
  const size_t order = FindOuter(t, 0, W().order);
  std::string before = sql, after;
  if (order < t.size() && Is(t, order + 1, W().by)) {
    size_t i = order + 2;
    for (;;) {
      const size_t start = i;
      if (IsTextEnd(t, i) || IsClauseEnd(t, i)) break;
      // A field ("table.field", or a call with its parentheses), then its direction.
      ++i;
      while (Is(t, i, TK_DOT_ID)) ++i;
      if (Is(t, i, TK_LPAREN)) {
        const int depth = t[i].depth;
        while (t[i].token != TK_EOL && !(t[i].token == TK_RPAREN && t[i].depth == depth)) ++i;
        if (t[i].token == TK_RPAREN) ++i;
      }
      if (i < t.size() && IsDirection(t[i].token)) ++i;
      result.currentFields.push_back(TrimBlanks(sql.substr(t[start].begin, t[i - 1].end - t[start].begin)));
      if (!Is(t, i, TK_COMMA)) break;
      ++i;
    }
    result.changed = fields.size() != result.currentFields.size();
    for (size_t n = 0; !result.changed && n < fields.size(); ++n)
      result.changed = Normalised(fields[n]) != Normalised(result.currentFields[n]);
    before = sql.substr(0, t[order].begin);
    after = sql.substr(t[i].begin);
  } else {
    result.changed = !fields.empty();
    const size_t end = FindOuter(t, 0, TK_SEMICOLON);
    if (end < t.size()) before = sql.substr(0, t[end].begin), after = sql.substr(t[end].begin);
  }
  if (!result.changed) return result;
  const std::string base = TrimBlanks(before) + " ORDER BY ";
  std::string list;
  for (const std::string &given : fields) {
    std::string field = TrimBlanks(given), direction;
    const size_t blank = field.find_last_of(' ');
    if (blank != std::string::npos) {
      const std::vector<SqlToken> last = Tokens(field.substr(blank + 1));
      if (last.size() == 2 && IsDirection(last[0].token)) {
        direction = field.substr(blank + 1);
        field = TrimBlanks(field.substr(0, blank));
      }
    }
    if (!IsPlainIdentifier(field)) field = quote(field, base);
    list += (list.empty() ? "" : ",") + field + (direction.empty() ? "" : " " + direction);
  }
  result.text = Splice(before, "ORDER BY " + list, after);
  return result;
}
