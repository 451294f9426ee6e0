// The recording command host and the reader of macro lines.
#include "ide/editor/kernel/testing/key_macros.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "ide/editor/kernel/kernel_opcodes.h"

namespace edit_kernel {

bool RecordingCommandHost::TakePlaybackUndoBracket() {
  // Answers true once per playback; later calls get false until playbackBracketSent is reset from
  // outside.
  if (!playingBack || playbackBracketSent) return false;
  playbackBracketSent = true;
  return true;
}

void RecordingCommandHost::SendToFocusedWindow(uint32_t message, uint32_t wParam) {
  log.push_back("window message " + std::to_string(message) + " " + std::to_string(wParam));
}

void RecordingCommandHost::SendCommand(uint16_t id) { log.push_back("frame command " + std::to_string(id)); }

void RecordingCommandHost::PostCommand(uint32_t message, uint32_t wParam) {
  log.push_back("posted " + std::to_string(message) + " " + std::to_string(wParam));
}

namespace {

MacroValue NumberValue(int32_t number) {
  MacroValue value;
  value.number = number;
  return value;
}

// Reads the line in one pass, with at_ as the position. Commands share state_ until EndKey closes
// the run and replaces it, so consecutive names act as one key's macro.
class MacroLineReader {
 public:
  MacroLineReader(const std::string &line, RecordingCommandHost &host) : line_(line), host_(host), state_(host) {}

  bool Run() {
    for (;;) {
      SkipBlanks();
      if (at_ >= line_.size()) break;
      char c = line_[at_];
      if (c == ';') {
        ++at_;
        EndKey();
      } else if (c == '"') {
        EndKey();
        // The cast keeps characters above 0x7F as codes 128 to 255 instead of sign-extending them
        // into huge key values.
        for (char typed : ReadString()) PressKey(static_cast<uint8_t>(typed));
      } else if (std::isalpha(static_cast<unsigned char>(c))) {
        std::string name = ReadName();
        std::vector<MacroValue> arguments;
        SkipBlanks();
        if (at_ < line_.size() && line_[at_] == '(') arguments = ReadArguments();
        if (name == "key") {
          // Names before key(n) belong to an earlier key, so their run closes before this one is
          // pressed.
          EndKey();
          if (arguments.size() != 1 || arguments[0].isText) throw MacroLineError("key takes one key code");
          PressKey(static_cast<uint32_t>(arguments[0].number));
          continue;
        }
        const EditorCommand *command = FindEditorCommand(name);
        if (!command) throw MacroLineError("no editor command named " + name);
        state_.stack = arguments;
        // The argument count goes on top of the arguments: SetMark(3) leaves 3, then 1. Without
        // arguments the stack stays empty.
        if (!arguments.empty()) state_.stack.push_back(NumberValue(static_cast<int32_t>(arguments.size())));
        RunEditorCommand(*command, state_);
        state_.stack.clear();
        // Kept outside state_, since EndKey discards the state before Run returns the answer.
        result_ = state_.result;
      } else {
        throw MacroLineError(std::string("unexpected '") + c + "'");
      }
    }
    EndKey();
    return result_;
  }

 private:
  void SkipBlanks() {
    while (at_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[at_]))) ++at_;
  }
  std::string ReadName() {
    size_t start = at_;
    while (at_ < line_.size() && std::isalnum(static_cast<unsigned char>(line_[at_]))) ++at_;
    return line_.substr(start, at_ - start);
  }
  std::string ReadString() {
    std::string text;
    for (++at_; at_ < line_.size() && line_[at_] != '"'; ++at_) {
      char c = line_[at_];
      if (c == '\\' && at_ + 1 < line_.size()) {
        char e = line_[++at_];
        // Any other escaped character stands for itself, which is how a quote or a backslash gets
        // into a string.
        c = e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
      text.push_back(c);
    }
    if (at_ >= line_.size()) throw MacroLineError("unterminated string");
    ++at_;
    return text;
  }
  std::vector<MacroValue> ReadArguments() {
    std::vector<MacroValue> values;
    ++at_;
    for (;;) {
      SkipBlanks();
      if (at_ >= line_.size()) throw MacroLineError("an argument list ends with )");
      if (line_[at_] == ')') {
        ++at_;
        return values;
      }
      // Commas are skipped just like blanks, so (1 2) and (1,,2) both give two values.
      if (line_[at_] == ',') {
        ++at_;
        continue;
      }
      if (line_[at_] == '"') {
        MacroValue text;
        text.text = ReadString();
        text.isText = true;
        values.push_back(text);
        continue;
      }
      size_t end = line_.find_first_of(" ,)", at_);
      std::string digits = line_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
      // strtol reports overflow through errno but never clears it, so an old value would reject a
      // good number. Base 0 accepts 0x61 as 97 and reads 010 as octal 8.
      errno = 0;
      char *stop = nullptr;
      long value = std::strtol(digits.c_str(), &stop, 0);
      if (digits.empty() || *stop || errno || value < INT32_MIN || value > INT32_MAX)
        throw MacroLineError("not a number: " + digits);
      values.push_back(NumberValue(static_cast<int32_t>(value)));
      // Stops on the delimiter, not after it, so the loop still sees a closing parenthesis.
      at_ = end == std::string::npos ? line_.size() : end;
    }
  }
  void PressKey(uint32_t key) {
    // The pending flag lives in the host, not in state_, so it survives the EndKey between
    // LiteralChar and the key that follows. It is cleared first so that it applies to one key
    // only.
    if (host_.literalPending) {
      host_.literalPending = false;
      TypeLiteralKey(key, state_);
    } else {
      DefaultKeyHandler(key, state_);
    }
    EndKey();
  }
  // The end of one key's macro run: the window ends the command.
  void EndKey() {
    // Without a kernel command in the run there is nothing to end, so calling this twice in a row
    // only resets the state again. After LoseFocus the api is null and the end command is left
    // out.
    if (state_.sentKernelCommand && host_.FocusedApi()) {
      uint8_t end[] = {kOpEndCommand, 0};
      host_.FocusedApi()->ExecuteKernelCommands(end, host_.FocusedView());
    }
    state_ = MacroState(host_);
  }

  const std::string &line_;
  RecordingCommandHost &host_;
  MacroState state_;
  size_t at_ = 0;
  bool result_ = false;
};

}  // namespace

bool RunMacroLine(const std::string &line, RecordingCommandHost &host) { return MacroLineReader(line, host).Run(); }

}  // namespace edit_kernel
