// The table of the compiler's message texts, each read from the resource
// library the first time it is asked for and kept afterwards.
#include "foundation/compiler_messages.h"

#include <array>
#include <mutex>

#include "foundation/locale.h"

namespace {
// Answers the compiler's message texts out of one process-wide table that fills on demand under a
// mutex. CompilerMessage calls the loader only for a number not yet marked as read, and the yes
// and no letters go through it like any other text. Handing over a loader resets every mark.
constexpr int kYesWordMessage = 57;
constexpr int kNoWordMessage = 58;

struct MessageTable {
  std::mutex lock;
  std::function<std::string(int)> load;
  std::array<std::string, kCompilerMessageCount> texts;
  std::array<bool, kCompilerMessageCount> read{};
};

MessageTable &Messages() {
  static MessageTable table;
  return table;
}

char FirstLetterUpper(int message, char fallback) {
  const char first = CompilerMessage(message)[0];
  return first ? CharToUpper(first) : fallback;
}
}  // namespace

void LoadCompilerMessages(const std::function<std::string(int resourceId)> &loadString) {
  MessageTable &table = Messages();
  std::lock_guard<std::mutex> hold(table.lock);
  table.load = loadString;
  table.read.fill(false);
  for (std::string &text : table.texts) text.clear();
}

const char *CompilerMessage(int n) {
  if (n < 0 || n >= kCompilerMessageCount) return "";
  MessageTable &table = Messages();
  std::lock_guard<std::mutex> hold(table.lock);
  // The loader runs with the lock held, so it must not call CompilerMessage itself.
  if (!table.read[n] && table.load) {
    std::string text = table.load(kCompilerMessageBase + n);
    // The width counts the closing null: a text of 150 characters keeps its first 99.
    if (text.size() > kCompilerMessageWidth - 1) text.resize(kCompilerMessageWidth - 1);
    table.texts[n] = std::move(text);
    table.read[n] = true;
  }
  return table.texts[n].c_str();
}

char YesLetter() { return FirstLetterUpper(kYesWordMessage, 'T'); }
char NoLetter() { return FirstLetterUpper(kNoWordMessage, 'F'); }
