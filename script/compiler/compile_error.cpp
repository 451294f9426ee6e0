// The compile error raise and the compile-wide state it reads.
#include "script/compiler/compile_error.h"

#include "foundation/name_table.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/compile_status.h"
#include "foundation/runtime_error.h"

namespace {
int32_t compileLine = 0;
int nestedCompiles = 0;
int nestedError = 0;
int32_t errorLine = 0;
std::string lineText;
std::string sourceName;
std::string procedureName;
}  // namespace

bool CompileFlag(int byte, uint8_t bit) { return (CurrentRuntimeMode().flags[byte] & bit) != 0; }

int32_t CurrentCompileLine() { return compileLine; }
void SetCurrentCompileLine(int32_t line) { compileLine = line; }
int32_t LastCompileErrorLine() { return errorLine; }

void SetCompileLineText(const char *text) {
  if (CompileFlag(1, kCompileShowProgress)) lineText = text ? text : "";
}

const std::string &CompileLineText() { return lineText; }

void SetCompileSourceName(const std::string &name) { sourceName = name; }
void SetCompileProcedureName(const std::string &name) { procedureName = name; }

ErrorPosition CurrentCompilePosition() {
  ErrorPosition position;
  position.source = sourceName;
  position.procedure = procedureName;
  position.line = compileLine;
  return position;
}

CNestedCompile::CNestedCompile() { ++nestedCompiles; }
CNestedCompile::~CNestedCompile() { --nestedCompiles; }
bool CNestedCompile::Active() { return nestedCompiles > 0; }
int CNestedCompile::LastError() { return nestedError; }

void RaiseCompileError(int n, const char *text) {
  if (CNestedCompile::Active()) {
    nestedError = n;
    throw CEndParsingException(6);
  }
  if (!text) text = "";
  errorLine = compileLine;
  if (!CompileFlag(0, kCompileSilent) && CompileFlag(1, kCompileShowProgress) && n != 107) {
    // The COMPILE command: the status logs the error and the compile goes on
    // with the next item, so that one pass reports every error of a file.
    SetErrorWord(static_cast<uint16_t>(n));
    LogCompileMessage(n, text);
    throw CEndIntExecException(kEndExecNestedCompileError);
  }
  if (CompileFlag(0, kCompileSilent)) {
    // An evaluation of text: the error stays pending for its caller, never
    // reported on the way.
    SetErrorWord(static_cast<uint16_t>(n));
    throw CRuntimeException(n, SetErrorText(text));
  }
  RaiseErrorText(n, text);
  // The report came back (a warning, or a dialog answer that resumes): the
  // compile cannot go on past its error.
  throw CEndIntExecException(kEndExecNestedCompileError);
}

void InstallNameTableGrowthFailure() {
  SetNameTableGrowthFailureHandler([] {
    if (!CompileFlag(0, kCompileSilent) || !CompileFlag(1, kCompileCompiling)) return;
    SetErrorWord(217);
    SetErrorText("");
    throw CEndParsingException(4);
  });
}
