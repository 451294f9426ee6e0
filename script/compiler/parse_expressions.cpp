// The expression level of the parser: the precedence levels with their
// short-circuit and assignment forms, names and member access, calls and
// indexing, `new`, scope resolution, literals, array literals and code blocks.
// Targets are first compiled as values and turned into references once the
// operator after them shows that they are assigned to.
#include "script/compiler/compile_error.h"
#include "script/compiler/compile_file_list.h"
#include "foundation/compiler_messages.h"
#include "foundation/name_table.h"
#include "script/compiler/native_stack.h"
#include "script/compiler/parser.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"

#include <cstdlib>
#include <string>

namespace {
// Native stack that must remain before the parser goes one level deeper. One
// level of the expression grammar takes about twenty frames, and raising the
// error takes more again; 3 KB, the bound the system was written for, is far
// less than that on a 64-bit build with sanitizers.
constexpr size_t kNestingStackReserve = 64 * 1024;

struct BinaryOperator {
  int32_t token;
  uint16_t opcode;
};

// The left-associative binary levels, lowest first.
const std::vector<std::vector<BinaryOperator>> &BinaryLevels() {
  static const std::vector<std::vector<BinaryOperator>> levels = {
      {{TK_BAR, OP_BIT_OR}},
      {{TK_CARET, OP_BIT_XOR}},
      {{TK_AMP, OP_BIT_AND}},
      {{TK_EQ, OP_EQ}, {TK_NE, OP_NE}},
      {{TK_GT, OP_GT}, {TK_LT, OP_LT}, {TK_GE, OP_GE}, {TK_LE, OP_LE}},
      {{TK_SHL, OP_SHL}, {TK_SHR, OP_SHR}, {TK_USHR, OP_USHR}},
      {{TK_PLUS, OP_ADD}, {TK_MINUS, OP_SUB}},
      {{TK_SLASH, OP_DIV}, {TK_STAR, OP_MUL}, {TK_PERCENT, OP_MOD}},
  };
  return levels;
}

long double DigitsValue(const char *text, int32_t length, int base) {
  long double value = 0;
  for (int32_t i = 0; i < length; ++i) {
    char c = text[i];
    int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * base + digit;
  }
  return value;
}
}  // namespace

NumberValue NumberToken(const TokenRecord &token) {
  const std::string text(token.text, static_cast<size_t>(token.length));
  switch (token.token) {
    case TK_HNUM:
      return {DigitsValue(token.text + 2, token.length - 2, 16), token.length > 8};
    case TK_ONUM:
      return {DigitsValue(token.text + 1, token.length - 1, 8), token.length > 9};
    default: {
      const bool isFloat = token.number.width > 8 || token.number.decimals > 0;
      if (token.token == TK_NUM && !isFloat) return {static_cast<long double>(std::atol(text.c_str())), false};
      long double value = std::strtold(text.c_str(), nullptr);
      if (!isFloat) value = static_cast<long double>(static_cast<int32_t>(value));
      return {value, isFloat};
    }
  }
}

// ---- Lists ----

void CParser::ParseCommaExpression() {
  for (;;) {
    ParseAssignment();
    if (Tok() != TK_COMMA) break;
    m_emit.EmitOp(OP_DROP_IF_ANY);
    Next();
  }
}

int CParser::ParseExpressionList() {
  int count = 0;
  for (;;) {
    ParseAssignment();
    ++count;
    if (Tok() != TK_COMMA) break;
    Next();
  }
  m_emit.EmitOp(OP_PUSH_INT16, {count});
  return count;
}

int CParser::ParseArguments() {
  int count = 0;
  for (;;) {
    ParseAssignment();
    MakeReference(kRefArgument | kRefSilent);
    ++count;
    if (Tok() != TK_COMMA) break;
    Next();
  }
  return count;
}

// ---- References ----

