// The xBase command level of the parser: recognising a statement as a
// command and compiling it, by the grammar of xbase_syntax.h, into the pushes
// of its arguments and a call of its handler. Clauses may come in any order;
// they are read first and compiled afterwards from their kept tokens, so that
// the handler finds them in the order of the grammar.
#include "script/compiler/compile_error.h"
#include "script/compiler/parser.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string_view TokenWord(const TokenRecord &t) { return {t.text, static_cast<size_t>(t.length)}; }

std::string_view SecondWord(const char *words) {
  const std::string_view all(words);
  const size_t blank = all.find(' ');
  return blank == std::string_view::npos ? std::string_view() : all.substr(blank + 1);
}

// The source text from `from` up to `to`, across the links of the lines it
// spans, with one blank where the source had blanks.
std::string TextBetween(const TokenRecord *from, const TokenRecord *to) {
  std::string text;
  for (const TokenRecord *t = from; t != to && t->token != TK_EOL;) {
    if (t->token == TK_LINK) {
      t = t->link;
      if (!text.empty()) text += ' ';
      continue;
    }
    text.append(GetTokenText(*t), GetTokenEnd(*t));
    if (t->blankFollows) text += ' ';
    ++t;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

bool CParser::IsDeclaredName(std::string_view name) const {
  auto same = [&](const std::string &declared) {
    return declared.size() == name.size() && strncasecmp(declared.data(), name.data(), name.size()) == 0;
  };
  for (const std::string &parameter : m_parameters)
    if (same(parameter)) return true;
  for (const std::string &declared : m_declared)
    if (same(declared)) return true;
  return false;
}

bool CParser::IsCommandStart() const {
  if (Tok() != TK_ID) return false;
  const std::string_view word = TokenWord(m_ts.Current());
  const std::span<const XbaseSyntax> rows = XbaseCommandsOf(word);
  if (rows.empty()) return false;
  // A name that is assigned to, called, indexed or a member's owner keeps
  // its meaning as a name, whatever its spelling. Only a blank between the
  // word and "(" makes the parenthesis a command's first argument
  // (`use (name)`), for the commands whose first argument is a name.
  const int32_t next = m_ts.Peek().token;
  if (next == TK_LPAREN && (!m_ts.Current().blankFollows || rows.front().leading != XbaseArgument::kName))
    return false;
  if (IsAssignmentToken(next) || next == TK_DOT_ID || next == TK_LBRACKET || next == TK_INC || next == TK_DEC ||
      IsAliasArrow(m_ts.Peek()))
    return false;
  return !IsDeclaredName(word);
}

bool CParser::IsWordToken() const { return Tok() == TK_ID || (Tok() >= 0 && Tok() < TK_SQL_FIRST); }

int CParser::ClauseAt(const XbaseSyntax &syntax) const {
  if (!IsWordToken() || StatementEnds()) return -1;
  // A word joined to what a file name goes on with is the start of a name
  // (`use again.dbf`).
  if (!m_ts.Current().blankFollows) {
    const int32_t next = m_ts.Peek().token;
    if (next == TK_DOT_ID || next == TK_COLON || next == TK_SLASH || next == TK_UNKNOWN || next == TK_SCOPE) return -1;
  }
  const std::string_view word = TokenWord(m_ts.Current());
  for (size_t i = 0; i < syntax.clauses.size(); ++i)
    if (MatchesXbaseWord(word, syntax.clauses[i].word)) return static_cast<int>(i);
  return -1;
}

void CParser::ParseCommand() {
  const std::span<const XbaseSyntax> rows = XbaseCommandsOf(TokenWord(m_ts.Current()));
  Next();
  const XbaseSyntax *syntax = &rows.front();
  if (rows.size() > 1 || !SecondWord(syntax->words).empty()) {
    // SET and the like: the second word chooses the row; a row of the first
    // word alone (DELETE beside DELETE TAG) takes any other statement.
    const XbaseSyntax *plain = nullptr;
    syntax = nullptr;
    for (const XbaseSyntax &row : rows)
      if (SecondWord(row.words).empty()) plain = &row;
    // Rows that share their second word (APPEND FROM a table, APPEND FROM
    // ARRAY) are told apart by the word after it: the row whose leading word
    // it is wins, else a row that expects no such word.
    // A second word followed by WITH is the first field of a plain row's
    // replace list (a field named FROM or MEMO).
    const bool namesField = plain && plain->leading == XbaseArgument::kReplaceList &&
                            MatchesXbaseWord(TokenWord(m_ts.Peek()), "WITH");
    int best = -1;
    if (IsWordToken() && !StatementEnds() && !namesField)
      for (const XbaseSyntax &row : rows) {
        if (SecondWord(row.words).empty() || !MatchesXbaseWord(TokenWord(m_ts.Current()), SecondWord(row.words)))
          continue;
        const bool marked = row.leadingNoise && MatchesXbaseWord(TokenWord(m_ts.Peek()), row.leadingNoise);
        const int score = marked ? 2 : row.leadingNoise ? 0 : 1;
        if (score >= best) best = score, syntax = &row;
      }
    if (syntax)
      Next();
    else if (plain)
      syntax = plain;
    else
      RaiseCompileError(63);
  }
  CSaveValue<bool> comparing(m_state.commandExpression, true);
  m_emit.EmitOp(OP_PUSH_FUNC_REF, {Intern(syntax->handlerName)});
  int count = 0;

  if (syntax->leading != XbaseArgument::kNone) {
    if (syntax->leadingNoise && IsWordToken() && MatchesXbaseWord(TokenWord(m_ts.Current()), syntax->leadingNoise))
      Next();
    if (StatementEnds() || ClauseAt(*syntax) >= 0) {
      if (syntax->leadingRequired) RaiseCompileError(63);
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
    } else {
      ParseCommandArgument(syntax->leading, *syntax);
    }
    ++count;
  }

  const std::span<const XbaseClause> clauses = syntax->clauses;
  std::vector<std::unique_ptr<CTokenPin>> arguments(clauses.size());
  std::vector<bool> given(clauses.size());
  uint16_t flags = 0;
  while (!StatementEnds()) {
    const int i = ClauseAt(*syntax);
    if (i < 0 || given[static_cast<size_t>(i)]) RaiseCompileError(63);
    const XbaseClause &clause = clauses[static_cast<size_t>(i)];
    given[static_cast<size_t>(i)] = true;
    Next();
    if (clause.argument == XbaseArgument::kNone) {
      if (flags & clause.excludes) RaiseCompileError(63);
      flags = static_cast<uint16_t>(flags | clause.flag);
      continue;
    }
    if (clause.noise && IsWordToken() && MatchesXbaseWord(TokenWord(m_ts.Current()), clause.noise)) Next();
    if (StatementEnds() || ClauseAt(*syntax) >= 0) continue;  // given without its value: null
    arguments[static_cast<size_t>(i)] = std::make_unique<CTokenPin>(m_ts, m_ts.Position());
    Skim([&] { ParseCommandArgument(clause.argument, *syntax); });
  }
  if (syntax->clauseRequired && std::find(given.begin(), given.end(), true) == given.end()) RaiseCompileError(63);

  for (size_t i = 0; i < clauses.size(); ++i) {
    if (clauses[i].argument == XbaseArgument::kNone) continue;
    if (arguments[i])
      ParseAt(arguments[i]->Position(), [&] { ParseCommandArgument(clauses[i].argument, *syntax); });
    else
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
    ++count;
  }
  m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddIntConstant(flags)});
  m_emit.EmitOp(OP_PUSH_INT16, {count + 1});
  m_emit.EmitOp(OP_CALL);
  m_emit.EmitOp(OP_EXPR_STMT, {Line()});
}

