// The declaration level of the parser: functions, classes with their
// constructor code and method bindings, and `extern` declarations of
// functions in native libraries. Declarations are compiled inline, jumped
// over by the code around them, and listed in the public-name table.
// Parameters get mangled names (name$function) so that they are variables of
// their own.
#include "script/compiler/compile_error.h"
#include "script/compiler/compile_file_list.h"
#include "script/compiler/compile_status.h"
#include "foundation/name_table.h"
#include "script/compiler/parser.h"

#include <strings.h>

#include <utility>

// ---- Parameters ----

std::string CParser::MangledName(const std::string &name) {
  // The comparison ignores case, so a parameter declared as Count is also found for count or
  // COUNT. A name that is not a parameter drops out of the loop and is returned unchanged.
  for (const std::string &parameter : m_parameters) {
    if (strcasecmp(parameter.c_str(), name.c_str()) != 0) continue;
    // A negative functionName means the program's own code, whose base name then serves as the
    // owner. Parameter x becomes x$Foo inside function Foo and x$A::A in the constructor of class
    // A.
    std::string owner = m_state.functionName >= 0
                            ? NameText(m_state.functionName)
                            : m_programBaseName.substr(0, static_cast<size_t>(m_maxNameLength + 33));
    return parameter + "$" + owner;  // one spelling, whatever the use's case
  }
  return name;
}

void CParser::ParseParameterNames() {
  ExpectToken(TK_LPAREN);
  // An empty list passes, and so does a comma before the closing parenthesis, because the loop
  // ends at the first token that is not a name.
  while (Tok() == TK_ID) {
    AddParameterName(std::string(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length)));
    Next();
    if (Tok() != TK_COMMA) break;
    Next();
  }
  ExpectToken(TK_RPAREN);
}

// Without parameters this still emits the binding, with a count of 0. m_state.functionName has to
// be set beforehand, since MangledName takes the owner from it.
void CParser::EmitParameterBinding() {
  for (const std::string &parameter : m_parameters) m_emit.EmitOp(OP_PUSH_NAME_INDEX, {VariableId(parameter)});
  m_emit.EmitOp(OP_PUSH_INT16, {static_cast<int>(m_parameters.size())});
  m_emit.EmitOp(OP_BIND_PARAMETERS, {0, Line()});
}

void CParser::AddPublicEntry(int16_t nameId, uint16_t offset) {
  if (m_publics.size() >= static_cast<size_t>(kMaxPublicEntries)) RaiseCompileError(102);
  m_publics.push_back(PublicEntry{static_cast<uint8_t>(m_emit.BlockNumber()), 1, offset, nameId});
  SetCompileProcedureName(NameText(nameId));
  ReportCompileStatus(kStatusFunction);
}

// MangledName uses this name as the owner of the program's own parameters, so changing it after
// some were mangled would give one parameter two names.
void CParser::SetProgramBaseName(const std::string &name) {
  m_programBaseName = name;
  SetCompileProcedureName(name);
}

void CParser::DeclarationOutsideProgram() { RaiseCompileError(CompileFlag(0, kCompileSilent) ? 153 : 115); }

// ---- Functions ----

void CParser::CloseConstructor() {
  // Room is counted in 16-bit words for the longest form: 2 for the push of this, 1 for
  // OP_FINISH_OBJECT and 3 for the return.
  m_emit.EnsureRoom(6);
  m_emit.EmitOp(OP_PUSH_VAR_VALUE, {NameId(KeywordText(TK_THIS))});
  if (m_state.custom) m_emit.EmitOp(OP_FINISH_OBJECT);
  m_emit.EmitOp(OP_RETURN_VALUE, {1, Line()});
  m_state.constructorPending = false;
}

