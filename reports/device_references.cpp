/*
 * Keeps the program's print drivers in one array of slots and passes their creation, replacement,
 * deletion and use through references to those slots. A driver is opened before it is stored, and
 * both forms of delete share one helper that closes it only when no other slot has the same
 * pointer. Sharing is not counted but found by comparing pointers, so only pointers kept in the
 * array count. Calls that start with EnsurePrinterDevice can make a missing printer; those that
 * take a plain pointer treat null as nothing to do.
 */
#include "reports/device_references.h"

#include <memory>

#include "foundation/locale.h"
#include "foundation/runtime_error.h"
#include "reports/console_print_driver.h"
#include "reports/file_print_driver.h"
#include "reports/interpreter_print_devices.h"
#include "reports/null_print_driver.h"
#include "reports/print_state.h"
#include "reports/printer_print_driver.h"
#include "script/vm/print_devices.h"

namespace {

IPrintDriver *references[kDeviceReferenceCount] = {};
bool printerPrintsToFile = false;

// Run-time error: no printer is available.
constexpr int kDeviceReferenceNoPrinter = 266;

// Every program that holds the device references answers the interpreter's
// print-device questions with them from its start, before any output.
[[maybe_unused]] const bool interpreterDevicesInstalled = (SetPrintDevices(&InterpreterPrintDevices()), true);

// Opens a new driver and stores it; a failed open deletes it.
template <typename Driver, typename OpenStep>
void StoreOpenedDriver(IPrintDriver *&reference, OpenStep open) {
  auto driver = std::make_unique<Driver>();
  // If this throws, the unique_ptr deletes the driver and the reference is left as it was.
  open(*driver);
  reference = driver.release();
}

int DeleteDriverClosing(IPrintDriver *&reference, bool noEofMark) {
  std::unique_ptr<IPrintDriver> driver(reference);
  // Emptied before the search, which would otherwise find the driver in its own slot and never
  // close it. The slot is also already empty if Close throws.
  reference = nullptr;
  if (!driver) return 1;
  for (IPrintDriver *other : references)
    if (other == driver.get()) {
      (void)driver.release();  // still shared: the other reference keeps it
      return 1;
    }
  driver->Close(noEofMark);
  return 1;
}

}  // namespace

// Returns the slot itself, not a copy, because EnsurePrinterDevice recognises the printer by the
// slot's address. The slot must be below kDeviceReferenceCount.
IPrintDriver *&DeviceReference(DeviceReferenceSlot slot) { return references[slot]; }

void CreateConsolePrintDriver(IPrintDriver *&reference) {
  StoreOpenedDriver<CConsolePrintDriver>(reference, [](CConsolePrintDriver &driver) { driver.Open(); });
}

void CreateNullPrintDriver(IPrintDriver *&reference) {
  StoreOpenedDriver<CNullPrintDriver>(reference, [](CNullPrintDriver &driver) { driver.Open(); });
}

void CreateFilePrintDriver(IPrintDriver *&reference, const char *name) {
  StoreOpenedDriver<CFilePrintDriver>(reference, [name](CFilePrintDriver &driver) {
    driver.SetDevice(name);
    driver.Open();
  });
}

void CreateAppendFilePrintDriver(IPrintDriver *&reference, const char *name) {
  StoreOpenedDriver<CFilePrintDriver>(reference, [name](CFilePrintDriver &driver) {
    driver.SetDevice(name);
    driver.OpenForAppend();
  });
}

void CreatePrinterDeviceFromText() {
  IPrintDriver *&printer = references[kPrinterDevice];
  // A printer-output slot that shares the old driver keeps it, still open; only
  // ReplacePrinterDevice moves both slots.
  DeletePrintDriver(printer);
  if (!ThePrintState().printerText.empty()) CreatePrinterPrintDriver(printer, "");
}

