// The statement level of the parser: the loop over top-level items, each
// statement form with the p-code sequence the interpreter expects of it, and
// the retry that moves a statement whole into the next code block.
#include "script/compiler/compile_error.h"
#include "foundation/compiler_messages.h"
#include "foundation/name_table.h"
#include "script/compiler/parser.h"
#include "foundation/runtime_error.h"

#include <algorithm>
#include <memory>

// The break targets of a loop or switch and the continue targets of a loop,
// in force while it lives; the enclosing ones come back at its end.
class CParser::CJumpTargets {
 public:
  CJumpTargets(State &state, bool loop) : m_saved(state, state) {
    state.breaks = &breaks;
    state.breakWithLevels = state.withLevels;
    if (loop) {
      state.continues = &continues;
      state.continueWithLevels = state.withLevels;
    }
    if (state.tryFlag) state.tryFlag = 2;
  }

  std::vector<PendingJump> breaks, continues;

 private:
  CSaveValue<State> m_saved;
};

namespace {
bool IsNumberToken(int32_t token) {
  return token == TK_NUM || token == TK_SNUM || token == TK_HNUM || token == TK_ONUM;
}
}  // namespace

CParser::CParser(CCodeEmitter &emitter, CTokenStream &stream) : m_emit(emitter), m_ts(stream) {}

// ---- Tokens ----

void CParser::Next() {
  m_lastLine = m_ts.Line();
  // While a statement's buffers are pinned, the next line is chained to them
  // so that the statement can be read again.
  m_ts.NextToken(m_ts.CurrentPinned() ? 1 : 0);
  SetCurrentCompileLine(m_ts.Line());
}

std::string CParser::TokenString() const {
  const TokenRecord &t = m_ts.Current();
  if (t.token == TK_EOL) return KeywordText(TK_EOL);
  return std::string(GetTokenText(t), static_cast<size_t>(GetTokenEnd(t) - GetTokenText(t)));
}

bool CParser::StatementEnds() const {
  // The stream steps over line ends; a token on a later line than the last
  // one read stands where the line ended.
  return Tok() == TK_EOL || Tok() == TK_RBRACE || Tok() == TK_SEMICOLON || m_ts.Line() != m_lastLine;
}

void CParser::ExpectToken(int32_t token) {
  if (Tok() != token) RaiseCompileError(67, KeywordText(token));
  Next();
}

void CParser::ExpectedName() { RaiseCompileError(67, CompilerMessage(29)); }

int16_t CParser::NameId(const std::string &name) { return Intern(name.substr(0, static_cast<size_t>(m_maxNameLength))); }

int16_t CParser::Intern(const std::string &name) { return InternName(name.c_str(), name.size()); }

int16_t CParser::VariableId(const std::string &name) {
  return Intern(MangledName(name.substr(0, static_cast<size_t>(m_maxNameLength))));
}

void CParser::ParseAt(const TokenPosition &position, const std::function<void()> &parse) {
  TokenPosition back = m_ts.Position();
  const int32_t lastLine = m_lastLine;
  m_ts.Seek(position);
  SetCurrentCompileLine(m_ts.Line());
  try {
    parse();
  } catch (...) {
    m_ts.Seek(back);
    m_lastLine = lastLine;
    throw;
  }
  m_ts.Seek(back);
  m_lastLine = lastLine;
  SetCurrentCompileLine(m_ts.Line());
}

void CParser::Skim(const std::function<void()> &parse) {
  bool was = m_emit.SetEmitting(false);
  try {
    parse();
  } catch (...) {
    m_emit.SetEmitting(was);
    throw;
  }
  m_emit.SetEmitting(was);
}

TokenPosition CParser::KeepExpression() {
  TokenPosition kept = m_ts.Position();
  Skim([this] { ParseCommaExpression(); });
  return kept;
}

// ---- Retry ----

