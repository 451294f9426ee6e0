// The table of the compiler's message texts, loaded once from the resource
// library and read by id afterwards.
#include "foundation/compiler_messages.h"

#include <array>

namespace {
std::array<std::string, kCompilerMessageCount> &Messages() {
  static std::array<std::string, kCompilerMessageCount> messages;
  return messages;
}
}  // namespace

void LoadCompilerMessages(const std::function<std::string(int resourceId)> &loadString) {
  for (int n = 0; n < kCompilerMessageCount; ++n) {
    std::string text = loadString(kCompilerMessageBase + n);
    if (text.size() > kCompilerMessageWidth - 1) text.resize(kCompilerMessageWidth - 1);
    Messages()[n] = std::move(text);
  }
}

const char *CompilerMessage(int n) {
  if (n < 0 || n >= kCompilerMessageCount) return "";
  return Messages()[n].c_str();
}
