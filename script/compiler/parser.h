// The script parser: recursive descent over the token stream, emitting p-code
// through the emitter in one pass with no syntax tree. Statements, expressions
// and declarations (functions, classes, native functions) are its three
// levels, each in a file of its own. A statement whose code does not fit the
// rest of a block is parsed again into the next block; conditions of loops
// and the texts of code blocks are skimmed with emission off and compiled
// later from their kept tokens.
#pragma once

#include "script/compiler/code_emitter.h"
#include "script/compiler/token_stream.h"
#include "script/compiler/xbase_syntax.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One entry of the public-name table that the object file carries: a
// function ("name" or "Class::method") or a class constructor
// ("Class::Class").
struct PublicEntry {
  uint8_t block;
  uint8_t kind;     // 1
  uint16_t offset;  // just after the entry's OP_FUNCTION_HEADER
  int16_t nameId;
};

constexpr int kMaxPublicEntries = 184;
// The default longest name; the maxid pragma sets 10.
constexpr int kDefaultMaxNameLength = 32;

// Expression flags.
constexpr uint32_t kExprCall = 0x02;
constexpr uint32_t kExprCodeBlock = 0x10;
constexpr uint32_t kExprIndex = 0x40;

// `MakeReference` flags.
constexpr int kRefCompound = 0x01;
constexpr int kRefArgument = 0x02;
constexpr int kRefAssign = 0x04;
constexpr int kRefSilent = 0x08;
constexpr int kRefNamesOnly = 0x10;

// The value of a number token (num, snum, hnum, onum) and whether the
// compiler types it as a float (tag 33) rather than an integer (tag 32).
struct NumberValue {
  long double value;
  bool isFloat;
};
NumberValue NumberToken(const TokenRecord &token);

// Restores a parser flag when the scope ends, on every way out.
template <typename T>
class CSaveValue {
 public:
  CSaveValue(T &target, T value) : m_target(target), m_saved(target) { m_target = value; }
  ~CSaveValue() { m_target = m_saved; }
  CSaveValue(const CSaveValue &) = delete;
  CSaveValue &operator=(const CSaveValue &) = delete;

 private:
  T &m_target;
  T m_saved;
};

inline bool IsAssignmentToken(int32_t token) { return token >= TK_PLUS_ASSIGN && token <= TK_ASSIGN; }
// The "-" of an alias prefix's "->" (the two characters together).
inline bool IsAliasArrow(const TokenRecord &token) { return token.token == TK_MINUS && token.text[1] == '>'; }

class CParser {
 public:
  CParser(CCodeEmitter &emitter, CTokenStream &stream);
  CParser(const CParser &) = delete;
  CParser &operator=(const CParser &) = delete;

  // ---- Statements ----
  // Compiles the whole token stream.
  void ParseUnit();
  void ParseStatement();
  // Runs a nested statement or expression so that, in block mode, it moves
  // whole into the next block when its code does not fit.
  void ParseStatementRetry(const std::function<void()> &parse);
  void ParseBlock();
  void ExpectToken(int32_t token);

  // ---- Expressions ----
  void ParseCommaExpression();
  // Values stay on the stack, then OP_PUSH_INT16 with their count; returns it.
  int ParseExpressionList();
  // Each argument made a reference where it can be; returns the count.
  int ParseArguments();
  void ParseAssignment();
  void MakeReference(int flags);
  void ParseNamePath(int flags);
  // A comma expression (or a list) as a nested test compile: 0, or the
  // number of the compile error that ended it; the code is taken back then.
  int TryCompileExpression(bool list);

  // ---- Declarations ----
  void ParseFunction();
  void ParseClass();
  void ParseExtern();
  void ClearParameterList() { m_parameters.clear(); }
  // Kept cut to the longest name, as every use of it is cut.
  void AddParameterName(const std::string &name) {
    m_parameters.push_back(name.substr(0, static_cast<size_t>(m_maxNameLength)));
  }
  // The name as the current function sees it: a parameter's mangled name,
  // else the name itself.
  std::string MangledName(const std::string &name);

  // ---- Compile settings and results ----
  // The program's file base name: parameters outside functions are mangled
  // with it.
  void SetProgramBaseName(const std::string &name);
  void SetMaxNameLength(int length) { m_maxNameLength = length; }
  // Reads expressions as an xBase command's arguments are read: "=" compares.
  void SetXbaseExpressions(bool on) { m_state.commandExpression = on; }
  const std::vector<PublicEntry> &PublicTable() const { return m_publics; }
  uint32_t ExpressionFlags() const { return m_state.exprFlags; }
  // With coverage on, the first statement of each source line of a program
  // is preceded by OP_COVERAGE (its line's record number, the line); the
  // records are numbered from 0 in source order.
  void SetCoverage(bool on) { m_coverage = on; }
  int CoverageRecords() const { return m_coverageRecords; }