CParser::Marks CParser::SaveMarks() const {
  Marks marks;
  marks.state = m_state;
  marks.breaks = m_state.breaks ? m_state.breaks->size() : 0;
  marks.continues = m_state.continues ? m_state.continues->size() : 0;
  marks.publics = m_publics.size();
  marks.methods = m_methods.size();
  marks.parameters = m_parameters.size();
  marks.declared = m_declared.size();
  marks.codeBlocks = m_codeBlocks;
  marks.coverageRecords = m_coverageRecords;
  marks.coveredLine = m_coveredLine;
  return marks;
}

void CParser::RestoreMarks(const Marks &marks) {
  m_state = marks.state;
  if (m_state.breaks) m_state.breaks->resize(marks.breaks);
  if (m_state.continues) m_state.continues->resize(marks.continues);
  m_publics.resize(marks.publics);
  m_methods.resize(marks.methods);
  m_parameters.resize(marks.parameters);
  m_declared.resize(marks.declared);
  m_codeBlocks = marks.codeBlocks;
  m_coverageRecords = marks.coverageRecords;
  m_coveredLine = marks.coveredLine;
}

void CParser::Retry(const std::function<void()> &parse, bool topLevel) {
  if (!m_emit.BlockMode() && !topLevel) {
    parse();
    return;
  }
  const CCodeEmitter::StatementMark enclosing = m_emit.GetStatementMark();
  const TokenPosition start = m_ts.Position();
  const Marks marks = SaveMarks();
  const bool emitting = m_emit.Emitting();
  const int32_t lastLine = m_lastLine;
  for (;;) {
    if (m_emit.BlockMode()) m_emit.MarkStatementStart();
    try {
      CTokenPin pin(m_ts, start);
      parse();
      break;
    } catch (CEndParsingException &e) {
      // 5 (a larger in-memory buffer: the whole text again) and 6 (a nested
      // compile failed) end the compile; 2 parses the item again.
      if (e.m_code != 2) throw;
      RestoreMarks(marks);
      m_emit.SetEmitting(emitting);
      m_ts.Seek(start);
      m_lastLine = lastLine;
      SetCurrentCompileLine(m_ts.Line());
    }
  }
  // The enclosing statement can still move whole only while all of its code
  // is in this block.
  CCodeEmitter::StatementMark after = enclosing;
  if (enclosing.block != m_emit.BlockNumber()) after.block = -1;
  m_emit.SetStatementMark(after);
}

void CParser::ParseStatementRetry(const std::function<void()> &parse) { Retry(parse, false); }

namespace {
// Tokens that close something and so begin no statement.
bool ClosesSomething(int32_t token) { return token == TK_RBRACE || token == TK_RPAREN || token == TK_RBRACKET; }
}  // namespace

void CParser::ParseUnit() {
  m_lastLine = m_ts.Line();
  SetCurrentCompileLine(m_ts.Line());
  // A text compiled in memory ends with its statements: whatever is left
  // after them is an unexpected word.
  const bool textCompile = !m_emit.BlockMode();
  while (Tok() != TK_EOL) {
    if (textCompile && ClosesSomething(Tok())) RaiseCompileError(97, TokenString().c_str());
    const Marks marks = SaveMarks();
    const CCodeEmitter::StatementMark code{m_emit.CodeSize(), m_emit.PoolSize(), m_emit.BlockNumber()};
    try {
      Retry(
          [this] {
            if (Tok() == TK_CLASS) {
              Next();
              ParseClass();
            } else if (Tok() == TK_FUNCTION) {
              Next();
              ParseFunction();
            } else {
              ParseStatement();
            }
          },
          true);
    } catch (const CEndIntExecException &e) {
      // The COMPILE command's status logged the error: the item is given up
      // and parsing goes on with the next line (the failing token, taken as
      // the start of an item, would only fail again).
      if (e.m_code != kEndExecNestedCompileError || !CompileFlag(1, kCompileShowProgress)) throw;
      AbandonItem(marks, code);
    }
  }
}