void CParser::MakeReference(int flags) {
  uint16_t *last = m_emit.LastInstruction();
  if (!m_emit.Emitting()) return;
  const int opcode = last ? last[0] : -1;
  if (opcode == OP_PUSH_VAR_COPY) {
    last[0] = (flags & kRefCompound) ? OP_PUSH_VAR_REF_DEFINED
              : (flags & kRefArgument) ? OP_PUSH_NAME_REF
                                       : OP_PUSH_VAR_REF;
  } else if (!(flags & kRefNamesOnly) && (opcode == OP_PUSH_MEMBER_VALUE || opcode == OP_PUSH_WITH_NAME_VALUE)) {
    last[0] = opcode == OP_PUSH_MEMBER_VALUE ? OP_PUSH_MEMBER_REF : OP_PUSH_WITH_NAME_REF;
    last[2] = (flags & (kRefCompound | kRefArgument)) ? 1 : 0;
  } else if (!(flags & kRefNamesOnly) && opcode == OP_PUSH_ELEMENT_VALUE) {
    last[0] = OP_PUSH_ELEMENT_REF;
  } else if (!(flags & kRefSilent)) {
    RaiseCompileError(63);
  }
}

// ---- Precedence levels ----

void CParser::ParseAssignment() {
  ParseConditional();
  const int32_t op = Tok();
  if (!IsAssignmentToken(op)) return;
  MakeReference(op == TK_ASSIGN ? kRefAssign : kRefCompound);
  Next();
  ParseAssignment();
  m_emit.EmitOp(static_cast<uint16_t>(op - 340), {1, 0});
}

void CParser::ParseConditional() {
  ParseLogicalOr();
  // A "?" that begins a line is the print statement, not this operator.
  if (Tok() != TK_QUESTION || m_ts.Line() != m_lastLine) return;
  Next();
  const uint16_t j = static_cast<uint16_t>(m_emit.EmitOp(OP_JUMP_IF_FALSE, {0}) - 2);
  ParseAssignment();
  const uint16_t e = m_emit.EmitJump();
  m_emit.PatchWord(j, m_emit.CodeSize());
  if (Tok() != TK_COLON) RaiseCompileError(67, KeywordText(TK_COLON));
  Next();
  ParseConditional();
  m_emit.PatchWord(e, m_emit.CodeSize());
}

void CParser::ParseLogicalOr() {
  ParseLogicalAnd();
  if (Tok() != TK_OR_OR) return;
  Next();
  const uint16_t j = static_cast<uint16_t>(m_emit.EmitOp(OP_JUMP_IF_TRUE_KEEP, {0}) - 2);
  ParseLogicalOr();
  if (m_emit.LastOpcode() != OP_CHECK_LOGICAL) m_emit.EmitOp(OP_CHECK_LOGICAL);
  m_emit.PatchWord(j, m_emit.CodeSize());
}

void CParser::ParseLogicalAnd() {
  ParseBinary(0);
  if (Tok() != TK_AND_AND) return;
  Next();
  const uint16_t j = static_cast<uint16_t>(m_emit.EmitOp(OP_JUMP_IF_FALSE_KEEP, {0}) - 2);
  ParseLogicalAnd();
  if (m_emit.LastOpcode() != OP_CHECK_LOGICAL) m_emit.EmitOp(OP_CHECK_LOGICAL);
  m_emit.PatchWord(j, m_emit.CodeSize());
}

void CParser::ParseBinary(int level) {
  const auto &levels = BinaryLevels();
  if (level == static_cast<int>(levels.size())) {
    ParseUnary();
    return;
  }
  ParseBinary(level + 1);
  for (;;) {
    const BinaryOperator *found = nullptr;
    for (const BinaryOperator &op : levels[level])
      if (op.token == Tok() || (op.opcode == OP_EQ && Tok() == TK_ASSIGN && m_state.commandExpression)) found = &op;
    if (!found) return;
    Next();
    ParseBinary(level + 1);
    m_emit.EmitOp(found->opcode);
  }
}

void CParser::CheckNesting() {
  if (NativeStackRemaining() < kNestingStackReserve) RaiseCompileError(161);
}

