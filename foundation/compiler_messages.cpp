// The table of the compiler's message texts, loaded once from the resource
// library and read by id afterwards.
#include "foundation/compiler_messages.h"

#include <array>

#include "foundation/locale.h"

namespace {
constexpr int kYesWordMessage = 57;
constexpr int kNoWordMessage = 58;

std::array<std::string, kCompilerMessageCount> &Messages() {
  static std::array<std::string, kCompilerMessageCount> messages;
  return messages;
}

char FirstLetterUpper(int message, char fallback) {
  const char first = CompilerMessage(message)[0];
  return first ? CharToUpper(first) : fallback;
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

char YesLetter() { return FirstLetterUpper(kYesWordMessage, 'T'); }
char NoLetter() { return FirstLetterUpper(kNoWordMessage, 'F'); }