void CParser::AbandonItem(const Marks &marks, const CCodeEmitter::StatementMark &code) {
  RestoreMarks(marks);
  m_emit.SetEmitting(true);
  // Code written to an earlier block stays; the file it goes to is deleted.
  if (code.block == m_emit.BlockNumber()) m_emit.Rewind(code.code, code.pool);
  const int32_t line = m_ts.Line();
  while (Tok() != TK_EOL && m_ts.Line() == line) Next();
}

// ---- Statements ----

void CParser::CountStatementLine() {
  // Only a program's own code counts lines: the statements of a code block
  // compile in memory and run outside the program's table.
  if (!m_coverage || !m_emit.BlockMode() || !m_emit.Emitting()) return;
  if (Tok() == TK_LBRACE || Tok() == TK_SEMICOLON || Tok() == TK_EOL) return;
  const int32_t line = m_ts.Line();
  if (line == m_coveredLine) return;
  m_emit.EmitOp(OP_COVERAGE, {m_coverageRecords, line});
  m_coveredLine = line;
  ++m_coverageRecords;
}

void CParser::ParseStatement() {
  CheckNesting();  // statements nest through blocks and bodies
  CountStatementLine();
  switch (Tok()) {
    case TK_BREAK: ParseBreakContinue(true); break;
    // Outside a loop CONTINUE is the command that goes on with a LOCATE; in a
    // code block it is always the loop's, so one with no loop in the block is
    // the block's error rather than a command.
    case TK_CONTINUE:
      if (m_state.continues || CompileFlag(2, kCompileCodeBlockBody))
        ParseBreakContinue(false);
      else
        ParseCommand();
      break;
    case TK_FOR: ParseFor(); break;
    case TK_IF: ParseIf(); break;
    case TK_RETURN: ParseReturn(); break;
    case TK_SWITCH: ParseSwitch(); break;
    case TK_THROW:
      Next();
      ParseCommaExpression();
      m_emit.EmitOp(OP_THROW, {Line()});
      break;
    case TK_TRY: ParseTry(); break;
    case TK_VAR:
      Next();
      ParseVar(false);
      break;
    case TK_WHILE: ParseWhile(); break;
    case TK_WITH: ParseWith(); break;
    case TK_EXTERN:
      Next();
      ParseExtern();
      break;
    case TK_QUIT:
      Next();
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
      m_emit.EmitOp(OP_QUIT, {Line()});
      break;
    case TK_CLEAR:
      Next();
      m_emit.EmitOp(OP_PUSH_EMPTY_STRING);
      m_emit.EmitOp(OP_CLEAR, {Line()});
      break;
    case TK_VLMDEBUG:
      Next();
      ParseCommaExpression();
      m_emit.EmitOp(OP_VLMDEBUG);
      break;
    case TK_LBRACE: ParseBlock(); break;
    case TK_QUESTION: ParsePrint(); break;
    case TK_SEMICOLON: break;
    default:
      if (IsCommandStart())
        ParseCommand();
      else
        ParseExpressionStatement();
      break;
  }
  if (Tok() == TK_SEMICOLON) Next();
}

void CParser::ParseBlock() {
  ExpectToken(TK_LBRACE);
  while (Tok() != TK_RBRACE && Tok() != TK_EOL) ParseStatementRetry([this] { ParseStatement(); });
  ExpectToken(TK_RBRACE);
}

void CParser::ParseExpressionStatement() {
  for (;;) {
    ParseAssignment();
    const bool more = Tok() == TK_COMMA;
    uint16_t *last = m_emit.LastInstruction();
    if (last && IsAssignOpcode(last[0])) {
      // The assignment is the statement: it leaves nothing on the stack.
      last[1] = 0;
      last[2] = static_cast<uint16_t>(Line());
    } else if (more) {
      m_emit.EmitOp(OP_DROP_IF_ANY);
    } else {
      m_emit.EmitOp(OP_EXPR_STMT, {Line()});
    }
    if (!more) break;
    Next();
  }
}

