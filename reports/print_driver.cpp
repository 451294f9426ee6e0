// The device references and the name test of a print driver.
#include "reports/print_driver.h"

#include "foundation/locale.h"

namespace {
CPrintDriver *references[kDeviceReferenceCount] = {};
}  // namespace

CPrintDriver *&DeviceReference(DeviceReferenceSlot slot) { return references[slot]; }

bool PrintDriverHasName(const CPrintDriver *driver, const char *name) {
  const char *output = driver ? driver->GetOutputName() : nullptr;
  return output && name && CompareStringsNoCase(output, name) == 0;
}
