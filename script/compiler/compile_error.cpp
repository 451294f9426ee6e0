// The compile error raise and the compile-wide state it reads.
#include "script/compiler/compile_error.h"

#include "script/compiler/runtime_error.h"
#include "foundation/runtime_mode.h"

namespace {
int32_t compileLine = 0;
int nestedCompiles = 0;
int nestedError = 0;
int32_t errorLine = 0;
}  // namespace

bool CompileFlag(int byte, uint8_t bit) { return (CurrentRuntimeMode().flags[byte] & bit) != 0; }

int32_t CurrentCompileLine() { return compileLine; }
void SetCurrentCompileLine(int32_t line) { compileLine = line; }
int32_t LastCompileErrorLine() { return errorLine; }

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