 private:
  // The state a retry puts back when it parses an item again.
  struct State {
    std::vector<PendingJump> *breaks = nullptr;
    std::vector<PendingJump> *continues = nullptr;
    int tryFlag = 0;  // 1 inside a try; 2 in a loop or switch inside one
    int tryLevels = 0;  // with tryFlag 1: the try statements a break or continue leaves
    bool withFlag = false;
    // The `with` statements open here, and those that were open where the
    // innermost loop or switch began: a jump out of it ends the ones between.
    int withLevels = 0;
    int breakWithLevels = 0;
    int continueWithLevels = 0;
    bool insideClass = false;
    bool constructorPending = false;
    bool custom = false;
    int16_t functionName = -1;
    int16_t classId = -1;
    uint32_t exprFlags = 0;
    // Inside an xBase command's arguments "=" compares, as it does in xBase.
    bool commandExpression = false;
  };
  struct Marks {
    State state;
    size_t breaks = 0, continues = 0, publics = 0, methods = 0, parameters = 0, declared = 0;
    int codeBlocks = 0;
    int coverageRecords = 0;
    int32_t coveredLine = -1;
  };
  Marks SaveMarks() const;
  void RestoreMarks(const Marks &marks);
  // Parses `parse` again from its first token whenever its code moved.
  void Retry(const std::function<void()> &parse, bool topLevel);
  // Gives up a top-level item whose error the compile status logged.
  void AbandonItem(const Marks &marks, const CCodeEmitter::StatementMark &code);

  // ---- Tokens ----
  int32_t Tok() const { return m_ts.Token(); }
  void Next();
  // The line of the last token read: statements end on it.
  int32_t Line() const { return m_lastLine; }
  std::string TokenString() const;
  bool StatementEnds() const;
  // Interns a name cut to the longest name; `VariableId` the same for a
  // variable, mangled when it is a parameter; `Intern` a composed name
  // ("Class::member") as it stands.
  int16_t NameId(const std::string &name);
  int16_t VariableId(const std::string &name);
  int16_t Intern(const std::string &name);
  [[noreturn]] void ExpectedName();
  // Parses `parse` from a kept position and comes back to the current one.
  void ParseAt(const TokenPosition &position, const std::function<void()> &parse);
  // Parses `parse` with emission off.
  void Skim(const std::function<void()> &parse);

  // ---- Statement helpers ----
  class CJumpTargets;
  void ParseExpressionStatement();
  void ParseVar(bool forInVariable);
  void ParseBreakContinue(bool isBreak);
  void ParseIf();
  void ParseWhile();
  void ParseFor();
  void ParseForIn(const TokenPosition &variable);
  void ParseSwitch();
  void ParseTry();
  void ParseReturn();
  void ParseWith();
  void ParsePrint();
  // A name declared by `var` or `catch` in the current function (or outside
  // functions): such a name is a variable even where it is a command word.
  void AddDeclaredName(const std::string &name) { m_declared.push_back(name); }
  bool IsDeclaredName(std::string_view name) const;

  // ---- xBase commands ----
  bool IsCommandStart() const;
  void ParseCommand();
  bool IsWordToken() const;
  // The index of the clause the current word starts, or -1.
  int ClauseAt(const XbaseSyntax &syntax) const;
  void ParseCommandArgument(XbaseArgument kind, const XbaseSyntax &syntax);
  void ParseNameArgument();
  // A condition or value as a code block; `single` stops at a comma.
  void ParseCondition(bool single = false);
  void ParseListingTarget();
  void ParseReplaceList();
  void ParseFieldList();
  void ParseKeyValues(const XbaseSyntax &syntax);
  // Emits the bottom test of a loop back to `start`.
  void EmitLoopBack(uint16_t opcode, uint16_t farOpcode, const PendingJump &start);
  void PatchList(const std::vector<PendingJump> &list);
  // Pins and skims the comma expression at the current token.
  TokenPosition KeepExpression();

  // ---- Expression helpers ----
  // Error 161 when the native stack runs short of another level of nesting.
  void CheckNesting();
  void ParseConditional();
  void ParseLogicalOr();
  void ParseLogicalAnd();
  void ParseBinary(int level);
  void ParseUnary();
  void ParsePrimary();
  void ParsePostfix();
  void ParseName();
  void ParseAliasedName(const std::string &alias);
  void ParseNew();
  void ParseBraces();
  // After the values of a list and their count: makes them an Array.
  void EmitArrayOfList();
  uint16_t CompileCodeBlockBody(bool statementBlock, bool single = false);
  void EmitNumber(const TokenRecord &token);
  void EmitNameValue(int16_t id);

  // ---- Declaration helpers ----
  [[noreturn]] void DeclarationOutsideProgram();
  void ParseParameterNames();
  void EmitParameterBinding();
  void AddPublicEntry(int16_t nameId, uint16_t offset);
  void CloseConstructor();
  int ParseExternType();

  CCodeEmitter &m_emit;
  CTokenStream &m_ts;
  State m_state;
  std::vector<std::string> m_parameters;
  std::vector<std::string> m_declared;
  std::vector<std::string> m_methods;
  std::vector<PublicEntry> m_publics;
  std::string m_className;
  std::string m_programBaseName;
  int m_maxNameLength = kDefaultMaxNameLength;
  int m_codeBlocks = 0;
  // The `with` statements open where each enclosing try statement began,
  // innermost last.
  std::vector<int> m_tryWithLevels;
  int32_t m_lastLine = 0;
  bool m_coverage = false;
  int m_coverageRecords = 0;
  int32_t m_coveredLine = -1;  // the line of the last coverage record
  // Emits the coverage record of the statement about to be parsed when it
  // is the first of its line.
  void CountStatementLine();
};
