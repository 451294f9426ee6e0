// The installed print drivers, and the stand-in that fails every call while
// none are installed.
#include "script/vm/print_devices.h"

#include "foundation/missing_service.h"

namespace {

// Whether the stand-in's own failure is being reported. The report comes
// back here (the error echoed to the output devices, the statement's listing
// outputs ended): there is no device to take it, so that part of the report
// is left out instead of failing again without end.
bool reportingFailure = false;

[[noreturn]] void FailWithoutDevices() {
  struct ReportScope {
    ReportScope() { reportingFailure = true; }
    ~ReportScope() { reportingFailure = false; }
  } scope;
  FailMissingService(kErrorServiceMissing);
}

class MissingPrintDevices final : public IPrintDevices {
 public:
  void OutputText(const std::string &, int, unsigned) override {
    if (!reportingFailure) FailWithoutDevices();
  }
  void OutputLineBreaks(int) override {
    if (!reportingFailure) FailWithoutDevices();
  }
  int OutputColumn() override { FailWithoutDevices(); }
  void SetOutputColumn(int) override { FailWithoutDevices(); }
  void ClearResultsPane(char) override { FailWithoutDevices(); }
  void PrintList(bool, const CVar *, int) override { FailWithoutDevices(); }
  void OpenScriptOutput(const char *, bool) override { FailWithoutDevices(); }
  void CloseScriptOutput() override { FailWithoutDevices(); }
  void ShareListingPrinter() override { FailWithoutDevices(); }
  void OpenListingFile(const char *) override { FailWithoutDevices(); }
  void EndListingOutput(bool) override {
    if (!reportingFailure) FailWithoutDevices();
  }
  void EnsurePrinterDevice() override { FailWithoutDevices(); }
  bool IsInstalledPrinterName(const char *) override { FailWithoutDevices(); }
};

MissingPrintDevices printDevicesMissing;
IPrintDevices *installed = &printDevicesMissing;

}  // namespace

IPrintDevices &PrintDevices() { return *installed; }

IPrintDevices *SetPrintDevices(IPrintDevices *devices) {
  IPrintDevices *previous = installed == &printDevicesMissing ? nullptr : installed;
  installed = devices ? devices : &printDevicesMissing;
  return previous;
}
