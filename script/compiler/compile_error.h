// How the compiler fails: the raise of a numbered compile error with its
// argument text, the exception that makes the parser's statement loop parse
// an item again, the compile context flags that decide which way an error
// goes, and the line the compiler is at, which error messages report.
#pragma once

#include "foundation/runtime_host.h"
#include "platform/mfc/exception.h"

#include <cstdint>
#include <string>

// Compile context flags, kept in the first three bytes of the run-time mode
// record and saved and restored around each compile.
constexpr uint8_t kCompileFileFlag = 0x08;       // byte 0: declarations are allowed
constexpr uint8_t kCompileSilent = 0x10;         // byte 0: errors become CRuntimeException
constexpr uint8_t kCompileShowProgress = 0x04;   // byte 1: errors go to the compile status
constexpr uint8_t kCompileCompiling = 0x08;      // byte 1: a compile is running
constexpr uint8_t kCompileCodeBlockBody = 0x01;  // byte 2: a code block's statements

bool CompileFlag(int byte, uint8_t bit);

// Thrown to the parser's statement loop: 2 the statement's code moved to a new
// block, parse it again; 4 the name table failed to grow; 5 the in-memory code
// buffer was replaced by a larger one, compile the text again; 6 a nested
// compile failed, stop.
class CEndParsingException : public CUserException {
 public:
  explicit CEndParsingException(int code) : m_code(code) {}
  int m_code;
};

// Installs the compiler's answer to a name table that cannot grow: a silent
// compile records 217 as its pending error and its parse ends
// (CEndParsingException 4); any other gets error 217 raised.
void InstallNameTableGrowthFailure();

// The source line the compiler is at (0 outside a compile); the error
// reporting shows it with a compile error.
int32_t CurrentCompileLine();
void SetCurrentCompileLine(int32_t line);
// The line of the last compile error raised; it outlives the compile.
int32_t LastCompileErrorLine();
// The text of the source line being compiled, kept while the compile shows
// progress (the compile status logs it with each error).
void SetCompileLineText(const char *text);
const std::string &CompileLineText();

// Where a compile is: the source file it reads (the file itself, not the
// preprocessor's output), the public name being compiled (the last function
// or class begun, or before the first one the program's base name) and the
// line. The error reporting names it while a program file compiles.
void SetCompileSourceName(const std::string &name);
void SetCompileProcedureName(const std::string &name);
ErrorPosition CurrentCompilePosition();

// Nested test compiles (an expression tried in the middle of another
// compile): while one runs, a compile error only ends it.
class CNestedCompile {
 public:
  CNestedCompile();
  ~CNestedCompile();
  CNestedCompile(const CNestedCompile &) = delete;
  CNestedCompile &operator=(const CNestedCompile &) = delete;
  static bool Active();
  // The number of the compile error that ended the last nested compile.
  static int LastError();
};

// Compile error n with its argument text: inside a nested test compile
// `CEndParsingException` 6; in a silent compile `CRuntimeException` n with
// the text; otherwise n becomes the last error and is raised as run-time
// error n with the text.
[[noreturn]] void RaiseCompileError(int n, const char *text = "");
