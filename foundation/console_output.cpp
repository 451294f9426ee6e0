// The console's state: its sink and whether its line is open.
#include "foundation/console_output.h"

#include <cstdio>
#include <utility>

#include "platform/win32/kernel/ansi_text.h"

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

void WriteConsoleText(const std::string &text) {
  if (text.empty()) return;
  Write(AnsiToUtf8(text));
  TheConsole().started = true;
  TheConsole().lineOpen = true;
}

void EndConsoleLine() {
  Console &console = TheConsole();
  if (console.started) Write("\n");
  console.started = true;
  console.lineOpen = false;
}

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