void CParser::ParseUnary() {
  // Every nesting of expressions (parentheses, operands of prefix operators,
  // indexes, arguments, array literals) passes here.
  CheckNesting();
  switch (Tok()) {
    case TK_MINUS:
      Next();
      ParseUnary();
      m_emit.EmitOp(OP_NEG);
      return;
    case TK_NOT:
      Next();
      ParseUnary();
      m_emit.EmitOp(OP_NOT);
      return;
    case TK_TILDE:
      Next();
      ParseUnary();
      m_emit.EmitOp(OP_BIT_NOT);
      return;
    case TK_INC:
    case TK_DEC: {
      const bool inc = Tok() == TK_INC;
      Next();
      ParseUnary();
      MakeReference(kRefCompound);
      m_emit.EmitOp(OP_PRE_INCDEC, {inc ? 1 : 65535});
      return;
    }
    default:
      ParsePrimary();
      if (Tok() == TK_INC || Tok() == TK_DEC) {
        MakeReference(kRefCompound);
        m_emit.EmitOp(OP_POST_INCDEC, {Tok() == TK_INC ? 1 : 65535});
        Next();
      }
  }
}

// ---- Primaries ----

void CParser::EmitNumber(const TokenRecord &token) {
  const NumberValue number = NumberToken(token);
  const uint16_t constant = number.isFloat ? m_emit.AddFloatConstant(number.value)
                                           : m_emit.AddIntConstant(static_cast<int32_t>(number.value));
  m_emit.EmitOp(OP_PUSH_CONST, {constant});
}

void CParser::ParsePrimary() {
  const TokenRecord &t = m_ts.Current();
  switch (t.token) {
    case TK_CLASS:
    case TK_SUPER:
    case TK_SYS:
    case TK_THIS:
    case TK_ID:
      ParseName();
      break;
    case TK_TRUE:
    case TK_FALSE:
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddLogicalConstant(t.token == TK_TRUE)});
      Next();
      return;
    case TK_NULL:
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
      Next();
      return;
    case TK_NEW:
      Next();
      ParseNew();
      break;
    case TK_NUM:
    case TK_SNUM:
    case TK_HNUM:
    case TK_ONUM:
      EmitNumber(t);
      Next();
      return;  // no postfix chain after a number
    case TK_STR:
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddStringConstant(t.text, t.length)});
      Next();
      break;
    case TK_ESC_STR:
      m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddEscapedStringConstant(t.text, t.length, t.escapes)});
      Next();
      break;
    case TK_ARB_STR:
      RaiseCompileError(61);
    case TK_LPAREN:
      Next();
      ParseCommaExpression();
      if (Tok() != TK_RPAREN) RaiseCompileError(62);
      Next();
      break;
    case TK_LBRACE:
      ParseBraces();
      break;
    default:
      RaiseCompileError(56);
  }
  ParsePostfix();
}

void CParser::ParsePostfix() {
  if (Tok() != TK_DOT_ID && Tok() != TK_LPAREN && Tok() != TK_LBRACKET) return;
  // A literal used as an object is a string value of its own.
  if (m_emit.LastOpcode() == OP_PUSH_CONST) m_emit.ReplaceLastOpcode(OP_PUSH_CONST_STRING);
  for (;;) {
    switch (Tok()) {
      case TK_LBRACKET:
        Next();
        ParseExpressionList();
        if (Tok() != TK_RBRACKET) RaiseCompileError(67, KeywordText(TK_RBRACKET));
        Next();
        m_emit.EmitOp(OP_PUSH_ELEMENT_VALUE);
        m_state.exprFlags |= kExprIndex;
        break;
      case TK_LPAREN: {
        Next();
        const int count = Tok() == TK_RPAREN ? 0 : ParseArguments();
        if (Tok() != TK_RPAREN) RaiseCompileError(62);
        Next();
        m_emit.EmitOp(OP_PUSH_INT16, {count});
        m_emit.EmitOp(OP_CALL);
        m_state.exprFlags |= kExprCall;
        break;
      }
      case TK_DOT_ID: {
        const TokenRecord &t = m_ts.Current();
        const int16_t id = NameId(std::string(t.text + 1, static_cast<size_t>(t.length - 1)));
        Next();
        m_emit.EmitOp(OP_PUSH_MEMBER_VALUE, {id, Tok() == TK_LPAREN ? 1 : 0});
        break;
      }
      default:
        return;
    }
  }
}

