// The interpreter's answers to what the run-time error reporting asks of the
// layers above it: whether a try block is active and the hand-off of an
// Exception object to it, the frames and the statement that failed, the
// command level, the `with` object, and the output of messages to the
// output devices. A shell derives from it for its own shutdown and windows.
#pragma once

#include "foundation/runtime_host.h"

class CInterpreterHost : public DefaultRuntimeHost {
 public:
  bool IsTryActive() override;
  void ThrowIntoScript(CVar &exception) override;
  void DropValuesToFrame() override;
  bool IsRunningInMemoryProgram() override;
  bool GetRunPosition(ErrorPosition *position) override;
  bool IsAtCommandLevel() override;
  bool IsCallActive() override;
  ISupports *CreateExceptionObject() override;
  void ClearWithObject() override;
  // The script task queue's tasks are dropped.
  void ClearTaskQueue() override;
  // The compile driver: the COMPILE command's status collects the messages
  // while it is open; a compile is where the compile driver says.
  bool CompileStatusCollectsMessages() override;
  HWND CompileStatusWindow() override;
  ErrorPosition GetCompilePosition() override;
  void UnloadProgramFile(const char *fileName) override;
  // The output devices; the console echo is the console device itself.
  void OutputText(const std::string &text, int flags, unsigned held) override;
  void EndOutputLine() override;
  // The listing outputs of the failing statement, without their final
  // output.
  void EndStatementOutputs() override;
  bool EvaluateExpression(const char *text, CVar &result, bool &namesField) override;
  // The program's help file through the help topics.
  void ShowHelp(UINT command, ULONG_PTR data) override;
};

// The line of the statement that begins at `statement`: the line word of the
// instruction that ends it; 0 when none does.
int32_t StatementLine(const uint16_t *statement);
