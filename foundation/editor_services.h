// What the text editors ask of the floors above them. The shell plays the
// function-key macros and runs command strings; the workspace's tools open
// the expression builder on a text and run the hook where a compile of an
// edited file runs. While nobody has installed them, each call fails with
// the run-time error of a missing service: the command is not available.
#pragma once

#include <string>

class IEditorCommands {
 public:
  virtual ~IEditorCommands() = default;
  // Types the text assigned to function key index + 1 (0 is F1), the Ctrl
  // or the Shift assignment when one is held.
  virtual void PlayFunctionKey(int index, bool shift, bool control) = 0;
  // Runs one command string as if typed in the command window.
  virtual void ExecuteCommand(const std::string &text) = 0;
};

class IEditorTools {
 public:
  virtual ~IEditorTools() = default;
  // The expression builder on the text; it gives no result back.
  virtual void BuildExpression(const std::string &text) = 0;
  // Runs where a compile of the file runs.
  virtual void CompileHook(const std::string &fileName) = 0;
};

// The installed ones, else ones that fail with the missing-service error.
IEditorCommands &EditorCommands();
IEditorTools &EditorTools();
// Install until replaced (null: none); the caller keeps them alive. Each
// returns the one installed before.
IEditorCommands *SetEditorCommands(IEditorCommands *commands);
IEditorTools *SetEditorTools(IEditorTools *tools);