void CParser::ParseVar(bool forInVariable) {
  for (;;) {
    if (Tok() != TK_ID) ExpectedName();
    const std::string name(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length));
    const int16_t id = VariableId(name);
    AddDeclaredName(name);
    Next();
    m_emit.EmitOp(OP_PUSH_NAME_INDEX, {id});
    m_emit.EmitOp(OP_PUSH_INT16, {1});
    m_emit.EmitOp(OP_DECLARE_VAR, {0});
    if (m_state.withFlag) RaiseCompileError(63);
    m_emit.EmitOp(OP_PUSH_VAR_REF, {id});
    if (Tok() == TK_ASSIGN) {
      if (forInVariable) RaiseCompileError(63);
      Next();
      ParseAssignment();
      m_emit.EmitOp(OP_ASSIGN, {0, Line()});
    } else if (!forInVariable) {
      // The reference was only wanted by a for-in loop.
      m_emit.EmitOp(OP_DROP_IF_ANY);
    }
    if (forInVariable || Tok() != TK_COMMA) break;
    Next();
  }
}

void CParser::ParseBreakContinue(bool isBreak) {
  std::vector<PendingJump> *list = isBreak ? m_state.breaks : m_state.continues;
  if (!list) RaiseCompileError(219);
  Next();
  // The `with` statements the jump leaves end on the way, each where its
  // own statements would end it: those inside a try before the try is left,
  // so that its finally block sees the `with` object it was written in.
  const int target = isBreak ? m_state.breakWithLevels : m_state.continueWithLevels;
  auto endWiths = [&](int from, int to) {
    for (int level = from; level > to; --level) m_emit.EmitOp(OP_WITH_END, {Line()});
  };
  const int withEnds = std::max(0, m_state.withLevels - target);
  if (m_state.tryFlag != 1) {
    m_emit.EnsureRoom(4 + 2 * withEnds);
    endWiths(m_state.withLevels, target);
    list->push_back(m_emit.EmitPending(OP_JUMP_STMT, Line()));
    return;
  }
  // A leave acts on the innermost try record only, so a jump out of nested
  // try statements leaves them one at a time, each leave landing on the
  // next: every finally runs, innermost first, and no record outlives its
  // statement to catch a later error.
  const int levels = m_state.tryLevels;
  const auto tryWiths = [&](int level) {  // 1: the innermost try
    return level > levels ? target : m_tryWithLevels[m_tryWithLevels.size() - static_cast<size_t>(level)];
  };
  m_emit.EnsureRoom(4 * levels + 4 + 2 * withEnds);
  endWiths(m_state.withLevels, tryWiths(1));
  for (int level = 1; level <= levels; ++level) {
    if (level == levels && tryWiths(level) == target) {
      list->push_back(m_emit.EmitPending(OP_LEAVE_TRY_JUMP, Line()));
      return;
    }
    m_emit.PatchHere(m_emit.EmitPending(OP_LEAVE_TRY_JUMP, Line()), OP_JUMP_STMT, OP_JUMP_FAR, OP_LEAVE_TRY_JUMP_FAR);
    endWiths(tryWiths(level), tryWiths(level + 1));
  }
  list->push_back(m_emit.EmitPending(OP_JUMP_STMT, Line()));
}

void CParser::PatchList(const std::vector<PendingJump> &list) {
  for (const PendingJump &jump : list)
    m_emit.PatchHere(jump, OP_JUMP_STMT, OP_JUMP_FAR, OP_LEAVE_TRY_JUMP_FAR);
}

void CParser::EmitLoopBack(uint16_t opcode, uint16_t farOpcode, const PendingJump &start) {
  m_emit.EnsureRoom(4);
  if (start.block == m_emit.BlockNumber())
    m_emit.EmitOp(opcode, {start.operand, 0, Line()});
  else
    m_emit.EmitOp(farOpcode, {start.operand, start.block, Line()});
}