void CParser::ParseFunction() {
  if (!CompileFlag(0, kCompileFileFlag)) DeclarationOutsideProgram();
  if (Tok() != TK_ID) RaiseCompileError(103);
  const std::string name(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length));
  // A method is compiled in the middle of its class, so the constructor's parameters have to go or
  // the method's names would be mangled as if they were those.
  ClearParameterList();
  std::string publicName = name;
  if (m_state.insideClass) {
    publicName = m_className + "::" + name;
    // ParseClass assigns the functions named here to members of the object once the whole body has
    // been read.
    m_methods.push_back(name);
    // The first method ends the constructor's statements, so their return is emitted before the
    // method's code. Later methods find the flag cleared.
    if (m_state.constructorPending) CloseConstructor();
  } else {
    ReportCompileReference(name, kCompFileDeclared);
  }
  Next();
  const int16_t publicId = Intern(publicName);
  const State outer = m_state;
  // The function's own declarations end with it, on every way out.
  struct CRestoreDeclared {
    std::vector<std::string> &declared;
    std::vector<std::string> outer;
    ~CRestoreDeclared() { declared = std::move(outer); }
  } restoreDeclared{m_declared, std::exchange(m_declared, {})};
  PendingJump j = m_emit.EmitPending(OP_JUMP_STMT, Line());
  // EmitOp returns the position behind the instruction it wrote, so the public entry starts at the
  // parameter binding and not at the header.
  const uint16_t offset = m_emit.EmitOp(OP_FUNCTION_HEADER, {publicId, Line()});
  m_state.functionName = publicId;
  ParseParameterNames();
  EmitParameterBinding();
  AddPublicEntry(publicId, offset);
  ParseBlock();
  // The body's last instruction returns only when no jump lands after it.
  const int last = m_emit.LastOpcode();
  // A body ending in "if (x) { return 1 }" has a return as its last opcode, yet the jump for a
  // false x lands behind it and needs the null return. An empty body gets one too.
  if ((last != OP_RETURN_VALUE && last != OP_RETURN) || m_emit.JumpTargetHere()) {
    m_emit.EnsureRoom(5);
    m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddNullConstant()});
    m_emit.EmitOp(OP_RETURN_VALUE, {0, Line()});
  }
  m_emit.PatchHere(j, 0, OP_JUMP_FAR, 0);
  // For a method this brings back the constructor's name, under which the rest of the class body
  // is compiled.
  m_state.functionName = outer.functionName;
  ClearParameterList();
}

// ---- Classes ----

