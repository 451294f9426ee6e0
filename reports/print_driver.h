// The print drivers as the run time's device references hold them: the
// program-wide references to the output, printer, listing-printer,
// listing-file, script-output and one further device, each empty or holding
// a driver. Two references share a driver when they hold the same one. A
// driver takes the text the output routing writes (output_text.h) and ends
// lines and pages; the lower layers also ask it for the name its output
// goes to, so that a file name that is a driver's output is not taken as a
// file of its own.
#pragma once

#include <string>

class CPrintDriver {
 public:
  virtual ~CPrintDriver() = default;
  // The name the driver's output goes to: a file, a printer or a port.
  virtual const char *GetOutputName() const = 0;
  // Writes text (ANSI) at the current position.
  virtual void WriteText(const std::string &text) = 0;
  virtual void EndLine() = 0;
  virtual void FinishPage() = 0;
  // The debugger took control: what was written so far is made visible.
  virtual void Flush() = 0;
  // Called once before the driver is deleted; with `finalOutput` the last
  // output is completed, else it is dropped where the driver can.
  virtual void Close(bool finalOutput) = 0;
};

enum DeviceReferenceSlot {
  kOutputDevice,
  kPrinterDevice,
  kListingPrinterDevice,
  kListingFileDevice,
  kScriptOutputDevice,
  kFurtherDevice,
  kDeviceReferenceCount,
};

// The reference of a slot; null when it holds no driver.
CPrintDriver *&DeviceReference(DeviceReferenceSlot slot);

// True when the name equals the driver's current output name, compared with
// the locale's comparison without regard to case.
bool PrintDriverHasName(const CPrintDriver *driver, const char *name);

// Closes and deletes the driver the reference holds (if any) and clears the
// reference; returns 1. A driver that another reference still shares is
// not deleted: only this reference lets go of it.
int DeletePrintDriver(CPrintDriver *&reference, bool finalOutput = true);
// Makes the target name the source's driver. The source must hold one: an
// empty printer device is first opened on the default printer; still none:
// run-time error 266.
void ShareDevice(CPrintDriver *&target, CPrintDriver *&source);
// Tells the reference's driver to finish its current page.
void FinishDevicePage(CPrintDriver *reference);

// The console driver: the screen's output (standard output without a
// window). The null driver: output that goes nowhere.
void CreateConsolePrintDriver(CPrintDriver *&reference);
void CreateNullPrintDriver(CPrintDriver *&reference);
// A printer driver for the named printer (none: the default printer). The
// program has no printing layer yet, so no printer can be opened: run-time
// error 20 with the name.
void OpenPrinterDevice(CPrintDriver *&reference, const char *printerName);

// The default printer's name, empty when none is configured.
const std::string &DefaultPrinterName();
void SetDefaultPrinterName(const std::string &name);