void CParser::ParseCommandArgument(XbaseArgument kind, const XbaseSyntax &syntax) {
  switch (kind) {
    case XbaseArgument::kName: ParseNameArgument(); break;
    case XbaseArgument::kNameList: {
      int items = 0;
      for (;;) {
        ParseNameArgument();
        ++items;
        if (Tok() != TK_COMMA) break;
        Next();
      }
      m_emit.EmitOp(OP_PUSH_INT16, {items});
      EmitArrayOfList();
      break;
    }
    case XbaseArgument::kExpression: ParseAssignment(); break;
    case XbaseArgument::kCondition: ParseCondition(); break;
    case XbaseArgument::kOnOff: {
      const std::string_view word = IsWordToken() ? TokenWord(m_ts.Current()) : std::string_view();
      const bool on = MatchesXbaseWord(word, "ON");
      if (!on && !MatchesXbaseWord(word, "OFF")) RaiseCompileError(67, "ON");
      Next();
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddLogicalConstant(on)});
      break;
    }
    case XbaseArgument::kReplaceList: ParseReplaceList(); break;
    case XbaseArgument::kFieldList: ParseFieldList(); break;
    case XbaseArgument::kKeyValues: ParseKeyValues(syntax); break;
    case XbaseArgument::kListingTarget: ParseListingTarget(); break;
    case XbaseArgument::kNone: break;
  }
}