void CParser::ParseClass() {
  if (!CompileFlag(0, kCompileFileFlag)) DeclarationOutsideProgram();
  if (Tok() != TK_ID) RaiseCompileError(104);
  const std::string name(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length));
  // The constructor's public name stands for the class: class A is listed as A::A, and finding
  // that entry already present means a second declaration of A.
  const int16_t constructorId = Intern(name + "::" + name);
  for (const PublicEntry &entry : m_publics)
    if (entry.nameId == constructorId) RaiseCompileError(104);
  Next();

  // The header's parts are met in source order and emitted in the order the
  // constructor runs them: the clauses are read first, then compiled from
  // their kept tokens.
  ClearParameterList();
  std::string base;
  std::unique_ptr<CTokenPin> baseArguments, from;
  bool custom = false;
  Skim([&] {
    if (Tok() == TK_LPAREN) ParseParameterNames();
    if (Tok() == TK_EXTENDS) {
      Next();
      if (Tok() != TK_ID) RaiseCompileError(104);
      base.assign(m_ts.Current().text, static_cast<size_t>(m_ts.Current().length));
      Next();
      if (Tok() == TK_LPAREN) {
        // This pin stands on the opening parenthesis, unlike the one for the from clause, which
        // stands on the first token of its expression. The second reading therefore skips one
        // token here.
        baseArguments = std::make_unique<CTokenPin>(m_ts, m_ts.Position());
        Next();
        if (Tok() != TK_RPAREN) ParseArguments();
        if (Tok() != TK_RPAREN) RaiseCompileError(62);
        Next();
      }
    }
    while (Tok() == TK_CUSTOM || Tok() == TK_FROM) {
      if (Tok() == TK_CUSTOM) {
        if (custom) RaiseCompileError(98, KeywordText(TK_CUSTOM));
        custom = true;
        Next();
      } else {
        if (from) RaiseCompileError(98, KeywordText(TK_FROM));
        Next();
        from = std::make_unique<CTokenPin>(m_ts, m_ts.Position());
        ParseAssignment();
      }
    }
  });
  if (Tok() != TK_LBRACE) RaiseCompileError(67, KeywordText(TK_LBRACE));

  const State outer = m_state;
  const std::string outerClass = m_className;
  PendingJump j0 = m_emit.EmitPending(OP_JUMP_STMT, Line());
  const uint16_t offset = m_emit.EmitOp(OP_FUNCTION_HEADER, {constructorId, Line()});
  m_state.functionName = constructorId;
  if (from) {
    // The from expression is compiled twice, here for OP_SET_PROCEDURE and again after this is
    // stored for OP_SET_CLASS_FILE, so any side effect in it happens twice per construction.
    ParseAt(from->Position(), [this] { ParseAssignment(); });
    m_emit.EmitOp(OP_SET_PROCEDURE, {1, Line()});
  }
  EmitParameterBinding();
  if (base.empty()) {
    m_emit.EmitOp(OP_PUSH_FUNC_REF, {Intern("Object::Object")});
    m_emit.EmitOp(OP_PUSH_INT16, {0});
  } else {
    m_emit.EmitOp(OP_PUSH_FUNC_REF, {Intern(base + "::" + base)});
    // The count comes from the second reading, as the first one only moved past the arguments.
    // Both "extends B" and "extends B()" leave it at 0.
    int count = 0;
    if (baseArguments)
      ParseAt(baseArguments->Position(), [&] {
        Next();
        if (Tok() != TK_RPAREN) count = ParseArguments();
      });
    m_emit.EmitOp(OP_PUSH_INT16, {count});
  }
  const int16_t thisId = NameId(KeywordText(TK_THIS));
  m_emit.EmitOp(OP_CALL);
  m_emit.EmitOp(OP_ACTIVATE_CONTEXT);
  m_emit.EmitOp(OP_PUSH_VAR_REF, {thisId});
  // The object returned by the base constructor becomes this. A derived class extends that same
  // object instead of creating another.
  m_emit.EmitOp(OP_STORE_STMT, {Line()});
  if (from) {
    ParseAt(from->Position(), [this] { ParseAssignment(); });
    m_emit.EmitOp(OP_SET_CLASS_FILE);
  }
  if (base.empty())
    m_emit.EmitOp(OP_PUSH_MINUS_ONE);
  else
    m_emit.EmitOp(OP_PUSH_NAME_INDEX, {NameId(base)});
  const int16_t classId = NameId(name);
  m_emit.EmitOp(OP_CLASS_PROLOGUE, {classId, custom ? 1 : 0});
  // Methods must be bound before the constructor's statements run, but their names are known only
  // after the class body is read. So the constructor jumps from here to the binding code behind
  // the body, which binds the form and the methods and then jumps back to the position kept in
  // body. The outer jump j0 passes over all of this when the declaration itself is reached.
  PendingJump j1 = m_emit.EmitPending(OP_JUMP_STMT, Line());
  const PendingJump body{m_emit.BlockNumber(), m_emit.CodeSize()};
  AddPublicEntry(constructorId, offset);

  m_state.insideClass = true;
  m_state.constructorPending = true;
  m_state.custom = custom;
  m_state.classId = classId;
  m_className = name;
  m_methods.clear();
  Next();  // {
  while (Tok() != TK_RBRACE && Tok() != TK_EOL) {
    ParseStatementRetry([this] {
      if (Tok() == TK_FUNCTION) {
        Next();
        ParseFunction();
      } else {
        ParseStatement();
      }
    });
  }
  // Still pending here means that the class has no methods, so nothing has ended the constructor
  // yet.
  if (m_state.constructorPending) CloseConstructor();
  const int32_t closingLine = Line();
  ExpectToken(TK_RBRACE);

  m_emit.EnsureRoom(2);
  m_emit.EmitOp(OP_RETURN_AT_END, {closingLine - 1});
  m_emit.PatchHere(j1, 0, OP_JUMP_FAR, 0);
  m_emit.EnsureRoom(1);
  m_emit.EmitOp(OP_BIND_FORM);
  for (const std::string &method : m_methods) {
    // Each pass emits the equivalent of this.m = A::m in 10 words: 2 for the function, 2 for the
    // reference to this, 1 to dereference it, 3 for the member and 2 for the store.
    m_emit.EnsureRoom(10);
    m_emit.EmitOp(OP_PUSH_VAR_COPY, {Intern(name + "::" + method)});
    m_emit.EmitOp(OP_PUSH_VAR_REF, {thisId});
    m_emit.EmitOp(OP_DEREF);
    m_emit.EmitOp(OP_PUSH_MEMBER_REF, {NameId(method), 0});
    m_emit.EmitOp(OP_STORE_STMT, {Line()});
  }
  EmitLoopBack(OP_JUMP_STMT, OP_JUMP_FAR, body);
  m_emit.PatchHere(j0, 0, OP_JUMP_FAR, 0);
  m_state = outer;
  m_className = outerClass;
  m_methods.clear();
  ClearParameterList();
}

// ---- Native functions ----

