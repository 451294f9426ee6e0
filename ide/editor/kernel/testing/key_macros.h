// Key macros written as text, for the tests and velmo-kernel-run: a host of
// the editor command table that records what it is asked to send, and a
// reader of macro lines such as
//   CursorDown CursorDown ; SetMark(3) ; key(0x61) "typed" ; LiteralChar key(9)
// Names before a ';', a key or typed text form one key's macro run;
// key(n) is a key code for the default key handler (or for LiteralChar's
// pending read), "text" one key per character.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/editor/kernel/editor_commands.h"

namespace edit_kernel {

class RecordingCommandHost : public EditorCommandHost {
 public:
  RecordingCommandHost(IDEEditAPI *api, KernelView *view) : api_(api), view_(view) {}

  IDEEditAPI *FocusedApi() override { return api_; }
  KernelView *FocusedView() override { return api_ ? view_ : nullptr; }
  bool TakePlaybackUndoBracket() override;
  bool PlaybackRunning() override { return playingBack; }
  void SendToFocusedWindow(uint32_t message, uint32_t wParam) override;
  void SendCommand(uint16_t id) override;
  void PostCommand(uint32_t message, uint32_t wParam) override;
  void RemoveWaitingMessages() override { log.push_back("remove waiting messages"); }
  void ToggleInsertIndicator() override { insertIndicator = !insertIndicator; }
  int16_t IndentSize() override { return indentSize; }
  void ToggleSearchOption(SearchOption option) override { searchOptions ^= option; }
  bool AppendNextCut() override { return appendNextCut; }
  void SetAppendNextCut(bool append) override { appendNextCut = append; }
  void MessageBeep() override { log.push_back("beep"); }
  void RepaintEditor() override { log.push_back("repaint"); }
  void ReadLiteralKey(MacroState &) override { literalPending = true; }
  void EndOfKey() override { log.push_back("end of key"); }

  // No editor has the focus (the window commands still go out).
  void LoseFocus() { api_ = nullptr; }

  std::vector<std::string> log;
  bool playingBack = false;
  bool playbackBracketSent = false;
  bool insertIndicator = true;
  bool appendNextCut = false;
  bool literalPending = false;
  int16_t indentSize = 2;
  uint32_t searchOptions = 0;

 private:
  IDEEditAPI *api_;
  KernelView *view_;
};

struct MacroLineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs one line of keys. After each key's macro run that sent a kernel
// command the host ends the command ([1 0]), as the edit window does.
// Answers the result flag of the last command run.
bool RunMacroLine(const std::string &line, RecordingCommandHost &host);

}  // namespace edit_kernel
