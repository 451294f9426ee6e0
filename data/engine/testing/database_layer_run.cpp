// Starting and stopping the database layer around a test.
#include "data/engine/testing/database_layer_run.h"

#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "foundation/missing_service.h"
#include "foundation/output_device_services.h"

namespace {

// A test without output devices names files only: no port, printer or
// print driver, and no script output to open.
class FileNamesOnly : public IOutputDeviceServices {
 public:
  int CheckDeviceName(const char *) override { return 0; }
  bool IsPrintDriverName(const char *) override { return false; }
  void OpenScriptOutput(const char *, bool) override { FailMissingService(kErrorServiceMissing); }
};

FileNamesOnly fileNamesOnly;
IOutputDeviceServices *devicesBefore = nullptr;

}  // namespace

IDatabaseLayerServices *StartTestDatabaseLayer() {
  IDatabaseLayerServices *previous = SetDatabaseLayerServices(nullptr);
  InstallDatabaseLayerServices();
  // Table names are normalised as file names; a test's own devices stay.
  devicesBefore = SetOutputDeviceServices(nullptr);
  SetOutputDeviceServices(devicesBefore ? devicesBefore : &fileNamesOnly);
  StartDatabaseLayer();
  return previous;
}

void StopTestDatabaseLayer(IDatabaseLayerServices *previous) {
  StopDatabaseLayer();
  SetOutputDeviceServices(devicesBefore);
  SetDatabaseLayerServices(previous);
}