void CParser::ParseIf() {
  Next();
  ExpectToken(TK_LPAREN);
  ParseCommaExpression();
  ExpectToken(TK_RPAREN);
  PendingJump j = m_emit.EmitPending(OP_LOOP_IF_FALSE, Line());
  ParseStatementRetry([this] { ParseStatement(); });
  if (Tok() == TK_ELSE) {
    Next();
    m_emit.EnsureRoom(4);
    PendingJump e = m_emit.EmitPending(OP_JUMP_STMT, Line());
    m_emit.PatchHere(j, 0, OP_LOOP_IF_FALSE_FAR, 0);
    ParseStatementRetry([this] { ParseStatement(); });
    m_emit.PatchHere(e, 0, OP_JUMP_FAR, 0);
  } else {
    m_emit.PatchHere(j, 0, OP_LOOP_IF_FALSE_FAR, 0);
  }
}

void CParser::ParseWhile() {
  Next();
  ExpectToken(TK_LPAREN);
  CTokenPin condition(m_ts, KeepExpression());
  ExpectToken(TK_RPAREN);
  CJumpTargets targets(m_state, true);
  PendingJump j = m_emit.EmitPending(OP_JUMP_STMT, Line());
  const PendingJump start{m_emit.BlockNumber(), m_emit.CodeSize()};
  ParseStatementRetry([this] { ParseStatement(); });
  PatchList(targets.continues);
  m_emit.PatchHere(j, 0, OP_JUMP_FAR, 0);
  ParseStatementRetry([&] { ParseAt(condition.Position(), [this] { ParseCommaExpression(); }); });
  EmitLoopBack(OP_LOOP_IF_TRUE, OP_LOOP_IF_TRUE_FAR, start);
  PatchList(targets.breaks);
}

void CParser::ParseFor() {
  Next();
  ExpectToken(TK_LPAREN);
  if (Tok() != TK_SEMICOLON) {
    const uint16_t code = m_emit.CodeSize(), pool = m_emit.PoolSize();
    CTokenPin init(m_ts, m_ts.Position());
    if (Tok() == TK_VAR) {
      Next();
      ParseVar(false);
    } else {
      ParseExpressionStatement();
    }
    if (Tok() == TK_IN) {
      // The initialiser was the loop variable of a for-in.
      if (m_emit.Emitting()) m_emit.Rewind(code, pool);
      ParseForIn(init.Position());
      return;
    }
  }
  ExpectToken(TK_SEMICOLON);
  std::unique_ptr<CTokenPin> condition, increment;
  if (Tok() != TK_SEMICOLON) condition = std::make_unique<CTokenPin>(m_ts, KeepExpression());
  ExpectToken(TK_SEMICOLON);
  if (Tok() != TK_RPAREN) {
    increment = std::make_unique<CTokenPin>(m_ts, m_ts.Position());
    Skim([this] { ParseExpressionStatement(); });
  }
  ExpectToken(TK_RPAREN);
  CJumpTargets targets(m_state, true);
  PendingJump j;
  if (condition) j = m_emit.EmitPending(OP_JUMP_STMT, Line());
  const PendingJump start{m_emit.BlockNumber(), m_emit.CodeSize()};
  ParseStatementRetry([this] { ParseStatement(); });
  PatchList(targets.continues);
  if (increment)
    ParseStatementRetry([&] { ParseAt(increment->Position(), [this] { ParseExpressionStatement(); }); });
  if (condition) {
    m_emit.PatchHere(j, 0, OP_JUMP_FAR, 0);
    ParseStatementRetry([&] { ParseAt(condition->Position(), [this] { ParseCommaExpression(); }); });
    EmitLoopBack(OP_LOOP_IF_TRUE, OP_LOOP_IF_TRUE_FAR, start);
  } else {
    EmitLoopBack(OP_JUMP_STMT, OP_JUMP_FAR, start);
  }
  PatchList(targets.breaks);
}

