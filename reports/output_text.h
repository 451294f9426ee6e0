// The text output of the run time: what "?" prints and what messages write
// goes to every active output device: the screen (the output device, while
// SET CONSOLE is on), the script-output file (while SET ALTERNATE is on),
// the printer (while SET PRINTER is on), and the listing printer and file
// of a listing command's TO PRINTER and TO FILE clauses. The current column
// is kept across them.
#pragma once

#include <string>

#include "foundation/runtime_host.h"

// The output flag of an error-like message.
constexpr int kOutputErrorLike = 3;

// Writes the text (ANSI) at the current column of every active device;
// `held` (runtime_host.h) keeps it off the screen or the script output.
void OutputText(const std::string &text, int flags, unsigned held = 0);
// Ends the current line `count` times on the same devices.
void OutputLineBreaks(int count, unsigned held = 0);
// The column the output has reached on its line.
int OutputColumn();
void SetOutputColumn(int column);
// Clears the results pane (the console output window) with the fill
// character, 255 keeping its own; the console has none.
void ClearResultsPane(char fill);
