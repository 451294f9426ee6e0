// The editor command table handed to the keyboard-macro engine: each named
// command runs its handler with the macro's value stack, and the "Editor"
// and "ModiComm" maps get the default key handler that types characters.
// The host's macro state record carries the host's context after the value
// slots; the context's host field is the host's EditorCommandHost.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/editor_commands.h"
#include "ide/editor/kernel/key_macro_engine.h"

namespace edit_kernel {

struct HostMacroState : macro_engine::MacroState {
  macro_engine::HostContext *context = nullptr;
  uint8_t changed = 0;  // a kernel command was sent: the run is ended with an end record
};

// Adds the 199 commands to the engine's command list.
void RegisterEditorCommands(macro_engine::KeyMacroEngine *engine);
// The maps' default binding: types an ordinary character through the
// focused editor; false for keys it leaves alone.
bool DefaultKeyBinding(bool testOnly, uintptr_t data, uint32_t key, macro_engine::HostContext *context);

}  // namespace edit_kernel
