// The installed print drivers, and the stand-in that fails every call while
// none are installed.
#include "script/vm/print_devices.h"

#include "script/vm/missing_service.h"

namespace {

class MissingPrintDevices final : public IPrintDevices {
 public:
  void OutputText(const std::string &, int, unsigned) override { FailMissingVmService(); }
  void OutputLineBreaks(int) override { FailMissingVmService(); }
  int OutputColumn() override { FailMissingVmService(); }
  void ClearResultsPane(char) override { FailMissingVmService(); }
  void OpenScriptOutput(const char *, bool) override { FailMissingVmService(); }
  void CloseScriptOutput() override { FailMissingVmService(); }
  void ShareListingPrinter() override { FailMissingVmService(); }
  void OpenListingFile(const char *) override { FailMissingVmService(); }
  void EndListingOutput(bool) override { FailMissingVmService(); }
  void ReopenPrinterDevice() override { FailMissingVmService(); }
  void FlushPrinterDevices() override { FailMissingVmService(); }
  bool IsInstalledPrinterName(const char *) override { FailMissingVmService(); }
};

MissingPrintDevices missing;
IPrintDevices *installed = &missing;

}  // namespace

IPrintDevices &PrintDevices() { return *installed; }

IPrintDevices *SetPrintDevices(IPrintDevices *devices) {
  IPrintDevices *previous = installed == &missing ? nullptr : installed;
  installed = devices ? devices : &missing;
  return previous;
}
