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
// device ends its document and is let go, any other is deleted, and the
// listing file is deleted, with its end-of-file mark unless `aborted` (the
// run-time error's form, so that an error closes the listing outputs).
void EndListingOutput(bool aborted = false);

// SET PRINTER: turning it on needs the printer device, made now from the
// printer text (run-time error 266 without a printer; the switch stays off
// when it cannot be made).
void SetPrinterOutput(bool on);

// The values of a "??" list at the current column (the print devices'
// PrintList).
void OutputValueList(const CVar *values, int count);

// Inserts the settings' thousands separator between groups of three
// characters counted from the end; texts of three characters or fewer stay
// as they are.
void InsertThousandsSeparators(std::string &text);