void CParser::EmitNameValue(int16_t id) {
  if (m_state.withFlag)
    m_emit.EmitOp(OP_PUSH_WITH_NAME_VALUE, {id, 0});
  else
    m_emit.EmitOp(OP_PUSH_VAR_COPY, {id});
}

void CParser::ParseName() {
  const TokenRecord &t = m_ts.Current();
  const int32_t word = t.token;
  const std::string text =
      word == TK_CLASS || word == TK_SUPER ? KeywordText(word) : std::string(t.text, static_cast<size_t>(t.length));
  Next();
  if (word != TK_ID && IsAssignmentToken(Tok())) ExpectedName();
  if (Tok() == TK_LPAREN) {
    if (word == TK_ID) ReportCompileReference(text, kCompFileCalled);
    const int16_t id = word == TK_ID ? VariableId(text) : NameId(text);
    if (m_state.withFlag)
      m_emit.EmitOp(OP_PUSH_WITH_NAME_VALUE, {id, 0});
    else
      m_emit.EmitOp(OP_PUSH_FUNC_REF, {id});
  } else if (Tok() == TK_SCOPE) {
    Next();
    int kind = 0;
    int16_t classId = -1;
    if (word == TK_CLASS) {
      kind = 2;
      classId = m_state.classId;
    } else if (word == TK_SUPER) {
      kind = 1;
      classId = m_state.insideClass ? m_state.classId : -1;
    } else {
      classId = NameId(text);
    }
    if (classId >= 0)
      m_emit.EmitOp(OP_PUSH_NAME_INDEX, {classId});
    else
      m_emit.EmitOp(OP_PUSH_MINUS_ONE);
    if (Tok() != TK_ID) ExpectedName();
    const int16_t member = NameId(std::string(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length)));
    Next();
    m_emit.EmitOp(OP_SCOPE_MEMBER, {member, kind});
  } else if (word == TK_ID && IsAliasArrow(m_ts.Current())) {
    ParseAliasedName(text);
  } else {
    EmitNameValue(word == TK_ID ? VariableId(text) : NameId(text));
  }
}

// alias->name: the alias text and the name's id for the alias prefix, which
// reads the memory variable for the alias M and the field of the named work
// area otherwise. A memory variable assigned to is an ordinary variable
// target; a field is not a target (fields change through REPLACE).
void CParser::ParseAliasedName(const std::string &alias) {
  Next();
  Next();
  if (!IsWordToken()) ExpectedName();
  const std::string name(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length));
  Next();
  const bool memory = alias == "M" || alias == "m";
  // In a command's expression "=" compares.
  const bool assigned = (IsAssignmentToken(Tok()) && !(Tok() == TK_ASSIGN && m_state.commandExpression)) ||
                        Tok() == TK_INC || Tok() == TK_DEC;
  if (memory && assigned) {
    m_emit.EmitOp(OP_PUSH_VAR_COPY, {VariableId(name)});
    return;
  }
  m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddStringConstant(alias.c_str(), static_cast<int32_t>(alias.size()))});
  m_emit.EmitOp(OP_PUSH_NAME_INDEX, {memory ? VariableId(name) : NameId(name)});
  m_emit.EmitOp(OP_ALIAS_PREFIX);
}

void CParser::ParseNew() {
  if (Tok() != TK_ID) RaiseCompileError(63);
  std::string name(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length));
  if (name.size() > 33) name.resize(33);
  Next();
  if (Tok() != TK_LPAREN) RaiseCompileError(67, KeywordText(TK_LPAREN));
  Next();
  m_emit.EmitOp(OP_PUSH_FUNC_REF, {Intern(name + "::" + name)});
  const int count = Tok() == TK_RPAREN ? 0 : ParseArguments();
  if (Tok() != TK_RPAREN) RaiseCompileError(62);
  Next();
  m_emit.EmitOp(OP_PUSH_INT16, {count});
  m_emit.EmitOp(OP_CALL);
  m_emit.EmitOp(OP_NOTIFY_CONSTRUCTED);
  m_state.exprFlags |= kExprCall;
}

