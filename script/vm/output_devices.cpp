// Opening the script-output device.
#include "script/vm/output_devices.h"

#include "foundation/current_directory.h"
#include "reports/file_print_driver.h"

void OpenScriptOutput(const char *fileName, bool append) {
  CPrintDriver *&device = DeviceReference(kScriptOutputDevice);
  DeletePrintDriver(device);
  OpenFileDevice(device, fileName, append && FileExists(fileName));
}
