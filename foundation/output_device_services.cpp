// The slot of the output devices' services and the failure without them.
#include "foundation/output_device_services.h"

#include <utility>

#include "foundation/missing_service.h"

namespace {

class CMissingOutputDevices : public IOutputDeviceServices {
 public:
  // These overrides have no return statement, so they rely on FailMissingService not coming back
  // to them.
  int CheckDeviceName(const char *) override { FailMissingService(kErrorServiceMissing); }
  bool IsPrintDriverName(const char *) override { FailMissingService(kErrorServiceMissing); }
  void OpenScriptOutput(const char *, bool) override { FailMissingService(kErrorServiceMissing); }
};

CMissingOutputDevices outputDeviceServicesMissing;
IOutputDeviceServices *outputDeviceServicesInstalled = nullptr;

}  // namespace

// The choice is made on each call, so a reference kept by a caller does not follow a later
// installation.
IOutputDeviceServices &OutputDeviceServices() { return outputDeviceServicesInstalled ? *outputDeviceServicesInstalled : outputDeviceServicesMissing; }

IOutputDeviceServices *SetOutputDeviceServices(IOutputDeviceServices *services) {
  // Passing the returned pointer back in restores the earlier state, null included.
  return std::exchange(outputDeviceServicesInstalled, services);
}
