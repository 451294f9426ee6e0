// What the interpreter asks of the print drivers, which live on the floor
// above it: the routing of text to the active output devices with the
// current column, and the opening, sharing and closing of the devices that
// the xBase commands name (the script output of SET ALTERNATE, the printer
// device, the TO PRINTER and TO FILE outputs of a listing command), and the
// installed printers. The print drivers install their implementation when
// the program starts; a program without them gets run-time error 16 from
// every call.
#pragma once

#include <string>

struct CVar;

class IPrintDevices {
 public:
  virtual ~IPrintDevices() = default;

  // ---- Text ----
  // Writes the text at the current column of every active device; flags as
  // the run-time host's OutputText, `held` keeps echoes off.
  virtual void OutputText(const std::string &text, int flags, unsigned held) = 0;
  // Ends the current line `count` times on the same devices.
  virtual void OutputLineBreaks(int count) = 0;
  // The column the output has reached on its line, and its setting (a
  // negative column counts as 0).
  virtual int OutputColumn() = 0;
  virtual void SetOutputColumn(int column) = 0;
  // Clears the results pane with the fill character.
  virtual void ClearResultsPane(char fill) = 0;
  // The values of a "?" (`newLineFirst`) or "??" list at the current
  // column: texts whole, each line in the value's column, memo fields side
  // by side at the memo width, one blank between items while the settings
  // ask for it.
  virtual void PrintList(bool newLineFirst, const CVar *values, int count) = 0;

  // ---- Devices ----
  // Deletes the script-output device and opens the file as its new driver,
  // for appending or as a new file; a file that cannot be opened raises the
  // run-time error its failure maps to.
  virtual void OpenScriptOutput(const char *fileName, bool append) = 0;
  // Deletes the script-output device.
  virtual void CloseScriptOutput() = 0;
  // The listing printer shares the printer device (error 266 when there is
  // none).
  virtual void ShareListingPrinter() = 0;
  // Deletes the listing-file device and opens the file as a new file for it.
  virtual void OpenListingFile(const char *fileName) = 0;
  // A listing printer that shares the printer device ends its document and
  // is let go, any other is deleted; the listing file is deleted, with its
  // end-of-file mark unless the listing was `aborted` by an error.
  virtual void EndListingOutput(bool aborted) = 0;
  // Makes the printer device from the printer text when there is none:
  // run-time error 266 when no printer is chosen, or the printer's error
  // when it cannot be opened.
  virtual void EnsurePrinterDevice() = 0;
  // Whether the name (upper case, without extension) is an installed
  // printer or port.
  virtual bool IsInstalledPrinterName(const char *name) = 0;
};

// The print drivers in force: the ones installed, else a stand-in whose
// every call raises error 16.
IPrintDevices &PrintDevices();
// Installs the print drivers until they are replaced (null: none); the
// caller keeps them alive while they are installed. Returns the ones
// installed before.
IPrintDevices *SetPrintDevices(IPrintDevices *devices);