void CParser::ParseForIn(const TokenPosition &variable) {
  Next();  // in
  ParseAssignment();
  m_emit.EmitOp(OP_FORIN_BEGIN);
  CJumpTargets targets(m_state, true);
  PendingJump j = m_emit.EmitPending(OP_JUMP_STMT, Line());
  const PendingJump start{m_emit.BlockNumber(), m_emit.CodeSize()};
  ExpectToken(TK_RPAREN);
  ParseStatementRetry([this] { ParseStatement(); });
  PatchList(targets.continues);
  m_emit.PatchHere(j, 0, OP_JUMP_FAR, 0);
  ParseStatementRetry([&] {
    ParseAt(variable, [this] {
      if (Tok() == TK_VAR) {
        Next();
        ParseVar(true);
      } else {
        ParseConditional();
        MakeReference(kRefAssign);
      }
    });
  });
  m_emit.EnsureRoom(6);
  const uint16_t x = static_cast<uint16_t>(m_emit.EmitOp(OP_FORIN_NEXT, {0}) - 2);
  const int32_t xBlock = m_emit.BlockNumber();
  if (start.block == m_emit.BlockNumber())
    m_emit.EmitOp(OP_JUMP_STMT, {start.operand, 0, Line()});
  else
    m_emit.EmitOp(OP_JUMP_FAR, {start.operand, start.block, Line()});
  m_emit.PatchHere(PendingJump{xBlock, x}, 0, 0, 0);
  PatchList(targets.breaks);
  m_emit.EnsureRoom(1);
  m_emit.EmitOp(OP_DROP_IF_ANY);
}

namespace {
// One case clause of a switch.
struct CSwitchInfo {
  int32_t block = 0;
  uint16_t offset = 0;
  std::unique_ptr<CTokenPin> expression;  // a case that is not one number
  bool constant = false;
  long double value = 0;  // of a constant case
  bool isDefault = false;
};
}  // namespace

void CParser::ParseSwitch() {
  Next();
  ExpectToken(TK_LPAREN);
  ParseCommaExpression();
  ExpectToken(TK_RPAREN);
  PendingJump j = m_emit.EmitPending(OP_JUMP_STMT, Line());
  ExpectToken(TK_LBRACE);
  if (Tok() != TK_CASE && Tok() != TK_DEFAULT) RaiseCompileError(63);
  CJumpTargets targets(m_state, false);
  std::vector<CSwitchInfo> clauses;
  bool hasDefault = false;
  while (Tok() == TK_CASE || Tok() == TK_DEFAULT) {
    CSwitchInfo info;
    if (Tok() == TK_DEFAULT) {
      if (hasDefault) RaiseCompileError(63);
      hasDefault = true;
      info.isDefault = true;
      Next();
    } else {
      Next();
      if (IsNumberToken(Tok()) && m_ts.Peek().token == TK_COLON) {
        // A constant case: its value is known now.
        info.constant = true;
        info.expression = std::make_unique<CTokenPin>(m_ts, m_ts.Position());
        Next();
      } else {
        info.expression = std::make_unique<CTokenPin>(m_ts, m_ts.Position());
        const uint32_t outer = m_state.exprFlags;
        m_state.exprFlags = 0;
        Skim([this] { ParseAssignment(); });
        const bool refused = m_state.exprFlags & (kExprCall | kExprCodeBlock | kExprIndex);
        m_state.exprFlags = outer;
        if (refused) RaiseCompileError(63);
      }
    }
    ExpectToken(TK_COLON);
    info.block = m_emit.BlockNumber();
    info.offset = m_emit.CodeSize();
    if (info.constant) {
      info.value = NumberToken(info.expression->Position().record[0]).value;
      for (const CSwitchInfo &other : clauses)
        if (other.constant && other.value == info.value) RaiseCompileError(377);
    }
    while (Tok() != TK_CASE && Tok() != TK_DEFAULT && Tok() != TK_RBRACE && Tok() != TK_EOL)
      ParseStatementRetry([this] { ParseStatement(); });
    if (info.isDefault)
      clauses.insert(clauses.begin(), std::move(info));
    else
      clauses.push_back(std::move(info));
  }
  ExpectToken(TK_RBRACE);
  m_emit.EnsureRoom(4);
  PendingJump x = m_emit.EmitPending(OP_JUMP_STMT, Line());
  m_emit.PatchHere(j, 0, OP_JUMP_FAR, 0);
  for (const CSwitchInfo &clause : clauses) {
    if (clause.isDefault) continue;
    ParseStatementRetry([&] { ParseAt(clause.expression->Position(), [this] { ParseAssignment(); }); });
    EmitLoopBack(OP_CASE_JUMP, OP_CASE_JUMP_FAR, PendingJump{clause.block, clause.offset});
  }
  m_emit.EnsureRoom(5);
  m_emit.EmitOp(OP_DROP_IF_ANY);
  if (hasDefault) EmitLoopBack(OP_JUMP_STMT, OP_JUMP_FAR, PendingJump{clauses[0].block, clauses[0].offset});
  m_emit.PatchHere(x, 0, OP_JUMP_FAR, 0);
  PatchList(targets.breaks);
}