void CParser::ParseNamePath(int flags) {
  if (Tok() != TK_ID) ExpectedName();
  const int16_t id = NameId(std::string(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length)));
  Next();
  const uint16_t first = m_emit.CodeSize();
  m_emit.EmitOp((flags & kRefArgument) ? OP_PUSH_NAME_REF : OP_PUSH_VAR_REF, {id});
  bool firstStep = true;
  while (Tok() == TK_DOT_ID || Tok() == TK_LBRACKET) {
    // The name whose member or element is reached is read as a value.
    if (firstStep && m_emit.Emitting()) {
      uint8_t *code = const_cast<uint8_t *>(m_emit.CodeStart()) + first;
      code[0] = OP_PUSH_VAR_COPY;
      code[1] = 0;
    }
    firstStep = false;
    if (Tok() == TK_LBRACKET) {
      Next();
      ParseExpressionList();
      if (Tok() != TK_RBRACKET) RaiseCompileError(67, KeywordText(TK_RBRACKET));
      Next();
      m_emit.EmitOp(OP_PUSH_ELEMENT_REF);
    } else {
      const TokenRecord &t = m_ts.Current();
      const int16_t member = NameId(std::string(t.text + 1, static_cast<size_t>(t.length - 1)));
      Next();
      m_emit.EmitOp(OP_PUSH_MEMBER_REF, {member, 0});
    }
  }
}

int CParser::TryCompileExpression(bool list) {
  const uint16_t code = m_emit.CodeSize(), pool = m_emit.PoolSize();
  CNestedCompile nested;
  try {
    if (list)
      ParseExpressionList();
    else
      ParseCommaExpression();
    return 0;
  } catch (CEndParsingException &e) {
    if (e.m_code == 2 || e.m_code == 5) throw;  // the code moved: the caller compiles again
    m_emit.Rewind(code, pool);
    return e.m_code == 4 ? 107 : CNestedCompile::LastError();
  }
}

// ---- Braces: code blocks and array literals ----

namespace {
// The "}" that closes the "{" at `open`, read on as the token stream reads
// (its line's records end with the eol, or a link to the line read after
// it), or null when the input ends first.
const TokenRecord *ClosingBrace(const TokenRecord *open) {
  int depth = 0;
  for (const TokenRecord *t = open; t->token != TK_EOL; t = t->token == TK_LINK ? t->link : t + 1) {
    if (t->token == TK_LBRACE)
      ++depth;
    else if (t->token == TK_RBRACE && --depth == 0)
      return t;
  }
  return nullptr;
}
}  // namespace

void CParser::ParseBraces() {
  // Code blocks and array literals are read from the line they are on.
  State saved = m_state;
  m_state.withFlag = false;
  m_state.withLevels = 0;
  m_state.tryFlag = 0;
  m_state.constructorPending = false;
  // A block's body runs as code of its own: a break or continue in it
  // belongs to a loop inside the block, never to one around it.
  m_state.breaks = nullptr;
  m_state.continues = nullptr;
  const int32_t braceLine = m_ts.Line();
  const TokenRecord *braceRecord = &m_ts.Current();
  CDetachedSource detached(m_ts);
  try {
    Next();
    const bool codeBlock =
        Tok() == TK_OR_OR || Tok() == TK_BAR || (Tok() == TK_SEMICOLON && m_ts.Line() == braceLine);
    if (codeBlock) {
      const bool statementBlock = Tok() == TK_SEMICOLON;
      // The block's source text, from the first token after "{" to the
      // last token before its "}", is pushed before its code: the "}" is
      // found by counting braces, so that the body is compiled only once
      // and nested blocks cost no more than their text. Without it the
      // body's compile raises the error.
      const TokenRecord *closing = ClosingBrace(braceRecord);
      if (closing) {
        const char *from = GetTokenText(m_ts.Current());
        const char *to = closing->text;
        while (to > from && to[-1] == ' ') --to;
        m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddStringConstant(from, static_cast<int32_t>(to - from))});
      }
      const uint16_t entry = CompileCodeBlockBody(statementBlock);
      m_emit.EmitOp(OP_PUSH_CODE_ADDR, {entry});
      m_emit.EmitOp(OP_MAKE_CODEBLOCK, {statementBlock ? 1 : 0});
      saved.exprFlags |= kExprCodeBlock;
    } else {
      ParseExpressionList();  // {} has no expression: error 56
      EmitArrayOfList();
      saved.exprFlags |= m_state.exprFlags;
    }
    if (Tok() != TK_RBRACE) RaiseCompileError(67, KeywordText(TK_RBRACE));
  } catch (...) {
    m_state = saved;
    throw;
  }
  m_state = saved;
  detached.Restore();
  Next();
}

