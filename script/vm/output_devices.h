// The run time's output devices as the xBase side of the language opens and
// closes them: the printer device, the TO PRINTER and TO FILE outputs of a
// listing command, the script-output file, and the flush when the debugger
// takes control. The devices themselves and the routing of text to the
// active ones are the print drivers', reached through print_devices.h.
#pragma once

#include <string>

struct CVar;

// Deletes the script-output device and opens the file as its new driver: for
// appending when asked and the file exists, else as a new file. A file that
// cannot be opened raises the run-time error its failure maps to.
void OpenScriptOutput(const char *fileName, bool append);
// Deletes the script-output device; output no longer goes to it (SET
// ALTERNATE is off).
void CloseScriptOutput();

// The listing outputs of a listing command (DISPLAY STRUCTURE TO PRINTER, TO
// FILE): with `toPrinter` the listing printer shares the printer device
// (error 266 when there is none); with `toFile` the file named on the value
// stack (a device name: error 185; asked for in the file dialog when
// needed) is opened as a new file for the listing-file device. The name is
// dropped.
void BeginListingOutput(bool toPrinter, bool toFile);
// Lets the listing outputs go: a listing printer that shares the printer
// device finishes its page and is let go, any other is deleted, and the
// listing file is deleted. With `finalOutput` the listing file's driver
// completes its last output as it closes (the run-time error's form, so that
// an error closes the listing outputs).
void EndListingOutput(bool finalOutput = false);

// Deletes the printer device and opens one on the default printer when one
// is configured; an output device that shared the old one shares the new
// one.
void ReopenPrinterDevice();
// The debugger took control: the printer device and the further device make
// what they were given visible.
void FlushDevicesForDebugger();

// The values of a "?" list at the current column, each followed by a blank
// unless it is the last or its text is empty. A value's display text prints
// whole: each line of a text holding line ends starts at the column where
// the text started; a tab moves on to the next multiple of 8. A text memo
// prints in a column of its own, one line of at most the memo width per
// output line, so that several memos come out side by side; the items after
// a memo start behind its column.
void OutputValueList(const CVar *values, int count);

// Inserts the settings' thousands separator between groups of three
// characters counted from the end; texts of three characters or fewer stay
// as they are.
void InsertThousandsSeparators(std::string &text);
