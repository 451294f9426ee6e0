// The text output of the run time: what "?" prints and what messages write
// goes to every active output device. The devices of a window (the results
// pane), printers and files come with their drivers; a run without a window
// has the console, standard output in UTF-8.
#pragma once

#include <functional>
#include <string>

// Output flags: an error-like message; a text that ends its line.
constexpr int kOutputErrorLike = 3;
constexpr int kOutputEndsLine = 0x10;

// Writes the text (ANSI) at the current column of every active device.
void OutputText(const std::string &text, int flags);
// Ends the current line `count` times.
void OutputLineBreaks(int count);
// Clears the results pane with the fill character; the console has none.
void ClearResultsPane(char fill);

// The console's sink: standard output, or a test's collector. Returns the
// sink installed before (empty: standard output).
using ConsoleSink = std::function<void(const std::string &utf8)>;
ConsoleSink SetConsoleSink(ConsoleSink sink);
// Ends the console's last line when text was written on it (at the end of a
// run) and starts the console afresh.
void EndConsoleOutput();
