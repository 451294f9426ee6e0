// The print drivers as the run time's device references hold them: the
// program-wide references to the output, printer, listing-printer,
// listing-file, script-output and one further device, each empty or holding a
// driver. The lower layers only ask a driver for the name its output goes to,
// so that a file name that is a driver's output is not taken as a file of
// its own.
#pragma once

class CPrintDriver {
 public:
  virtual ~CPrintDriver() = default;
  // The name the driver's output goes to: a file, a printer or a port.
  virtual const char *GetOutputName() const = 0;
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

// The reference of a slot; null when it holds no driver. The output routing
// that opens and closes the devices sets them.
CPrintDriver *&DeviceReference(DeviceReferenceSlot slot);

// True when the name equals the driver's current output name, compared with
// the locale's comparison without regard to case.
bool PrintDriverHasName(const CPrintDriver *driver, const char *name);
