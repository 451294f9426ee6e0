// The console: the screen of a run without a window, which is standard output
// in UTF-8 (or a test's collector). A terminal starts on a fresh line, so a
// line end asked for before anything was written (the one "?" writes before
// its values) is not written; every later one is, and the last line is ended
// when the run ends. The console print driver writes here, and so can a
// stand-in for the print drivers.
#pragma once

#include <functional>
#include <string>

// Writes text (ANSI) on the console's current line.
void WriteConsoleText(const std::string &text);
// Ends the console's current line.
void EndConsoleLine();

// The console's sink: standard output, or a test's collector. Returns the
// sink installed before (empty: standard output).
using ConsoleSink = std::function<void(const std::string &utf8)>;
ConsoleSink SetConsoleSink(ConsoleSink sink);
// Ends the console's last line when text was written on it (at the end of a
// run) and starts the console afresh.
void EndConsoleOutput();
