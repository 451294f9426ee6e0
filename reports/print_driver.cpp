// The device references, the deletion and sharing of drivers, and the
// opening of the console, null and printer drivers.
#include "reports/print_driver.h"

#include "foundation/locale.h"
#include "reports/console_print_driver.h"
#include "reports/interpreter_print_devices.h"
#include "foundation/runtime_error.h"
#include "script/vm/print_devices.h"

namespace {
CPrintDriver *references[kDeviceReferenceCount] = {};
std::string defaultPrinter;

// Run-time errors: the printer cannot be opened; no printer is available.
constexpr int kPrinterCannotBeOpened = 20;
constexpr int kNoPrinterAvailable = 266;

// Every program that holds the device references answers the interpreter's
// print-device questions with them from its start, before any output.
[[maybe_unused]] const bool interpreterDevicesInstalled = (SetPrintDevices(&InterpreterPrintDevices()), true);
}  // namespace

CPrintDriver *&DeviceReference(DeviceReferenceSlot slot) { return references[slot]; }

bool PrintDriverHasName(const CPrintDriver *driver, const char *name) {
  const char *output = driver ? driver->GetOutputName() : nullptr;
  return output && name && EqualStringsNoCase(output, name);
}

int DeletePrintDriver(CPrintDriver *&reference, bool finalOutput) {
  CPrintDriver *driver = reference;
  reference = nullptr;
  if (!driver) return 1;
  for (CPrintDriver *other : references)
    if (other == driver) return 1;  // still shared: the other reference keeps it
  driver->Close(finalOutput);
  delete driver;
  return 1;
}

void ShareDevice(CPrintDriver *&target, CPrintDriver *&source) {
  if (!source && &source == &references[kPrinterDevice] && !defaultPrinter.empty())
    OpenPrinterDevice(source, defaultPrinter.c_str());
  if (!source) RaiseErrorText(kNoPrinterAvailable, "");
  target = source;
}

void FinishDevicePage(CPrintDriver *reference) {
  if (reference) reference->FinishPage();
}

void CreateConsolePrintDriver(CPrintDriver *&reference) { reference = new CConsolePrintDriver; }

void CreateNullPrintDriver(CPrintDriver *&reference) { reference = new CNullPrintDriver; }

void OpenPrinterDevice(CPrintDriver *&, const char *printerName) {
  RaiseErrorText(kPrinterCannotBeOpened, printerName && *printerName ? printerName : defaultPrinter.c_str());
}

const std::string &DefaultPrinterName() { return defaultPrinter; }

void SetDefaultPrinterName(const std::string &name) { defaultPrinter = name; }
