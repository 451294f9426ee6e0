// The device references: program-wide slots, each empty or owning one print
// driver, through which the routing (output_text.h) reaches the devices. The
// printer-output reference may share the printer device's driver; a driver
// is deleted only when no other reference holds it.
#pragma once

#include <cstddef>
#include <string>

#include "reports/print_driver.h"

enum DeviceReferenceSlot {
  kPrinterDevice,        // the printer, made on demand from the print state's printer text
  kAlternateDevice,      // the alternate (or log) file
  kPrinterOutputDevice,  // a listing's TO PRINTER: usually the printer device shared
  kPrintFileDevice,      // a listing's TO FILE
  kDiscardDevice,        // the null driver that stands in for the console while it is off
  kConsoleDevice,
  kDeviceReferenceCount,
};

IPrintDriver *&DeviceReference(DeviceReferenceSlot slot);

// Each makes a driver, opens it and stores it into the reference (whose
// driver must have been deleted). A driver whose opening fails is deleted
// and the error passes on.
void CreateConsolePrintDriver(IPrintDriver *&reference);
void CreateNullPrintDriver(IPrintDriver *&reference);
// A new (or truncated) file.
void CreateFilePrintDriver(IPrintDriver *&reference, const char *name);
// An existing file at its end (run-time error 7 when it is missing).
void CreateAppendFilePrintDriver(IPrintDriver *&reference, const char *name);

// Deletes the printer device and, while the print state's printer text is
// not empty, makes a new one on that printer.
void CreatePrinterDeviceFromText();
// When the printer device exists, it is replaced by a driver on the named
// printer; a printer-output reference that shared the old one shares the
// new one.
void ReplacePrinterDevice(const char *driver, const char *device);
// True when the reference holds a driver; the empty printer device is first
// made from the printer text once the run time is ready, and stays empty:
// run-time error 266.
bool EnsurePrinterDevice(IPrintDriver *&reference);
// The destination shares the source's driver (the source ensured first).
void CopyDeviceReference(IPrintDriver *&destination, IPrintDriver *&source);
void ClearDeviceReference(IPrintDriver *&reference);
// Closes the driver (with or without the end-of-file mark), deletes it and
// empties the reference; returns 1. A driver another reference shares is
// only let go. A close that fails raises its error after the driver went.
int DeletePrintDriver(IPrintDriver *&reference);
int DeletePrintDriverNoEofMark(IPrintDriver *&reference);
// Ends the printer's document unless the printer prints into a file (whose
// job goes on until the driver closes).
void EndPrinterOutputDocument(IPrintDriver *reference);
// Whether the printer device's job goes into a file; the printer driver sets
// it as it opens.
bool PrinterPrintsToFile();
void SetPrinterPrintsToFile(bool toFile);

// The driver's device name ("" for an empty reference), the printer device
// ensured first.
std::string GetDeviceNameOf(IPrintDriver *&reference);
// Whether the driver's device name is the name, without regard to case.
bool DeviceNameEquals(IPrintDriver *reference, const char *name);
long double GetDeviceLine(IPrintDriver *&reference);
int GoToDeviceColumn(IPrintDriver *&reference, long double column);
int PutRawToDevice(IPrintDriver *reference, const char *bytes, size_t length);
int PutSegmentToDevice(IPrintDriver *reference, SegmentRequest *request);
// Writes the text in runs between CR, LF and FF, which become
// CarriageReturn, LineFeed and NewPage; 0 as soon as one fails, else the
// last run's PutText result.
int PutTextSplitOnControls(IPrintDriver &driver, const char *text, size_t length, uint32_t flags,
                           const TextAttributes *attributes);
