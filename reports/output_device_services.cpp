// The output devices answering the floors below them: the output commands'
// device test and script output, and the print drivers' names.
#include "reports/output_device_services.h"

#include "foundation/output_device_services.h"
#include "reports/device_references.h"
#include "script/vm/device_names.h"
#include "script/vm/output_devices.h"

namespace {

class COutputDeviceServices : public IOutputDeviceServices {
 public:
  int CheckDeviceName(const char *name) override { return ::CheckDeviceName(name); }
  bool IsPrintDriverName(const char *name) override {
    for (int slot = 0; slot < kDeviceReferenceCount; ++slot)
      if (DeviceNameEquals(DeviceReference(DeviceReferenceSlot(slot)), name)) return true;
    return false;
  }
  void OpenScriptOutput(const char *fileName, bool append) override { ::OpenScriptOutput(fileName, append); }
};

}  // namespace

void InstallOutputDeviceServices() {
  static COutputDeviceServices services;
  SetOutputDeviceServices(&services);
}