void CParser::EmitArrayOfList() {
  m_emit.EmitOp(OP_PUSH_FUNC_REF, {Intern("Array::Array")});
  m_emit.EmitOp(OP_PUSH_INT16, {0});
  m_emit.EmitOp(OP_CALL);
  m_emit.EmitOp(OP_FILL_LITERAL);
}

uint16_t CParser::CompileCodeBlockBody(bool statementBlock, bool single) {
  const uint32_t outerFlags = m_state.exprFlags;
  m_state.exprFlags = 0;
  const int n = m_codeBlocks++;
  const uint16_t over = m_emit.EmitJump();
  m_emit.EmitOp(OP_END, {n});
  const uint16_t flagsOperand = static_cast<uint16_t>(m_emit.EmitOp(OP_PUSH_INT16, {0}) - 2);
  const uint16_t entry = m_emit.CodeSize();
  if (Tok() == TK_OR_OR) {
    Next();
  } else if (Tok() == TK_BAR) {
    Next();
    int count = 0;
    while (Tok() == TK_ID) {
      m_emit.EmitOp(OP_PUSH_NAME_INDEX, {NameId(std::string(m_ts.Current().text, m_ts.Current().length))});
      ++count;
      Next();
      if (Tok() != TK_COMMA) break;
      Next();
    }
    if (Tok() != TK_BAR) RaiseCompileError(67, KeywordText(TK_BAR));
    Next();
    m_emit.EmitOp(OP_PUSH_INT16, {count});
    m_emit.EmitOp(OP_BIND_PARAMETERS, {0, Line()});
  }
  if (statementBlock) {
    // The statements compile as in memory: a body too long for the rest of
    // the buffer is error 149, which the enclosing compile turns into its
    // own overflow.
    const bool blockMode = m_emit.BlockMode();
    RuntimeModeRecord mode;
    PushRuntimeMode(mode);
    mode.flags[2] |= kCompileCodeBlockBody;
    // An error inside is the block's: it comes back here unreported and
    // the block as a whole is the invalid construct.
    mode.flags[0] |= kCompileSilent;
    m_emit.SwitchBlockMode(false);
    auto restore = [&] {
      m_emit.SwitchBlockMode(blockMode);
      RestoreRuntimeMode(mode);
    };
    try {
      while (Tok() != TK_RBRACE && Tok() != TK_EOL) ParseStatement();
      m_emit.EmitOp(OP_RETURN_AT_END, {0});
    } catch (CRuntimeException &e) {
      restore();
      if (e.GetNumber() == 149) {
        m_emit.HandleOverflow();
        RaiseCompileError(149);
      }
      RaiseCompileError(63);
    } catch (...) {
      restore();
      throw;
    }
    restore();
  } else if (single) {
    ParseAssignment();
  } else {
    ParseCommaExpression();
  }
  if (m_state.exprFlags & ~kExprIndex) m_emit.PatchWord(flagsOperand, static_cast<uint16_t>(m_state.exprFlags));
  m_emit.EmitOp(OP_END, {n});
  m_emit.PatchWord(over, m_emit.CodeSize());
  m_state.exprFlags = outerFlags;
  return entry;
}