int CParser::ParseExternType() {
  // Each type's code and, after "*", its pointer code (-1: none).
  struct TypeCode {
    int32_t word;
    int plain;
    int pointer;
  };
  static const TypeCode kTypes[] = {
      {TK_INT, 1, 23}, {TK_BOOLEAN, 7, 28}, {TK_CHAR, 16, 8},  {TK_DOUBLE, 0, 26},
      {TK_FLOAT, 20, 25}, {TK_SHORT, 18, 21}, {TK_LONG, 1, 23}, {TK_VOID, 9, 3},
  };
  // Absence is -1 because 0 is a real code, that of double; the tests below must therefore compare
  // with less than zero.
  int plain = -1, pointer = -1;
  const int32_t word = Tok();
  if (word == TK_UNSIGNED) {
    Next();
    switch (Tok()) {
      case TK_INT:
      case TK_LONG: plain = 19, pointer = 24; break;
      case TK_SHORT: plain = 2, pointer = 22; break;
      // The pointer code stays -1, so "unsigned char *" ends in error 97 at the star.
      case TK_CHAR: plain = 17; break;
      default: RaiseCompileError(97, TokenString().c_str());
    }
  } else if (word == TK_LONG && m_ts.Peek().token == TK_DOUBLE) {
    // This consumes long, and the Next shared by all forms below consumes double.
    Next();
    plain = 12, pointer = 27;
  } else {
    for (const TypeCode &type : kTypes)
      if (type.word == word) plain = type.plain, pointer = type.pointer;
    if (plain < 0) RaiseCompileError(97, TokenString().c_str());
  }
  Next();
  // One star at most is taken; a second is left for the caller, which expects a name or the end of
  // the parameter.
  if (Tok() != TK_STAR) return plain;
  if (pointer < 0) RaiseCompileError(97, TokenString().c_str());
  Next();
  return pointer;
}

void CParser::ParseExtern() {
  const bool pascal = Tok() == TK_PASCAL;
  if (pascal) Next();
  m_emit.EmitOp(OP_PUSH_INT16, {ParseExternType()});
  if (Tok() != TK_ID) ExpectedName();
  const TokenRecord nameToken = m_ts.Current();
  const std::string name(nameToken.text, static_cast<size_t>(nameToken.length));
  ReportCompileReference(name, kCompFileDeclared);
  m_emit.EmitOp(OP_PUSH_NAME_INDEX, {NameId(name)});
  Next();
  ExpectToken(TK_LPAREN);
  int count = 0;
  bool variadic = false;
  if (Tok() == TK_VOID && m_ts.Peek().token == TK_RPAREN) {
    Next();  // (void): no parameters
  } else {
    while (Tok() != TK_RPAREN && Tok() != TK_EOL) {
      if (Tok() == TK_ELLIPSIS) {
        // A pascal function removes its own arguments from the stack and so needs a fixed number
        // of them.
        if (pascal) RaiseCompileError(303);
        // The ellipsis is not counted: "(int, ...)" yields a count of 1 and a variadic flag of 1.
        // It must come last, since the loop stops here.
        variadic = true;
        Next();
        break;
      }
      if (Tok() == TK_VOID && m_ts.Peek().token != TK_STAR) RaiseCompileError(63);
      m_emit.EmitOp(OP_PUSH_INT16, {ParseExternType()});
      ++count;
      if (Tok() != TK_COMMA) break;
      Next();
    }
  }
  ExpectToken(TK_RPAREN);
  m_emit.EmitOp(OP_PUSH_INT16, {count});
  m_emit.EmitOp(OP_PUSH_INT16, {variadic ? 1 : 0});
  bool fromGiven = false;
  // Two operands are pushed in every form: the expression before from, or an empty string, and
  // then the expression after it, or the declared name. For function f, "lib" alone gives "lib"
  // and "f", while "lib" from "g" gives "lib" and "g".
  if (Tok() == TK_FROM) {
    Next();
    m_emit.EmitOp(OP_PUSH_EMPTY_STRING);
    ParseAssignment();
    fromGiven = true;
  } else if (StatementEnds()) {
    m_emit.EmitOp(OP_PUSH_EMPTY_STRING);
  } else {
    ParseAssignment();
    if (Tok() == TK_FROM) {
      Next();
      ParseAssignment();
      fromGiven = true;
    }
  }
  if (!fromGiven) m_emit.EmitOp(OP_PUSH_CONST, {m_emit.AddStringConstant(nameToken.text, nameToken.length)});
  m_emit.EmitOp(OP_PUSH_INT16, {pascal ? 0 : 1});
  m_emit.EmitOp(OP_DECLARE_EXTERN, {Line()});
}
