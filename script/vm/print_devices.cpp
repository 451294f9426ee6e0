// The installed print drivers, and the stand-in that fails every call while
// none are installed.
#include "script/vm/print_devices.h"

#include "foundation/missing_service.h"

namespace {

class MissingPrintDevices final : public IPrintDevices {
 public:
  void OutputText(const std::string &, int, unsigned) override { FailMissingService(kErrorServiceMissing); }
  void OutputLineBreaks(int) override { FailMissingService(kErrorServiceMissing); }
  int OutputColumn() override { FailMissingService(kErrorServiceMissing); }
  void SetOutputColumn(int) override { FailMissingService(kErrorServiceMissing); }
  void ClearResultsPane(char) override { FailMissingService(kErrorServiceMissing); }
  void OpenScriptOutput(const char *, bool) override { FailMissingService(kErrorServiceMissing); }
  void CloseScriptOutput() override { FailMissingService(kErrorServiceMissing); }
  void ShareListingPrinter() override { FailMissingService(kErrorServiceMissing); }
  void OpenListingFile(const char *) override { FailMissingService(kErrorServiceMissing); }
  void EndListingOutput(bool) override { FailMissingService(kErrorServiceMissing); }
  void ReopenPrinterDevice() override { FailMissingService(kErrorServiceMissing); }
  void FlushPrinterDevices() override { FailMissingService(kErrorServiceMissing); }
  bool IsInstalledPrinterName(const char *) override { FailMissingService(kErrorServiceMissing); }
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