namespace {
// One catch or finally handler.
struct CCatchInfo {
  int16_t className = 0;
  uint16_t offset = 0;
  int32_t block = 0;
};
}  // namespace

void CParser::ParseTry() {
  Next();
  CSaveValue<State> saved(m_state, m_state);
  m_state.tryLevels = m_state.tryFlag == 1 ? m_state.tryLevels + 1 : 1;
  m_state.tryFlag = 1;
  m_tryWithLevels.push_back(m_state.withLevels);
  struct CPopTryWithLevel {
    std::vector<int> &levels;
    ~CPopTryWithLevel() { levels.pop_back(); }
  } popTryWithLevel{m_tryWithLevels};
  PendingJump j = m_emit.EmitPending(OP_JUMP_STMT, Line());
  const PendingJump body{m_emit.BlockNumber(), m_emit.CodeSize()};
  ParseBlock();
  std::vector<PendingJump> exits;
  std::vector<CCatchInfo> handlers;
  bool hasFinally = false;
  CCatchInfo finallyInfo;
  PendingJump f;
  auto exitUnlessFinally = [&] {
    if (Tok() == TK_FINALLY) return;
    m_emit.EnsureRoom(4);
    exits.push_back(m_emit.EmitPending(OP_JUMP_STMT, Line()));
  };
  exitUnlessFinally();
  while (Tok() == TK_CATCH || Tok() == TK_FINALLY) {
    if (Tok() == TK_CATCH) {
      Next();
      ExpectToken(TK_LPAREN);
      if (Tok() != TK_ID) RaiseCompileError(104);
      CCatchInfo info;
      info.className = NameId(std::string(m_ts.Current().text, m_ts.Current().length));
      Next();
      if (Tok() != TK_ID) ExpectedName();
      const std::string name(m_ts.Current().text, m_ts.Current().length);
      AddDeclaredName(name);
      Next();
      ExpectToken(TK_RPAREN);
      info.block = m_emit.BlockNumber();
      info.offset = m_emit.CodeSize();
      ParseStatementRetry([&] {
        const int16_t id = VariableId(name);
        m_emit.EmitOp(OP_PUSH_NAME_INDEX, {id});
        m_emit.EmitOp(OP_PUSH_INT16, {1});
        m_emit.EmitOp(OP_DECLARE_VAR, {0});
        EmitNameValue(id);
        MakeReference(kRefAssign);
      });
      handlers.push_back(info);
      m_emit.EnsureRoom(2);
      m_emit.EmitOp(OP_CATCH_STORE, {Line()});
      ParseBlock();
      exitUnlessFinally();
    } else {
      if (hasFinally) RaiseCompileError(63);
      hasFinally = true;
      Next();
      finallyInfo.className = NameId(KeywordText(TK_FINALLY));
      m_emit.EnsureRoom(2);
      finallyInfo.block = m_emit.BlockNumber();
      finallyInfo.offset = m_emit.CodeSize();
      m_emit.EmitOp(OP_FINALLY_BEGIN, {Line()});
      ParseBlock();
      m_emit.EnsureRoom(1);
      m_emit.EmitOp(OP_FINALLY_END);
      m_emit.EnsureRoom(4);
      f = m_emit.EmitPending(OP_JUMP_STMT, Line());
    }
  }
  if (handlers.empty() && !hasFinally) RaiseCompileError(63);
  m_emit.EnsureRoom(2 + 4 * static_cast<int>(handlers.size() + 1) + 4);
  m_emit.PatchHere(j, 0, OP_JUMP_FAR, 0);
  m_emit.EmitOp(OP_TRY, {Line()});
  for (const CCatchInfo &handler : handlers)
    m_emit.EmitOp(OP_CATCH_CLAUSE, {handler.className, handler.block, handler.offset});
  if (hasFinally) m_emit.EmitOp(OP_CATCH_CLAUSE, {finallyInfo.className, finallyInfo.block, finallyInfo.offset});
  EmitLoopBack(OP_JUMP_STMT, OP_JUMP_FAR, body);
  if (hasFinally) m_emit.PatchHere(f, 0, OP_JUMP_FAR, 0);
  m_emit.EnsureRoom(2);
  for (const PendingJump &exit : exits) {
    if (hasFinally)
      m_emit.PatchJump(exit, finallyInfo.block, finallyInfo.offset, 0, OP_JUMP_FAR, 0);
    else
      m_emit.PatchHere(exit, 0, OP_JUMP_FAR, 0);
  }
  m_emit.EmitOp(OP_TRY_END, {Line()});
}

