// The print drivers' side of the interpreter's print-device interface: the
// device references the xBase commands open, share and let go.
#include "reports/interpreter_print_devices.h"

#include "reports/file_print_driver.h"
#include "reports/output_text.h"
#include "reports/print_driver.h"
#include "reports/printer_registry.h"
#include "script/vm/print_devices.h"

namespace {

class CInterpreterPrintDevices final : public IPrintDevices {
 public:
  void OutputText(const std::string &text, int flags, unsigned held) override { ::OutputText(text, flags, held); }
  void OutputLineBreaks(int count) override { ::OutputLineBreaks(count); }
  int OutputColumn() override { return ::OutputColumn(); }
  void SetOutputColumn(int column) override { ::SetOutputColumn(column); }
  void ClearResultsPane(char fill) override { ::ClearResultsPane(fill); }

  void OpenScriptOutput(const char *fileName, bool append) override {
    CPrintDriver *&device = DeviceReference(kScriptOutputDevice);
    DeletePrintDriver(device);
    OpenFileDevice(device, fileName, append);
  }

  void CloseScriptOutput() override { DeletePrintDriver(DeviceReference(kScriptOutputDevice)); }

  void ShareListingPrinter() override {
    ShareDevice(DeviceReference(kListingPrinterDevice), DeviceReference(kPrinterDevice));
  }

  void OpenListingFile(const char *fileName) override {
    CPrintDriver *&device = DeviceReference(kListingFileDevice);
    DeletePrintDriver(device);
    OpenFileDevice(device, fileName, false);
  }

  void EndListingOutput(bool finalOutput) override {
    CPrintDriver *&listingPrinter = DeviceReference(kListingPrinterDevice);
    if (listingPrinter && listingPrinter == DeviceReference(kPrinterDevice)) {
      FinishDevicePage(listingPrinter);
      listingPrinter = nullptr;
    } else {
      DeletePrintDriver(listingPrinter);
    }
    DeletePrintDriver(DeviceReference(kListingFileDevice), finalOutput);
  }

  void ReopenPrinterDevice() override {
    CPrintDriver *&printer = DeviceReference(kPrinterDevice);
    CPrintDriver *&output = DeviceReference(kOutputDevice);
    const bool shared = output && output == printer;
    if (shared) output = nullptr;
    DeletePrintDriver(printer);
    if (!DefaultPrinterName().empty()) OpenPrinterDevice(printer, DefaultPrinterName().c_str());
    if (shared) output = printer;
  }

  void FlushPrinterDevices() override {
    for (DeviceReferenceSlot slot : {kPrinterDevice, kFurtherDevice})
      if (CPrintDriver *device = DeviceReference(slot)) device->Flush();
  }

  bool IsInstalledPrinterName(const char *name) override { return ::IsInstalledPrinterName(name); }
};

}  // namespace

IPrintDevices &InterpreterPrintDevices() {
  static CInterpreterPrintDevices devices;
  return devices;
}
