// The bridge between the engine's command calls and the command table.
#include "ide/editor/kernel/command_registration.h"

namespace edit_kernel {
namespace {

EditorCommandHost *HostOf(macro_engine::HostContext *context) {
  return context ? static_cast<EditorCommandHost *>(context->host) : nullptr;
}

// The engine's state to the table's: values (texts by their bit) with the
// count on top, the result flag and whether the run sent a kernel command.
void RunTableCommand(uintptr_t data, macro_engine::MacroState *engineState) {
  auto *state = static_cast<HostMacroState *>(engineState);
  EditorCommandHost *host = HostOf(state->context);
  if (!host) return;
  const auto *command = reinterpret_cast<const EditorCommand *>(data);
  MacroState run(*host);
  for (int i = 0; i < state->depth; ++i) {
    MacroValue value;
    if (state->textValues & (1u << i)) {
      value.isText = true;
      value.text = reinterpret_cast<const char *>(state->values[i]);
    } else {
      value.number = static_cast<int32_t>(state->values[i]);
    }
    run.stack.push_back(value);
  }
  run.result = state->result != 0;
  run.sentKernelCommand = state->changed != 0;
  RunEditorCommand(*command, run);
  state->result = run.result ? 1 : 0;
  state->changed = run.sentKernelCommand ? 1 : 0;
}

}  // namespace

void RegisterEditorCommands(macro_engine::KeyMacroEngine *engine) {
  static macro_engine::CommandEntry records[kEditorCommandCount];
  for (int i = 0; i < kEditorCommandCount; ++i)
    records[i] = macro_engine::CommandEntry{0, kEditorCommands[i].name, 0, RunTableCommand,
                                            reinterpret_cast<uintptr_t>(&kEditorCommands[i])};
  engine->AddCommands(records, kEditorCommandCount, engine);
}

bool DefaultKeyBinding(bool testOnly, uintptr_t, uint32_t key, macro_engine::HostContext *context) {
  EditorCommandHost *host = HostOf(context);
  if (!host) return false;
  if (testOnly) {
    uint32_t plain = key & ~kKeyShift;
    return key <= 0x7FFFFF && !(key & (kKeyCtrl | kKeyAlt)) && plain > 31 && host->FocusedApi();
  }
  MacroState state(*host);
  return DefaultKeyHandler(key, state);
}

}  // namespace edit_kernel