void CParser::ParseListingTarget() {
  const std::string_view word = IsWordToken() ? TokenWord(m_ts.Current()) : std::string_view();
  if (MatchesXbaseWord(word, "PRINTER")) {
    Next();
    m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddLogicalConstant(true)});
    return;
  }
  if (!MatchesXbaseWord(word, "FILE")) RaiseCompileError(67, "FILE");
  Next();
  ParseNameArgument();
}

void CParser::ParseReplaceList() {
  auto wordIs = [this](const char *word) {
    return IsWordToken() && !StatementEnds() && MatchesXbaseWord(TokenWord(m_ts.Current()), word);
  };
  int items = 0;
  for (;;) {
    ParseNameArgument();
    if (!wordIs("WITH")) RaiseCompileError(67, "WITH");
    Next();
    ParseCondition(true);
    const bool additive = wordIs("ADDITIVE");
    if (additive) Next();
    m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddLogicalConstant(additive)});
    items += 3;
    if (Tok() != TK_COMMA) break;
    Next();
  }
  m_emit.EmitOp(OP_PUSH_INT16, {items});
  EmitArrayOfList();
}

void CParser::ParseFieldList() {
  int items = 0;
  for (;;) {
    ParseNameArgument();
    if (Tok() == TK_ASSIGN) {
      Next();
      ParseCondition(true);
    } else {
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
    }
    items += 2;
    if (Tok() != TK_COMMA) break;
    Next();
  }
  m_emit.EmitOp(OP_PUSH_INT16, {items});
  EmitArrayOfList();
}

void CParser::ParseKeyValues(const XbaseSyntax &syntax) {
  int items = 0;
  for (;;) {
    // An entry left out (`range , "M"`, `range "B",`) is null.
    if (Tok() == TK_COMMA || StatementEnds() || ClauseAt(syntax) >= 0) {
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
    } else {
      CTokenPin start(m_ts, m_ts.Position());
      Skim([this] { ParseAssignment(); });
      const std::string text = TextBetween(start.Position().record, &m_ts.Current());
      ParseAt(start.Position(), [&] {
        m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddStringConstant(text.data(), static_cast<int32_t>(text.size()))});
        ParseAssignment();
      });
    }
    items += 2;
    if (Tok() != TK_COMMA) break;
    Next();
  }
  m_emit.EmitOp(OP_PUSH_INT16, {items});
  EmitArrayOfList();
}

void CParser::ParseNameArgument() {
  switch (Tok()) {
    case TK_LPAREN:
    case TK_STR:
    case TK_ESC_STR:
    case TK_NUM:
    case TK_SNUM:
    case TK_HNUM:
    case TK_ONUM:
    case TK_MINUS:
      ParseConditional();
      return;
    default:
      break;
  }
  if (StatementEnds() || Tok() == TK_COMMA || Tok() == TK_RPAREN) ExpectedName();
  // A name as written: the tokens that follow one another without a blank
  // (a file name with its path and extension, ":db:table").
  const TokenRecord *first = &m_ts.Current();
  const char *end = GetTokenEnd(*first);
  const int32_t line = m_ts.Line();
  bool joined = !first->blankFollows;
  Next();
  while (joined && m_ts.Line() == line && Tok() != TK_EOL && Tok() != TK_SEMICOLON && Tok() != TK_COMMA &&
         Tok() != TK_RPAREN && Tok() != TK_RBRACE) {
    end = GetTokenEnd(m_ts.Current());
    joined = !m_ts.Current().blankFollows;
    Next();
  }
  const char *from = GetTokenText(*first);
  m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddStringConstant(from, static_cast<int32_t>(end - from))});
}

void CParser::ParseCondition(bool single) {
  // The block's source text goes before its code, as for a block written in
  // braces: the expression is read once to find where it ends.
  CTokenPin start(m_ts, m_ts.Position());
  Skim([this, single] {
    if (single)
      ParseAssignment();
    else
      ParseCommaExpression();
  });
  const std::string text = TextBetween(start.Position().record, &m_ts.Current());
  ParseAt(start.Position(), [&] {
    m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddStringConstant(text.data(), static_cast<int32_t>(text.size()))});
    const uint16_t entry = CompileCodeBlockBody(false, single);
    m_emit.EmitOp(OP_PUSH_CODE_ADDR, {entry});
    m_emit.EmitOp(OP_MAKE_CODEBLOCK, {0});
  });
}
