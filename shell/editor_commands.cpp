// The shell's answers to the text editors: a function key's macro goes into
// the program's queue like a pressed key's, and a command string runs as
// one typed in the command window.
#include "shell/editor_commands.h"

#include "foundation/editor_services.h"
#include "shell/application.h"
#include "shell/message_que.h"

namespace {

class ShellEditorCommands final : public IEditorCommands {
 public:
  void PlayFunctionKey(int index, bool shift, bool control) override {
    PlayFunctionKeyMacro(index, static_cast<uint8_t>((shift ? kQueueShift : 0) | (control ? kQueueCtrl : 0)));
  }
  void ExecuteCommand(const std::string &text) override { CTheApp::ExecuteCommand(text.c_str()); }
};

}  // namespace

void InstallEditorCommands() {
  static ShellEditorCommands commands;
  SetEditorCommands(&commands);
}
