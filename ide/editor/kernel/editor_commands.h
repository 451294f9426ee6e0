// The editor command table: the named commands that key macros call. Most
// turn into a short kernel command string sent to the focused editor's
// kernel; others send a window command to the focused window or the main
// frame, toggle a host option, or do nothing here. Handlers reach the editor
// and the windows through EditorCommandHost, which the program's editor host
// implements (and tests replace with a recording double).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/kernel/kernel_api.h"
#include "ide/editor/kernel/kernel_view.h"

namespace edit_kernel {

// Window messages and the standard edit command ids the table sends.
constexpr uint32_t kMessageCommand = 0x0111;
constexpr uint32_t kMessageQuit = 0x0012;
constexpr uint16_t kIdEditClear = 0xE120;
constexpr uint16_t kIdEditCopy = 0xE122;
constexpr uint16_t kIdEditCut = 0xE123;
constexpr uint16_t kIdEditPaste = 0xE125;

// Key codes: the low 16 bits a character, or a virtual key with 0x800000.
constexpr uint32_t kKeyVirtual = 0x800000;
constexpr uint32_t kKeyShift = 0x400000;
constexpr uint32_t kKeyAlt = 0x200000;
constexpr uint32_t kKeyCtrl = 0x100000;

enum SearchOption : uint32_t { kSearchCaseSensitive = 1, kSearchRegExp = 2 };

// A value on a macro's stack: a number or a string.
struct MacroValue {
  int32_t number = 0;
  std::string text;
  bool isText = false;
};

class EditorCommandHost;

// One run of a key's macro. Arguments are pushed before a command with their
// count on top; inquiries set the result flag that conditional jumps test.
struct MacroState {
  explicit MacroState(EditorCommandHost &host) : host(&host) {}
  EditorCommandHost *host;
  std::vector<MacroValue> stack;
  bool result = false;
  bool sentKernelCommand = false;  // this run has opened its undo group
};

class EditorCommandHost {
 public:
  // The focused editor's kernel interface and view; null when no editor has the focus.
  virtual IDEEditAPI *FocusedApi() = 0;
  virtual KernelView *FocusedView() = 0;
  // True once per playback of a recorded macro, at its first kernel command.
  virtual bool TakePlaybackUndoBracket() = 0;
  virtual bool PlaybackRunning() = 0;
  // A message to the focused window (lParam 0).
  virtual void SendToFocusedWindow(uint32_t message, uint32_t wParam) = 0;
  // The host's send operation (routes the open and print commands to the main frame).
  virtual void SendCommand(uint16_t id) = 0;
  // The host's post operation.
  virtual void PostCommand(uint32_t message, uint32_t wParam) = 0;
  virtual void RemoveWaitingMessages() = 0;
  virtual void ToggleInsertIndicator() = 0;
  virtual int16_t IndentSize() = 0;
  virtual void ToggleSearchOption(SearchOption option) = 0;
  virtual bool AppendNextCut() = 0;
  virtual void SetAppendNextCut(bool append) = 0;
  virtual void MessageBeep() = 0;
  virtual void RepaintEditor() = 0;
  // Reads one key through a one-shot key map whose handler is TypeLiteralKey.
  virtual void ReadLiteralKey(MacroState &state) = 0;
  virtual void EndOfKey() = 0;

 protected:
  ~EditorCommandHost() = default;
};

using EditorCommandHandler = void (*)(uint32_t parameter, MacroState &state);

struct EditorCommand {
  const char *name;
  EditorCommandHandler handler;
  uint32_t parameter;
};

constexpr int kEditorCommandCount = 199;
extern const EditorCommand kEditorCommands[kEditorCommandCount];

// The command of that name (compared without regard to case), or null.
const EditorCommand *FindEditorCommand(const std::string &name);
inline void RunEditorCommand(const EditorCommand &command, MacroState &state) {
  command.handler(command.parameter, state);
}

// Sends a kernel command string to the focused editor, first opening the
// macro run's undo group (and a playback's undo bracket); 0 without an editor.
uint16_t SendToKernel(MacroState &state, std::vector<uint8_t> commands);

// The default handler of the "Editor" and "ModiComm" key maps: types an
// ordinary character; false for keys it leaves to the key map's bindings.
bool DefaultKeyHandler(uint32_t key, MacroState &state);
// The handler of the one-shot key map LiteralChar reads a key through.
bool TypeLiteralKey(uint32_t key, MacroState &state);

}  // namespace edit_kernel
