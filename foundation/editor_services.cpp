// The text editors' commands and tools as installed, or failing while not.
#include "foundation/editor_services.h"

#include "foundation/missing_service.h"

namespace {

// Gives the editors a command object and a tools object that can be called at any time. The
// accessors return the installed object, or a static fallback whose methods all raise the
// missing-service error. The setters swap a file-wide pointer without taking ownership.
class MissingEditorCommands final : public IEditorCommands {
 public:
  void PlayFunctionKey(int, bool, bool) override { FailMissingService(kErrorServiceMissing); }
  void ExecuteCommand(const std::string &) override { FailMissingService(kErrorServiceMissing); }
};

class MissingEditorTools final : public IEditorTools {
 public:
  void BuildExpression(const std::string &) override { FailMissingService(kErrorServiceMissing); }
  void CompileHook(const std::string &) override { FailMissingService(kErrorServiceMissing); }
};

MissingEditorCommands missingEditorCommands;
MissingEditorTools missingEditorTools;
IEditorCommands *installedEditorCommands = nullptr;
IEditorTools *installedEditorTools = nullptr;

}  // namespace

// The pointer is read afresh on each call, so a reference kept across SetEditorCommands still
// names the earlier object.
IEditorCommands &EditorCommands() { return installedEditorCommands ? *installedEditorCommands : missingEditorCommands; }
IEditorTools &EditorTools() { return installedEditorTools ? *installedEditorTools : missingEditorTools; }

IEditorCommands *SetEditorCommands(IEditorCommands *commands) {
  // Null when none was installed; passing that null back later restores the failing fallback.
  IEditorCommands *previous = installedEditorCommands;
  installedEditorCommands = commands;
  return previous;
}

IEditorTools *SetEditorTools(IEditorTools *tools) {
  IEditorTools *previous = installedEditorTools;
  installedEditorTools = tools;
  return previous;
}