void CParser::ParseReturn() {
  Next();
  const bool inTry = m_state.tryFlag != 0;
  if (m_state.constructorPending) {
    if (!StatementEnds()) RaiseCompileError(375);
    m_emit.EmitOp(inTry ? OP_LEAVE_TRY_RETURN : OP_RETURN, {Line()});
    return;
  }
  // A bare return gives the caller no value: the call's cell becomes the raw
  // integer that no operator takes.
  if (StatementEnds()) {
    m_emit.EmitOp(inTry ? OP_LEAVE_TRY_RETURN : OP_RETURN, {Line()});
    return;
  }
  ParseCommaExpression();
  m_emit.EmitOp(inTry ? OP_LEAVE_TRY_RETURN_VALUE : OP_RETURN_VALUE, {0, Line()});
}

void CParser::ParseWith() {
  Next();
  ExpectToken(TK_LPAREN);
  ParseCommaExpression();
  ExpectToken(TK_RPAREN);
  CSaveValue<bool> with(m_state.withFlag, true);
  CSaveValue<int> withLevels(m_state.withLevels, m_state.withLevels + 1);
  m_emit.EmitOp(OP_WITH_BEGIN, {Line()});
  ParseStatementRetry([this] { ParseStatement(); });
  m_emit.EnsureRoom(2);
  m_emit.EmitOp(OP_WITH_END, {Line()});
}

void CParser::ParsePrint() {
  Next();
  // "??" goes on writing the current line; "?" begins a new one.
  const bool sameLine = Tok() == TK_QUESTION;
  if (sameLine) Next();
  if (StatementEnds())
    m_emit.EmitOp(OP_PUSH_INT16, {0});  // "?" alone prints an empty line
  else
    ParseExpressionList();
  m_emit.EmitOp(OP_PRINT_LIST, {sameLine ? 0 : 1, Line()});
}
