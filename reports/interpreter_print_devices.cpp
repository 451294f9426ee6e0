// The print drivers' side of the interpreter's print-device interface: the
// device references the xBase commands open, share and let go.
#include "reports/interpreter_print_devices.h"

#include "reports/device_references.h"
#include "reports/output_text.h"
#include "reports/print_segments.h"
#include "reports/printer_registry.h"
#include "script/vm/print_devices.h"

namespace {

// Hands the interpreter's output calls to the print drivers and manages the device slots for
// script output, listing printer and listing file. The object holds no state of its own: the open
// drivers live in the slots that DeviceReference returns by reference. An Open or Share call fills
// a slot and the matching Close or End call empties it. The :: on calls with a method's own name
// is needed to reach the free function rather than the method itself.
class CInterpreterPrintDevices final : public IPrintDevices {
 public:
  void OutputText(const std::string &text, int flags, unsigned held) override {
    ::OutputText(text, static_cast<uint32_t>(flags), held);
  }
  void OutputLineBreaks(int count) override {
    for (int i = 0; i < count; ++i) ::OutputLineBreaks(0);
  }
  int OutputColumn() override { return ::OutputColumn(); }
  void SetOutputColumn(int column) override { ::SetOutputColumn(column); }
  void ClearResultsPane(char fill) override { ::ClearResultsPane(fill); }
  void PrintList(bool newLineFirst, const CVar *values, int count) override {
    ::PrintList(newLineFirst, values, count);
  }

  void OpenScriptOutput(const char *fileName, bool append) override {
    IPrintDriver *&device = DeviceReference(kAlternateDevice);
    // The old output is closed before the new one opens, which matters when both name the same
    // file.
    DeletePrintDriver(device);
    if (append) {
      CreateAppendFilePrintDriver(device, fileName);
    } else {
      CreateFilePrintDriver(device, fileName);
    }
  }

  void CloseScriptOutput() override { DeletePrintDriver(DeviceReference(kAlternateDevice)); }

  void ShareListingPrinter() override {
    CopyDeviceReference(DeviceReference(kPrinterOutputDevice), DeviceReference(kPrinterDevice));
  }

  void OpenListingFile(const char *fileName) override {
    IPrintDriver *&device = DeviceReference(kPrintFileDevice);
    DeletePrintDriver(device);
    CreateFilePrintDriver(device, fileName);
  }

  void EndListingOutput(bool aborted) override {
    IPrintDriver *&printerOutput = DeviceReference(kPrinterOutputDevice);
    // A shared driver still belongs to the printer device, so only its document is ended and this
    // slot cleared; deleting it would take the driver from under the other slot. An empty slot
    // goes to the other branch.
    if (printerOutput && printerOutput == DeviceReference(kPrinterDevice)) {
      EndPrinterOutputDocument(printerOutput);
      ClearDeviceReference(printerOutput);
    } else {
      DeletePrintDriver(printerOutput);
    }
    IPrintDriver *&printFile = DeviceReference(kPrintFileDevice);
    if (aborted) {
      DeletePrintDriverNoEofMark(printFile);
    } else {
      DeletePrintDriver(printFile);
    }
  }

  void EnsurePrinterDevice() override { ::EnsurePrinterDevice(DeviceReference(kPrinterDevice)); }

  bool IsInstalledPrinterName(const char *name) override { return ::IsInstalledPrinterName(name); }
};

}  // namespace

IPrintDevices &InterpreterPrintDevices() {
  static CInterpreterPrintDevices devices;
  return devices;
}
