// The console as the output device of a run without a window. A terminal
// starts on a fresh line, so a line end asked for before anything was
// written (the one "?" writes before its values) is not written; every
// later one is, and the last line is ended when the run ends.
#include "reports/output_text.h"

#include "platform/win32/kernel/ansi_text.h"

#include <cstdio>
#include <utility>

namespace {
struct Console {
  ConsoleSink sink;
  bool started = false;   // text or a line end came
  bool lineOpen = false;  // text was written since the last line end
};

Console &TheConsole() {
  static Console console;
  return console;
}

void Write(const std::string &utf8) {
  Console &console = TheConsole();
  if (console.sink) {
    console.sink(utf8);
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}
}  // namespace

void OutputText(const std::string &text, int flags) {
  Console &console = TheConsole();
  if (!text.empty()) {
    Write(AnsiToUtf8(text));
    console.started = true;
    console.lineOpen = true;
  }
  if (flags & kOutputEndsLine) OutputLineBreaks(1);
}

void OutputLineBreaks(int count) {
  Console &console = TheConsole();
  for (int i = 0; i < count; ++i) {
    if (console.started) Write("\n");
    console.started = true;
    console.lineOpen = false;
  }
}

void ClearResultsPane(char) {}

ConsoleSink SetConsoleSink(ConsoleSink sink) {
  ConsoleSink previous = std::move(TheConsole().sink);
  TheConsole() = Console{};
  TheConsole().sink = std::move(sink);
  return previous;
}

void EndConsoleOutput() {
  Console &console = TheConsole();
  if (console.lineOpen) Write("\n");
  console.started = false;
  console.lineOpen = false;
}