void ReplacePrinterDevice(const char *driver, const char *device) {
  IPrintDriver *&printer = references[kPrinterDevice];
  if (!printer) return;
  IPrintDriver *&output = references[kPrinterOutputDevice];
  const bool shared = output == printer;
  // Let go first, or the delete would find the old driver still shared and leave it open.
  if (shared) ClearDeviceReference(output);
  DeletePrintDriver(printer);
  CreatePrinterPrintDriverFor(printer, driver, device, "");
  if (shared) output = printer;
}

bool EnsurePrinterDevice(IPrintDriver *&reference) {
  if (reference) return true;
  // Compares addresses, not drivers: an empty slot other than the printer's is never filled here.
  if (&reference != &references[kPrinterDevice]) return false;
  if (IsRuntimeReady()) CreatePrinterDeviceFromText();
  if (!reference) RaiseErrorText(kDeviceReferenceNoPrinter, "");
  return true;
}

void CopyDeviceReference(IPrintDriver *&destination, IPrintDriver *&source) {
  // The answer is ignored, so an empty source other than the printer empties the destination. The
  // destination's old driver is overwritten without being closed, so delete it beforehand.
  EnsurePrinterDevice(source);
  destination = source;
}

void ClearDeviceReference(IPrintDriver *&reference) { reference = nullptr; }

int DeletePrintDriver(IPrintDriver *&reference) { return DeleteDriverClosing(reference, false); }

int DeletePrintDriverNoEofMark(IPrintDriver *&reference) { return DeleteDriverClosing(reference, true); }

void EndPrinterOutputDocument(IPrintDriver *reference) {
  if (reference && !printerPrintsToFile) reference->EndDocument();
}

bool PrinterPrintsToFile() { return printerPrintsToFile; }

void SetPrinterPrintsToFile(bool toFile) { printerPrintsToFile = toFile; }

std::string GetDeviceNameOf(IPrintDriver *&reference) {
  if (!EnsurePrinterDevice(reference)) return "";
  char name[260];
  reference->GetDeviceName(name, sizeof name);
  return name;
}

// Takes the pointer by value, so unlike GetDeviceNameOf it never makes the printer; an empty
// reference matches no name.
bool DeviceNameEquals(IPrintDriver *reference, const char *name) {
  if (!reference || !name) return false;
  char device[260];
  reference->GetDeviceName(device, sizeof device);
  return EqualStringsNoCase(device, name);
}

long double GetDeviceLine(IPrintDriver *&reference) {
  return EnsurePrinterDevice(reference) ? reference->GetLine() : 0;
}

int GoToDeviceColumn(IPrintDriver *&reference, long double column) {
  return EnsurePrinterDevice(reference) ? reference->GoToColumn(column) : 0;
}

int PutRawToDevice(IPrintDriver *reference, const char *bytes, size_t length) {
  return reference ? reference->PutRaw(bytes, length) : 0;
}

int PutSegmentToDevice(IPrintDriver *reference, SegmentRequest *request) {
  return reference ? reference->PutSegment(request) : 0;
}

int PutTextSplitOnControls(IPrintDriver &driver, const char *text, size_t length, uint32_t flags,
                           const TextAttributes *attributes) {
  // Start of the run not yet written. "ab\r\ncd" becomes PutText of "ab", CarriageReturn,
  // LineFeed, then PutText of "cd"; the empty run between CR and LF is skipped.
  size_t start = 0;
  for (size_t at = 0; at < length; ++at) {
    const char c = text[at];
    if (c != '\r' && c != '\n' && c != '\f') continue;
    if (at > start && !driver.PutText(text + start, at - start, flags, attributes)) return 0;
    const int done = c == '\r' ? driver.CarriageReturn() : c == '\n' ? driver.LineFeed() : driver.NewPage();
    if (!done) return 0;
    start = at + 1;
  }
  // Called even when nothing is left, so a text ending in LF finishes with a PutText of length 0,
  // whose result is returned.
  return driver.PutText(text + start, length - start, flags, attributes);
}
