// The run time's output devices as the xBase output commands and the start-up
// open them. The references themselves are the print drivers'
// (reports/print_driver.h); the routing of text to the active devices comes
// with the output commands.
#pragma once

// Deletes the script-output device and opens the file as its new driver: for
// appending when asked and the file exists, else as a new file. A file that
// cannot be opened raises the run-time error its failure maps to.
void OpenScriptOutput(const char *fileName, bool append);
